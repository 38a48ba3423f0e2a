"""Once a sound has played, the audio bar leaves the page's foot free: no part of the page is under it."""

import looks
import reader as R
import road
from harness import Failure, run


def paper_run(img, top):
    """(first, last) row of the rightmost page's paper at its right margin, gaps of controls over
    the paper (up to 40 rows) bridged."""
    found = looks.rightmost_page(img, top)
    if not found:
        return None
    xr = found[0]
    px = img.load()
    col = xr - 2
    rows = [y for y in range(top, img.height) if looks.light(px[col, y])]
    if not rows:
        return None
    first = last = rows[0]
    for y in rows[1:]:
        if y - last > 40:
            break
        last = y
    return first, last


def audio_bar_top(img):
    """The top row of the audio bar at the window's foot (found by its wide blue progress line)."""
    region = (0, img.height - 100, img.width - 1, img.height - 1)
    blue = lambda p: p[2] >= 180 and p[2] - p[0] >= 100  # noqa: E731
    lines = [b for b in looks.components(img, region, blue) if b.w >= 150 and b.h <= 12]
    if not lines:
        return None
    line = max(lines, key=lambda b: b.w)
    px = img.load()
    x = 2
    colour = px[x, line.y0]
    y = line.y0
    while y - 1 >= 0 and looks.close_to(px[x, y - 1], colour, 3):
        y -= 1
    return y


def body(s):
    brand = R.brand_colour(s)
    r = s.start_reader()
    r.main_window()
    R.wait_tabs(s)
    issue, button = road.download_showcase(s, brand)
    s.click(*button.centre)
    band, icons = R.wait_viewer(s)
    bar_bottom = band[1] + 1
    before = s.wait_still(60, "the first page to settle")
    full = paper_run(before, bar_bottom)
    if not full:
        raise Failure("no page on screen")
    height = full[1] - full[0] + 1
    s.save("page-before-sound")

    s.step("open the music callout")
    middle = [b for b in icons if before.width / 3 < b.centre[0] < before.width * 2 / 3]
    s.click(*min(middle, key=lambda b: b.x0).centre)  # the note: first of the middle tools
    callout = s.wait_still(30, "the music callout")
    s.save("music-callout")
    # The callout's first line of text, below the bar and new on screen, is the issue's sound.
    texts = [b for b in looks.components(callout, (0, bar_bottom, callout.width // 2, callout.height // 2),
                                         lambda p: min(p[:3]) >= 200) if b.count >= 20]
    new = [b for b in looks.merge_near(texts, 8)
           if looks.changed_fraction(before, callout, (b.x0, b.y0, b.x1, b.y1)) > 0.2]
    if not new:
        raise Failure("the music callout shows no sound to play")
    track = min(new, key=lambda b: b.y0)
    s.step("play the issue's sound")
    s.click(*track.centre)
    top = s.wait_for(lambda: audio_bar_top(s.shot()), 60, "the audio bar")
    s.save("playing")

    def settled_run():
        img = s.shot()
        return paper_run(img, bar_bottom), audio_bar_top(img)
    last = [None]

    def stable():
        now = settled_run()
        ok = now if now == last[0] and now[0] and now[1] else None
        last[0] = now
        return ok
    (first, bottom), top = s.wait_for(stable, 60, "the page under the audio bar to settle", interval=0.5)
    s.save("page-with-audio-bar")
    shown = bottom - first + 1
    s.step(f"page rows {first}..{bottom} ({shown} of {height}), audio bar from row {top}")
    if bottom + 1 >= top and shown < height - 3:
        raise Failure(f"the audio bar (from row {top}) covers the page's foot: {height - shown} of its "
                      f"{height} rows are under it")


if __name__ == "__main__":
    run("sound", 5, body)
