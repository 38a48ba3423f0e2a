"""Text and icons drawn in the account colour can be read: in the store, in the dark and in the
light look, each reaches a contrast ratio of at least 4.5:1 against the bar it is drawn on."""

import colorsys

import looks
import reader as R
from harness import Failure, run

MIN_RATIO = 4.5


def hue_of(rgb):
    h, s, v = colorsys.rgb_to_hsv(*(c / 255.0 for c in rgb[:3]))
    return h * 360.0, s, v


def accent_matcher(brand):
    brand_hue = hue_of(brand)[0]

    def match(p):
        h, s, v = hue_of(p)
        d = min(abs(h - brand_hue), 360 - abs(h - brand_hue))
        # Lightened or darkened forms of the account colour keep its hue (a
        # form lightened to read on a mid-grey bar keeps a quarter of its
        # saturation).
        return d <= 25 and s >= 0.18 and v >= 0.2
    return match


def pictures(img):
    """Covers and page pictures: their own reds are not the reader's drawing. (In the light look
    a cover's paper may run into the window's light background, which reaches the window's sides.)"""
    return [b for b in looks.components(img, (0, 0, img.width - 1, img.height - 1),
                                        lambda p: min(p[:3]) >= 225, step=3)
            if b.w >= 45 and b.h >= 60 and b.x0 > 3 and b.x1 < img.width - 4]


def inside(b, boxes, margin=4):
    return any(o.x0 - margin <= b.x0 and b.x1 <= o.x1 + margin and o.y0 - margin <= b.y0 and b.y1 <= o.y1 + margin
               for o in boxes)


def ink_colour(counts, background, least=3):
    """The colour the text or icon is drawn in: anti-aliasing only mixes it towards the background,
    so the ink is the colour that stands out most from it. Small text may cover few pixels fully
    (its thin stems are all edge), so the ink is not the commonest colour; a stray pixel does not
    decide either: the ink is the strongest colour reached by at least `least` pixels, counting
    the stronger ones with it."""
    strongest_first = sorted(counts.items(), key=lambda kv: -looks.contrast(kv[0], background))
    seen = 0
    for colour, n in strongest_first:
        seen += n
        if seen >= least:
            return colour
    return strongest_first[-1][0]


def accent_marks(img, brand, region=None):
    """Texts and icons in the account colour: (box, text colour, background colour)."""
    match = accent_matcher(brand)
    px = img.load()
    region = region or (0, 0, img.width - 1, img.height - 1)
    boxes = looks.merge_near(looks.components(img, region, match), 6)
    pics = pictures(img)
    out = []
    for b in boxes:
        if b.count < 25 or inside(b, pics):
            continue
        if b.count >= 0.6 * b.w * b.h and b.w * b.h >= 600:
            continue  # a filled button: its text is drawn on the account colour, not in it
        if b.w >= 100 and b.h >= 60 and b.count < 0.15 * b.w * b.h:
            continue  # the frame around a selected tile, not a text or an icon
        if b.h <= 5 and b.w >= 60:
            continue  # a slider's track, not a text or an icon
        counts, ring = {}, {}
        for y in range(b.y0, b.y1 + 1):
            for x in range(b.x0, b.x1 + 1):
                if match(px[x, y]):
                    counts[px[x, y]] = counts.get(px[x, y], 0) + 1
        for y in range(max(b.y0 - 4, 0), min(b.y1 + 5, img.height)):
            for x in range(max(b.x0 - 4, 0), min(b.x1 + 5, img.width)):
                if not match(px[x, y]) and not (b.x0 <= x <= b.x1 and b.y0 <= y <= b.y1):
                    ring[px[x, y]] = ring.get(px[x, y], 0) + 1
        if not ring:
            continue
        background, share = max(ring.items(), key=lambda kv: kv[1])
        if share < 0.6 * sum(ring.values()):
            continue  # not on a flat bar: a picture's own red
        out.append((b, ink_colour(counts, background), background))
    return out


def judge(s, theme, img, brand, problems, region=None):
    marks = accent_marks(img, brand, region)
    for box, text, background in marks:
        ratio = looks.contrast(text, background)
        s.step(f"{theme}: {box} text {text} on {background}: {ratio:.2f}")
        if ratio < MIN_RATIO:
            problems.append(f"{theme}: {text} on {background} at {box.x0},{box.y0} "
                            f"({box.w}x{box.h}) has contrast {ratio:.2f}")
    return len(marks)


def check_viewer(s, theme, brand, problems):
    """The viewer's bar with the pen on, and the thumbnail drawer's current page numbers."""
    issue = R.showcase_issue(s)
    downloaded = lambda: (R.publication(s, issue["id"]) or {}).get("status") == "completed"  # noqa: E731
    button = R.open_showcase_details(s, brand)
    if not downloaded():
        s.click(*button.centre)
        s.wait_for(downloaded, 180, "the showcase's download")
        button = s.wait_stable(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)), 60,
                               "the details popup's read button")
    details = s.shot()
    s.click(*button.centre)
    band, icons = R.wait_viewer(s)
    bar = (0, 0, s.shot().width - 1, band[1])
    plain = s.wait_still(30, "the viewer to settle")
    question = R.new_text_buttons(plain, details)
    if question and len(question) == 2:  # "START OVER" and "CONTINUE"
        s.click(*question[0].centre)  # read again from the start
        s.wait_for(lambda: len(R.new_text_buttons(s.shot(), details) or []) < 2, 30, "the question to close")
        plain = s.wait_still(30, "the viewer to settle")
    middle = [b for b in icons if plain.width / 3 < b.centre[0] < plain.width * 2 / 3]
    pen = middle[1]  # the pen: second of the middle tools, after the note
    s.click(*pen.centre)
    s.wait_for(lambda: looks.changed_fraction(plain, s.shot(), (pen.x0 - 6, pen.y0, pen.x1 + 6, pen.y1)) > 0.2,
               30, "the pen button to show the annotation mode")
    img = s.save(f"{theme}-pen-on", s.wait_still(30, "the annotation mode to settle"))
    if judge(s, theme, img, brand, problems, bar) < 1:
        raise Failure(f"{theme}: the active pen is not drawn in the account colour")
    s.click(*pen.centre)
    s.wait_still(30, "the annotation mode to end")
    img = s.shot()
    grid = R.grid_icon(img, R.viewer_bar(img)[1])
    s.click(*grid.centre)

    def drawer():
        shot = s.shot()
        thumbs = [b for b in looks.components(shot, (0, shot.height // 2, shot.width - 1, shot.height - 1),
                                              lambda p: min(p) >= 235, step=3) if b.w >= 60 and b.h >= 120]
        return max(b.y1 for b in thumbs) if thumbs else None
    below = s.wait_stable(drawer, 30, "the thumbnail drawer")
    img = s.save(f"{theme}-thumbnails", s.wait_still(30, "the drawer to settle"))
    if judge(s, theme, img, brand, problems, (0, below + 1, img.width - 1, img.height - 1)) < 1:
        raise Failure(f"{theme}: the drawer's current page numbers are not in the account colour")


def check_store(s, theme, brand, problems):
    r = s.start_reader(log_name=f"reader-{theme}")
    r.main_window()
    R.wait_tabs(s)
    R.open_tab(s, 1, brand)
    s.wait_for(lambda: R.white_blob(s.shot(), (0, 0, s.shot().width - 1, 500)), 120, "the store's showcase")
    shots = [s.save(f"{theme}-store", s.wait_still(30, "the store to settle"))]
    # Further down: the category rows with their tiles' labels.
    s.wheel(s.shot().width // 2, s.shot().height // 2, down=True, steps=4)
    shots.append(s.save(f"{theme}-store-scrolled", s.wait_still(30, "the store to stop scrolling")))
    marks = sum(judge(s, theme, img, brand, problems) for img in shots)
    if marks < 3:
        raise Failure(f"{theme}: only {marks} texts in the account colour found (the selected tab, the "
                      "showcase date, \"SEE ALL\" at least)")
    s.wheel(s.shot().width // 2, s.shot().height // 2, down=False, steps=8)
    s.wait_still(30, "the store to scroll back")
    check_viewer(s, theme, brand, problems)
    if r.close() != 0:
        raise Failure(f"{theme}: the reader did not end cleanly")


def body(s):
    brand = R.brand_colour(s)
    problems = []
    for theme in ("dark", "light"):
        s.write_account(theme=theme)
        check_store(s, theme, brand, problems)
    if problems:
        raise Failure("texts in the account colour below 4.5:1:\n  " + "\n  ".join(problems))


if __name__ == "__main__":
    run("contrast", 2, body)
