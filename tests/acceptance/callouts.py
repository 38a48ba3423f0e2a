"""A press outside a callout closes it and does nothing else: what lies beneath is not clicked."""

import contrast
import looks
import reader as R
import road
from harness import Failure, run


def selected_frames(img, brand):
    """The frames in the account colour around selected tiles (thin, not filled)."""
    return [b for b in looks.components(img, (0, 0, img.width - 1, img.height - 1),
                                        lambda p: looks.close_to(p, brand, 12), step=1)
            if b.w >= 100 and b.h >= 60 and b.count < 0.2 * b.w * b.h]


def selected_tab(img, brand):
    """The index of the tab drawn in the account colour, or None."""
    for i, tab in enumerate(looks.tabs(img)):
        if any(b.count >= 30 for b in looks.components(img, (tab.x0, tab.y0, tab.x1, tab.y1),
                                                       lambda p: looks.accent_of(p, brand, 40))):
            return i
    return None


def open_settings(s, what):
    """Clicks the gear of the bar; gives the screenshot before and the one with the callout open."""
    icons = s.wait_for(lambda: R.strip_icons(s.shot()) or looks.bright_clusters(s.shot(), looks.top_bar(s.shot())),
                       30, f"the {what} top bar")
    before = s.wait_still(30, f"the {what} to settle")
    s.click(*icons[-1].centre)  # the gear: the bar's rightmost icon
    s.wait_for(lambda: looks.changed_fraction(before, s.shot(), FULL) > 0.01, 30, f"the {what} settings callout")
    opened = s.wait_still(30, f"the {what} settings callout to settle")
    return before, opened


def press_outside(s, what, before, opened, target, problems):
    """Presses on target (outside the callout) and checks the window is as before the callout opened."""
    s.click(*target.centre)
    s.wait_for(lambda: looks.changed_fraction(opened, s.shot(), FULL) > 0.01, 30,
               f"the {what} settings callout to close")
    after = s.save(f"{what}-after-outside-press", s.wait_still(30, f"the {what} after the press"))
    changed = looks.changed_fraction(before, after, FULL)
    if changed > 0.005:
        problems.append(f"the press that closed the {what}'s settings callout also reached what lies beneath "
                        f"({changed:.1%} of the window changed)")
    return after


FULL = (0, 0, 1023, 767)


def see_all(img, brand):
    """The category row's "SEE ALL": the rightmost text in the account colour above the tab bar."""
    tabs = looks.tabs(img)
    limit = min(t.y0 for t in tabs) - 8 if tabs else img.height - 1
    match = contrast.accent_matcher(brand)
    pics = contrast.pictures(img)
    marks = [b for b in looks.merge_near(looks.components(img, (0, 0, img.width - 1, limit), match), 10)
             if b.count >= 25 and b.h <= 30 and b.w >= 30 and not contrast.inside(b, pics)
             and b.count < 0.6 * b.w * b.h]
    return max(marks, key=lambda b: b.x1) if marks else None


def date_menu_press(s, brand, problems):
    """The category's year menu, then a press on a month button outside it."""
    store = s.wait_still(30, "the store to settle")
    link = see_all(store, brand)
    if not link:
        raise Failure("no \"SEE ALL\" on the store's category row")
    s.click(*link.centre)

    def all_button():
        img = s.shot()
        return looks.colour_blob(img, brand, region=(0, 0, img.width - 1, 150), min_size=(25, 18))
    chosen = s.wait_stable(all_button, 60, "the category's \"All\" dates button")
    before = s.wait_still(30, "the category to settle")
    labels = looks.bright_clusters(before, (chosen.y0, chosen.y1, None), threshold=200)
    year = [b for b in labels if b.x1 < chosen.x0]
    months = [b for b in labels if b.x0 > chosen.x1]
    if not year or not months:
        raise Failure(f"the category shows no year menu or month buttons beside \"All\" ({labels})")
    s.click(*max(year, key=lambda b: b.x1).centre)
    s.wait_for(lambda: looks.changed_fraction(before, s.shot(), FULL) > 0.002, 30, "the year menu")
    opened = s.save("date-menu", s.wait_still(30, "the year menu to settle"))
    s.click(*max(months, key=lambda b: b.x1).centre)  # the last month, outside the menu
    s.wait_for(lambda: looks.changed_fraction(opened, s.shot(), FULL) > 0.002, 30, "the year menu to close")
    after = s.save("date-menu-after-outside-press", s.wait_still(30, "the category after the press"))
    now = all_button()
    if not now or (now.x0, now.y0) != (chosen.x0, chosen.y0):
        problems.append("the press that closed the year menu also chose a month")
    changed = looks.changed_fraction(before, after, FULL)
    if changed > 0.005:
        problems.append(f"the press that closed the year menu also reached what lies beneath "
                        f"({changed:.1%} of the window changed)")


def body(s):
    brand = R.brand_colour(s)
    r = s.start_reader()
    r.main_window()
    R.wait_tabs(s)
    R.open_tab(s, road.STORE_TAB, brand)
    s.wait_for(lambda: R.white_blob(s.shot(), (0, 0, s.shot().width - 1, 500)), 120, "the store's showcase")
    store = s.wait_still(30, "the store to settle")
    frames = selected_frames(store, brand)
    if len(frames) != 1:
        raise Failure(f"expected one selected category tile in the store, found {frames}")
    chosen = frames[0]
    # Another category tile: a tile-sized picture beside the chosen one on its row.
    tiles = [b for b in looks.components(store, (0, chosen.y0, store.width - 1, chosen.y1),
                                         lambda p: min(p[:3]) >= 235, step=2)
             if b.w >= 40 and b.h >= 60 and b.x0 > chosen.x1]
    if not tiles:
        raise Failure("no second category tile beside the chosen one")
    other = min(tiles, key=lambda b: b.x0)
    problems = []

    s.step("the category's year menu, then a press on a month")
    date_menu_press(s, brand, problems)
    img = s.shot()
    back = min(looks.bright_clusters(img, looks.top_bar(img)), key=lambda b: b.x0)
    s.click(*back.centre)  # the category's Back
    R.wait_tabs(s)
    s.wait_for(lambda: looks.changed_fraction(store, s.shot(), FULL) < 0.01, 30, "the store again")

    s.step("store settings callout, then a press on another category tile")
    before, opened = open_settings(s, "store")
    s.save("store-settings", opened)
    after = press_outside(s, "store", before, opened, other, problems)
    if [(b.x0, b.y0) for b in selected_frames(after, brand)] != [(chosen.x0, chosen.y0)]:
        problems.append("the press that closed the store's settings callout also chose another category")

    s.step("bookshelf settings callout, then a press on the Home tab")
    R.open_tab(s, road.BOOKSHELF_TAB, brand)
    before, opened = open_settings(s, "bookshelf")
    s.save("bookshelf-settings", opened)
    after = press_outside(s, "bookshelf", before, opened, looks.tabs(opened)[0], problems)
    if selected_tab(after, brand) != road.BOOKSHELF_TAB:
        problems.append("the press that closed the bookshelf's settings callout also switched the tab")

    s.step("the viewer's music callout, then a press on the bar's next-page button")
    issue, button = road.download_showcase(s, brand)
    s.click(*button.centre)
    band, icons = R.wait_viewer(s)
    previews = s.wait_for(lambda: (lambda p: p if len(p) >= 2 else None)(R.page_previews(s, issue["guid"])), 60,
                          "the page previews in the storage folder")
    page = road.wait_page(s, previews, lambda n: n is not None, "a page in the viewer")
    before = s.wait_still(30, "the viewer to settle")
    middle = [b for b in icons if before.width / 3 < b.centre[0] < before.width * 2 / 3]
    s.click(*min(middle, key=lambda b: b.x0).centre)  # the note: first of the middle tools
    s.wait_for(lambda: looks.changed_fraction(before, s.shot(), FULL) > 0.01, 30, "the music callout")
    opened = s.save("music-callout", s.wait_still(30, "the music callout to settle"))
    s.click(*max(icons, key=lambda b: b.x1).centre)
    s.wait_for(lambda: looks.changed_fraction(opened, s.shot(), FULL) > 0.01, 30, "the music callout to close")
    s.save("viewer-after-outside-press", s.wait_still(30, "the viewer after the press"))
    now = road.wait_page(s, previews, lambda n: n is not None, "a page in the viewer")
    if now != page:
        problems.append(f"the press that closed the music callout also turned the page ({page} to {now})")
    if problems:
        raise Failure("; ".join(problems))


if __name__ == "__main__":
    run("callouts", 6, body)
