"""The version picker of an issue in two versions, closed by Escape without a choice, opens the
first version."""

import os
import re

import looks
import reader as R
import road
from harness import Failure, run


def version_pages(s, guid):
    """The stored page previews of each version, in the order versions.xml lists them; None until
    every page of each has its preview (they are drawn after the download)."""
    folder = os.path.join(s.storage(), guid)
    with open(os.path.join(folder, "versions.xml")) as f:
        files = re.findall(r'fileName="([^"]+)"', f.read())
    out = []
    for name in files:
        with open(os.path.join(folder, name)) as f:
            dirs = sorted(set(re.findall(r"<name>([A-Za-z]+_\d{3})</name>", f.read())))
        previews = {}
        for d in dirs:
            path = os.path.join(folder, d, f"{d}spreview.jpg")
            if not os.path.exists(path):
                return None
            previews[d] = R.Image.open(path).convert("RGB")
        out.append(previews)
    return out


def body(s):
    brand = R.brand_colour(s)
    issue = next(i for i in s.publisher.catalogue()["issues"] if "versions" in i["keywords"].split())
    r = s.start_reader()
    r.main_window()
    R.wait_tabs(s)
    R.open_tab(s, road.STORE_TAB, brand)
    icons = s.wait_for(lambda: R.strip_icons(s.shot()), 60, "the store's top bar")
    search = max(icons, key=lambda b: b.w)  # the search field is the bar's widest bright shape
    s.step("search for the issue in two versions")
    s.click(*search.centre)
    s.type_text("versions")
    s.key("Return")
    button = R.open_showcase_details(s, brand)  # the only result stands where the showcase does
    s.step("download")
    s.click(*button.centre)
    s.wait_for(lambda: (R.publication(s, issue["id"]) or {}).get("status") == "completed", 180,
               "the issue's download to complete")
    versions = s.wait_for(lambda: version_pages(s, issue["guid"]), 120, "the previews of both versions' pages")
    if len(versions) != 2 or not all(versions):
        raise Failure(f"expected two versions with stored pages, found {[len(v) for v in versions]}")
    button = s.wait_stable(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)), 60,
                           "the details popup's read button")
    s.step("read")
    s.click(*button.centre)
    R.wait_viewer(s)

    def picker_shown():
        # The picker is a panel in the middle of the empty viewer.
        img = s.shot()
        px = img.load()
        background = px[4, img.height // 2]
        cx, cy = img.width // 2, img.height // 2
        samples = [px[x, y] for x in range(cx - 100, cx + 101, 10) for y in range(cy - 50, cy + 51, 10)]
        return sum(not looks.close_to(p, background, 6) for p in samples) > 0.5 * len(samples)
    s.wait_for(picker_shown, 60, "the version picker")
    picker = s.wait_still(60, "the version picker to settle")
    s.save("version-picker")
    if R.shown_page(s, {**versions[0], **versions[1]}, picker) is not None:
        raise Failure("a page is shown before a version was chosen")
    s.step("close the picker with Escape")
    s.key("Escape")
    everything = {("first", k): v for k, v in versions[0].items()}
    everything.update({("second", k): v for k, v in versions[1].items()})
    shown = s.wait_for(lambda: R.shown_page(s, everything), 60, "a page of a version after Escape")
    s.save("after-escape")
    if shown[0] != "first":
        raise Failure(f"Escape opened the second version ({shown[1]})")
    if not R.viewer_bar(s.shot()):
        raise Failure("the viewer is gone after Escape")


if __name__ == "__main__":
    run("versions", 4, body)
