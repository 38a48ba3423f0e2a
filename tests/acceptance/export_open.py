"""Exported annotations opened with a second launch: the second process hands the file to the running
reader and ends; the running reader imports it and tells the outcome."""

import glob
import os
import time

import looks
import reader as R
import road
from harness import Failure, run


def blue(p):
    return p[2] >= 180 and p[2] - p[0] >= 100


def pen_active(img, pen):
    """The pen button is drawn on the action blue while the annotation mode is on."""
    return blue(img.getpixel((pen.x0 - 4, pen.centre[1])))


def tool_palette(img):
    """The annotation tools floating at the window's foot, left to right (brush, bin, settings)."""
    region = (0, img.height - 120, img.width - 1, img.height - 1)
    icons = [b for b in looks.merge_near(looks.components(img, region, lambda p: min(p[:3]) >= 200), 4)
             if 12 <= b.w <= 40 and 12 <= b.h <= 40]
    return sorted(icons, key=lambda b: b.x0) if len(icons) >= 3 else None


def dimmed(img, xr, y0):
    """The page's paper is greyed while a drawer lies over the viewer."""
    return min(img.getpixel((xr - 2, y0 + 2))[:3]) < 200


def body(s):
    brand = R.brand_colour(s)
    first = s.start_reader()
    first.main_window()
    R.wait_tabs(s)
    issue, button = road.download_showcase(s, brand)
    s.click(*button.centre)
    band, icons = R.wait_viewer(s)
    previews = s.wait_for(lambda: (lambda p: p if len(p) >= 2 else None)(R.page_previews(s, issue["guid"])), 60,
                          "the page previews in the storage folder")
    road.wait_page(s, previews, lambda n: n == 1, "the first page in the viewer")
    before = s.wait_still(30, "the viewer to settle")

    s.step("annotation mode")
    middle = [b for b in icons if before.width / 3 < b.centre[0] < before.width * 2 / 3]
    pen = middle[1]  # the pen: second of the middle tools, after the note
    s.click(*pen.centre)
    s.wait_for(lambda: pen_active(s.shot(), pen), 30, "the pen button to show the annotation mode")
    palette = s.wait_stable(lambda: tool_palette(s.shot()), 30, "the annotation tools")

    s.step("draw on the page")
    page = looks.rightmost_page(s.shot(), band[1] + 1)
    xr, y0, y1 = page
    x0, x1, y = xr - 400, xr - 150, (y0 + y1) // 2
    for _ in range(4):
        plain = s.wait_still(30, "the page before drawing")
        s.drag(x0, y, x1, y + 30)
        drawn = s.wait_still(30, "the page after drawing")
        # A press on a page dimmed by the section sidebar only closes the sidebar.
        if not dimmed(plain, xr, y0) and looks.changed_fraction(plain, drawn, (x0, y - 20, x1, y + 50)) > 0.05:
            break
    else:
        raise Failure("a drag over the page in annotation mode draws nothing")
    s.save("drawn", drawn)

    s.step("export")
    s.click(*palette[-1].centre)  # the settings: the palette's last tool
    opened = s.wait_still(30, "the annotation settings callout")
    s.save("annotation-settings", opened)
    region = (0, band[1] + 1, opened.width - 1, palette[-1].y0 - 1)
    marks = [b for b in looks.components(opened, region, blue, step=1)
             if b.count >= 80 and looks.changed_fraction(drawn, opened, (b.x0, b.y0, b.x1, b.y1)) > 0.3]
    if len(marks) < 2:
        raise Failure(f"the annotation settings callout shows no export row ({marks})")
    s.click(*max(marks, key=lambda b: b.y0).centre)  # the envelope of the export row, below the switch
    pattern = os.path.join(s.home, "*.kelbrinann")
    exported = s.wait_for(lambda: glob.glob(pattern), 30, "the exported file in the home folder")[0]
    ok = s.wait_stable(lambda: R.new_text_buttons(s.shot(), opened), 30, "the export's message")
    s.save("exported")
    s.click(*ok[-1].centre)
    s.wait_for(lambda: not R.new_text_buttons(s.shot(), opened), 30, "the export's message to close")
    quiet = s.wait_still(30, "the viewer after the export")

    s.step("open the exported file with a second launch")
    second = s.start_reader(args=[exported], log_name="second")
    deadline = time.monotonic() + 90
    while second.running() and time.monotonic() < deadline:
        if [w for w in s.x.top_windows(second.proc.pid) if w[3] >= 600 and w[4] >= 400]:
            raise Failure("the second launch opened a window of its own on the same storage")
        time.sleep(0.25)
    if second.running():
        raise Failure("the second launch is still running: it did not hand its file over and quit")
    if second.proc.returncode != 0:
        raise Failure(f"the second launch ended with {second.proc.returncode}")
    if not first.running():
        raise Failure("the running reader ended when the file was handed to it")
    told = s.wait_stable(lambda: R.new_text_buttons(s.shot(), quiet), 60,
                         "the running reader to tell the import's outcome")
    s.save("import-told")
    s.click(*told[-1].centre)


if __name__ == "__main__":
    run("export_open", 7, body)
