"""The road a new reader takes: store, details, download, the viewer, turning pages by key and by
click, the thumbnails, closing, starting again and continuing where reading stopped."""

import looks
import reader as R
from harness import Failure, run

STORE_TAB, BOOKSHELF_TAB = 1, 2


def download_showcase(s, brand):
    """From the store's showcase to a finished download; leaves the details popup open."""
    issue = R.showcase_issue(s)
    R.open_tab(s, STORE_TAB, brand)
    s.step("open the showcase's details")
    button = R.open_showcase_details(s, brand)
    s.step("download")
    s.click(*button.centre)
    rec = s.wait_for(lambda: (lambda p: p if p and p.get("status") == "completed" else None)(
        R.publication(s, issue["id"])), 180, "the stored status \"completed\"")
    if rec.get("percent_downloaded") != 100:
        raise Failure(f"completed download stored at {rec.get('percent_downloaded')} %")
    served = {r["path"].rsplit("/", 1)[-1] for r in s.publisher.requests()
              if issue["guid"] in r["path"] and r["status"] in (200, 206)}
    missing = [c for c in R.chunk_files(s, issue["guid"]) if c not in served]
    if missing:
        raise Failure(f"the download is stored as completed but never fetched {missing}")
    return issue, button


def wait_page(s, previews, expect, what):
    """The page on screen once it satisfies expect on two looks in a row (page turns are animated)."""
    last = [None]

    def settled():
        n = R.shown_page(s, previews)
        ok = n if n is not None and n == last[0] and expect(n) else None
        last[0] = n
        return ok
    return s.wait_for(settled, 60, what, interval=0.4)


def body(s):
    brand = R.brand_colour(s)
    first = s.start_reader()
    first.main_window()
    R.wait_tabs(s)
    s.save("home")
    issue, read_button = download_showcase(s, brand)
    s.save("downloaded")

    s.step("close the details and find the issue on the bookshelf")
    s.key("Escape")
    s.wait_for(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)) is None, 30,
               "the details popup to close on Escape")
    R.open_tab(s, BOOKSHELF_TAB, brand)
    cover = s.wait_for(lambda: R.white_blob(s.shot(), (0, 0, s.shot().width - 1, 700)), 60,
                       "the issue's cover on the bookshelf")
    s.save("bookshelf")
    s.click(*cover.centre)
    read_button = s.wait_stable(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)), 60,
                                "the details popup's read button")

    s.step("read")
    s.click(*read_button.centre)
    R.wait_viewer(s)
    previews = s.wait_for(lambda: (lambda p: p if len(p) >= 2 else None)(R.page_previews(s, issue["guid"])), 60,
                          "the page previews in the storage folder")
    page = wait_page(s, previews, lambda n: n == 1, "the first page in the viewer")
    s.save("viewer-first-page")

    s.step("turn by key")
    s.key("Right")
    by_key = wait_page(s, previews, lambda n: n and n > page, "a later page after the Right key")
    s.save("turned-by-key")

    s.step("turn by click on the bar's next-page button")
    s.step(f"page {by_key} after the key")
    next_button = max(R.wait_viewer(s)[1], key=lambda b: b.x1)
    s.click(*next_button.centre)
    by_click = wait_page(s, previews, lambda n: n and n > by_key, "a later page after the next-page button")
    s.save("turned-by-click")

    s.step("thumbnails")
    s.step(f"page {by_click} after the click")
    img = s.shot()
    grid = R.grid_icon(img, R.viewer_bar(img)[1])
    if not grid:
        raise Failure("no thumbnails button (a grid of nine squares) on the viewer's bar")
    s.click(*grid.centre)

    def drawer_thumbnails():
        img = s.shot()
        lower = (0, img.height // 2, img.width - 1, img.height - 1)
        boxes = [b for b in looks.components(img, lower, lambda p: min(p) >= 235, step=3)
                 if b.w >= 60 and b.h >= 120]
        return (img, boxes) if boxes else None

    # The drawer slides in: wait until two looks agree.
    last = [None]

    def drawer_settled():
        found = drawer_thumbnails()
        key = found and [(b.x0, b.y0, b.x1, b.y1) for b in found[1]]
        ok = found if key and key == last[0] else None
        last[0] = key
        return ok
    img, boxes = s.wait_for(drawer_settled, 60, "the thumbnail drawer", interval=0.4)
    s.save("thumbnails")

    # The drawer shows the current pages as one whole thumbnail (two side by side in a spread).
    def drawn_page(b):
        pic = img.crop((b.x0, b.y0, b.x1 + 1, b.y1 + 1))
        if pic.width > pic.height * 0.9:
            pic = pic.crop((pic.width // 2, 0, pic.width, pic.height))
        return looks.best_match(pic, previews)[0]
    whole = [b for b in boxes if b.x0 > 2 and b.x1 < img.width - 3]
    current = [b for b in whole if drawn_page(b) == by_click]
    if not current:
        raise Failure(f"the drawer does not show page {by_click} ({boxes})")
    # An earlier spread: its right page is drawn in the right half of the window, clear of the
    # section sidebar.
    earlier = [b for b in boxes if b.x1 < current[0].x0]
    if not earlier:
        raise Failure("the drawer shows no thumbnail before the current pages")
    s.step("pick the previous thumbnail in the drawer")
    s.click(*max(earlier, key=lambda b: b.x1).centre)
    # The drawer centres the picked pages; once it stands still the pick is taken.
    last[0] = None
    s.wait_for(drawer_settled, 30, "the drawer to settle on the picked pages", interval=0.4)
    s.save("picked-thumbnail")
    s.step("close the drawer with its button")
    s.click(*grid.centre)
    s.wait_for(lambda: drawer_thumbnails() is None, 30, "the drawer to close")
    shown = wait_page(s, previews, lambda n: n and n < by_click - 1, "an earlier page after picking its thumbnail")
    s.save("picked-page")

    s.step("close the viewer")
    back = min(R.wait_viewer(s)[1], key=lambda b: b.x0)
    s.click(*back.centre)
    s.wait_for(lambda: len(looks.tabs(s.shot())) == 4, 60, "the library after closing the viewer")
    s.save("closed-viewer")
    stored = s.wait_for(lambda: (R.publication(s, issue["id"]) or {}).get("last_page_viewed"), 30,
                        "the last page viewed to be stored")
    s.step(f"stored last page {stored!r}")
    rc = first.close()
    if rc != 0:
        raise Failure(f"the reader exited with {rc} after its window was closed")

    s.step("start again and continue")
    second = s.start_reader()
    second.main_window()
    R.wait_tabs(s)
    R.open_tab(s, BOOKSHELF_TAB, brand)
    cover = s.wait_for(lambda: R.white_blob(s.shot(), (0, 0, s.shot().width - 1, 700)), 60,
                       "the issue's cover on the bookshelf")
    s.save("bookshelf-again")
    s.click(*cover.centre)
    button = s.wait_stable(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)), 60,
                           "the details popup's read button")
    details = s.save("details-again")
    s.click(*button.centre)
    question = s.wait_stable(lambda: R.new_text_buttons(s.shot(), details), 60, "the question whether to continue reading")
    s.save("resume-question")
    # The dialog's buttons: "START OVER", then "CONTINUE" on the right.
    s.click(*question[-1].centre)
    wait_page(s, previews, lambda n: n == shown, f"page {shown} again after \"Continue\"")
    s.save("continued")
    rec = R.publication(s, issue["id"])
    if rec.get("status") != "completed" or rec.get("percent_downloaded") != 100:
        raise Failure(f"the issue's stored state changed over the restart: {rec}")


if __name__ == "__main__":
    run("road", 0, body)
