"""Quitting while a download is under way loses nothing: the stored status and percentage stay,
the next start resumes the download after its first catalogue load, and the issue ends complete."""

import os

import reader as R
import road
from harness import Failure, run


def body(s):
    brand = R.brand_colour(s)
    issue = R.showcase_issue(s)
    guid = issue["guid"]
    held = "chunk_page_0012_*"
    # One page group is held: its answer sends half its body, then waits until the faults are cleared.
    s.publisher.add_fault(kind="stall", path=f"*/{guid}/chunks/{held}", afterBytes=-1, hangMs=0)

    first = s.start_reader()
    first.main_window()
    R.wait_tabs(s)
    R.open_tab(s, road.STORE_TAB, brand)
    button = R.open_showcase_details(s, brand)
    s.step("download with one page group held")
    s.click(*button.centre)
    def held_hits():
        faults = s.publisher.control("GET", "/_control/faults")
        faults = faults.get("faults", []) if isinstance(faults, dict) else faults
        return any(f["hits"] for f in faults)
    s.wait_for(held_hits, 120, "the held page group to be asked for")

    def stored_progress():
        rec = R.publication(s, issue["id"]) or {}
        return rec.get("status"), rec.get("percent_downloaded")
    # The stored state settles once everything but the held group is in.
    last = [None]

    def settled():
        now = stored_progress()
        ok = now if now == last[0] and now[0] == "downloading" and (now[1] or 0) > 0 else None
        last[0] = now
        return ok
    status, percent = s.wait_for(settled, 120, "the stored download progress to settle", interval=1.5)
    s.save("held-download")
    s.step(f"stored before quitting: {status!r} at {percent} %")
    if percent >= 100:
        raise Failure("the download reached 100 % although a page group is held")

    s.step("quit while the group is held")
    rc = first.close()
    if rc != 0:
        raise Failure(f"the reader exited with {rc}")
    after_quit = stored_progress()
    s.step(f"stored after quitting: {after_quit[0]!r} at {after_quit[1]} %")
    if after_quit != (status, percent):
        raise Failure(f"quitting changed the stored download from {status!r} {percent} % to "
                      f"{after_quit[0]!r} {after_quit[1]} %")

    s.publisher.clear_faults()
    s.publisher.control("DELETE", "/_control/requests")
    s.step("start again")
    second = s.start_reader()
    second.main_window()

    def catalogue_then_chunk():
        log = s.publisher.requests()
        publist = [i for i, q in enumerate(log) if q["path"].endswith(("getPublications.php", "allEntities",
                                                                         "zencartlogin.php"))]
        chunk = [i for i, q in enumerate(log) if guid in q["path"] and "/chunks/chunk_page_0012_" in q["path"]
                 and q["status"] in (200, 206)]
        return (publist, chunk) if publist and chunk else None
    publist, chunk = s.wait_for(catalogue_then_chunk, 180, "the held page group to be fetched again")
    if chunk[0] < publist[0]:
        raise Failure("the download resumed before the first catalogue load")
    s.wait_for(lambda: stored_progress() == ("completed", 100), 180, "the resumed download to complete")
    page = os.path.join(s.storage(), guid, "page_012", "page_012s.swf")
    if not os.path.exists(page):
        raise Failure("the issue is complete but the held page's movie is not on disk")
    s.save("completed-after-restart")


if __name__ == "__main__":
    run("quit_download", 3, body)
