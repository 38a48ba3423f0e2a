#!/usr/bin/python3
"""Start-up speed of the release reader as a person sees it.

Starts an X server of its own and the demo publisher (the acceptance suite's
harness), then, several rounds in a row:
  - the bare window (start_bare_window): launch to its first frame on screen;
  - the reader with a fresh storage folder: launch to its first frame (the
    first screenshot that is no longer the empty screen), and launch to the
    store's covers (the store tab is clicked as soon as the tab bar shows; the
    showcase's cover is on screen in paper white).
Each figure is the median of the rounds; the reader's are printed as ratios
to the bare window's first frame, one TARGET line each (the format of
bench/support/TargetRow.h).

    bench/readerlibrary/start/bench_start.py      (scripts/run-bench runs it)

START_BENCH_DISPLAY / START_BENCH_PORT pick the display and port (default :190
and 18590), START_BENCH_ROUNDS the rounds (5). The release build is found in
build/release, or in START_BENCH_BUILD_DIR.
"""

import os
import queue
import shutil
import statistics
import subprocess
import sys
import threading
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
BUILD = os.environ.get("START_BENCH_BUILD_DIR", os.path.join(SOURCE, "build", "release"))
os.environ.setdefault("READER_SOURCE_DIR", SOURCE)
os.environ["READER_BUILD_DIR"] = BUILD
os.environ.setdefault("KELBRIN_RELEASE_APP", os.path.join(BUILD, "src", "app", "kelbrin"))
os.environ["ACCEPTANCE_DISPLAY_BASE"] = os.environ.get("START_BENCH_DISPLAY", "190")
os.environ["ACCEPTANCE_PORT_BASE"] = os.environ.get("START_BENCH_PORT", "18590")
sys.path.insert(0, os.path.join(SOURCE, "tests", "acceptance"))

from PIL import Image  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

import harness  # noqa: E402
import looks  # noqa: E402
import reader as R  # noqa: E402

BARE_WINDOW = os.path.join(BUILD, "bench", "readerlibrary", "start", "start_bare_window")
BARE_COLOUR = (0x30, 0x60, 0x90)
ROUNDS = int(os.environ.get("START_BENCH_ROUNDS", "5"))
LIMIT_S = 60  # no round may take longer than this
CAPTURE_PAUSE_S = 0.01  # between two screen captures

# The targets: the reader's first frame within 0.8 s and the store's covers
# within 1.5 s of launch, as ratios to the bare window's first frame (about
# 70 ms on a quiet machine).
FIRST_FRAME_MAX_RATIO = 11.0
COVERS_MAX_RATIO = 21.0


def target_row(name, measured, baseline, unit, max_ratio):
    ratio = measured / baseline if baseline > 0 else 0.0
    met = baseline > 0 and ratio <= max_ratio
    print(f"TARGET|{name}|{measured:.2f}|{baseline:.2f}|{unit}|{ratio:.2f}|<= {max_ratio:.2f}x|"
          f"{'met' if met else 'MISSED'}", flush=True)


class Frames:
    """The screen captured as fast as it can be, on a connection of its own, in a thread of its
    own: each change with the time its capture was complete. The judging of a frame (slow, in
    Python) then never delays the time at which a later frame is seen."""

    def __init__(self, display_name):
        self.dpy = xdisplay.Display(display_name)
        self.root = self.dpy.screen().root
        self.changes = queue.Queue()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.capture, daemon=True)
        self.thread.start()

    def capture(self):
        w, h = harness.SCREEN_SIZE
        last = None
        while not self.stopped.is_set():
            raw = self.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
            seen = time.monotonic()
            if raw != last:
                self.changes.put((seen, raw))
                last = raw
            # The X server draws for the reader too: leave it room to.
            time.sleep(CAPTURE_PAUSE_S)

    def drain(self):
        """Forgets the changes seen so far (the screen as it is stays the next one's ground)."""
        while not self.changes.empty():
            self.changes.get_nowait()

    def stop(self):
        self.stopped.set()
        self.thread.join()
        self.dpy.close()


def until(frames, started, condition, what, newest=False):
    """Seconds from started to the first captured frame on which condition holds; with newest,
    frames that a slow judge fell behind on are skipped (to act on the screen as it is now)."""
    w, h = harness.SCREEN_SIZE
    deadline = time.monotonic() + LIMIT_S
    while True:
        try:
            seen, raw = frames.changes.get(timeout=max(0.1, deadline - time.monotonic()))
            while newest and not frames.changes.empty():
                seen, raw = frames.changes.get_nowait()
        except queue.Empty:
            raise harness.Failure(f"{what} did not show within {LIMIT_S} s")
        img = Image.frombytes("RGB", (w, h), raw, "raw", "BGRX")
        if condition(img):
            return seen - started
        if time.monotonic() > deadline:
            raise harness.Failure(f"{what} did not show within {LIMIT_S} s")


def click(session, x, y):
    """A click through the X server's test extension, sent from here: starting a tool for it
    would add its own start to the figure."""
    dpy = session.x.dpy
    xtest.fake_input(dpy, X.MotionNotify, x=x, y=y)
    xtest.fake_input(dpy, X.ButtonPress, 1)
    xtest.fake_input(dpy, X.ButtonRelease, 1)
    dpy.sync()


def fresh_storage(session):
    for folder in ("data", "config", "cache"):
        shutil.rmtree(os.path.join(session.home, folder), ignore_errors=True)


def empty_screen(img):
    return img.getextrema() == ((0, 0), (0, 0), (0, 0))


def wait_empty(session):
    """Until the last window has gone from the screen."""
    session.wait_for(lambda: empty_screen(session.x.screenshot()), LIMIT_S, "the empty screen", interval=0.05)


def bare_round(session, frames):
    centre = (img_w // 2, img_h // 2)
    frames.drain()
    started = time.monotonic()
    proc = subprocess.Popen([BARE_WINDOW], env=session.app_env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        return until(frames, started, lambda img: img.getpixel(centre) == BARE_COLOUR, "the bare window")
    finally:
        proc.kill()
        proc.wait()
        wait_empty(session)


def reader_round(session, frames):
    fresh_storage(session)
    frames.drain()
    started = time.monotonic()
    r = session.start_reader(log_name="reader")
    try:
        first = until(frames, started, lambda img: not empty_screen(img), "the reader's first frame")
        until(frames, started, lambda img: len(looks.tabs(img)) == 4, "the tab bar", newest=True)
        frames.drain()
        click(session, *looks.tabs(session.shot())[1].centre)
        covers = until(frames, started,
                       lambda img: R.white_blob(img, (0, 0, img.width - 1, 500)) is not None,
                       "the store's covers")
        return first, covers
    finally:
        r.kill()
        session.readers.remove(r)
        wait_empty(session)


img_w, img_h = harness.SCREEN_SIZE


def body(session):
    if not os.access(BARE_WINDOW, os.X_OK):
        raise harness.Failure(f"{BARE_WINDOW} is not built")
    bare, first, covers = [], [], []
    frames = Frames(session.x.name)
    try:
        # One round of each first, not counted: the file caches are warm for every counted round.
        bare_round(session, frames)
        reader_round(session, frames)
        for i in range(ROUNDS):
            bare.append(bare_round(session, frames) * 1000)
            f, c = reader_round(session, frames)
            first.append(f * 1000)
            covers.append(c * 1000)
            print(f"round {i + 1}: bare window {bare[-1]:.0f} ms, reader first frame {first[-1]:.0f} ms, "
                  f"store covers {covers[-1]:.0f} ms", flush=True)
    finally:
        frames.stop()
    for name, values in (("bare window", bare), ("first frame", first), ("store covers", covers)):
        print(f"{name}: min {min(values):.0f} ms, median {statistics.median(values):.0f} ms", flush=True)
    baseline = statistics.median(bare)
    target_row("start: launch to the first frame / a bare Qt window", statistics.median(first), baseline, "ms",
               FIRST_FRAME_MAX_RATIO)
    target_row("start: launch to the store's covers / a bare Qt window", statistics.median(covers), baseline,
               "ms", COVERS_MAX_RATIO)


if __name__ == "__main__":
    harness.run("start", 0, body)
