"""What the scenarios share about the reader: its screens as seen on screenshots and its stored state."""

import glob
import json
import os
import urllib.request

import cbor2
from PIL import Image

import looks
from harness import Failure

BAR_MIN_ICONS = 10  # the viewer's top bar: back, zoom, the tools in the middle, the page buttons


def brand_colour(session):
    """The account colour the publisher hands out in its app properties."""
    with urllib.request.urlopen(session.publisher.base + "/get_app_properties.php", timeout=30) as r:
        props = json.loads(r.read())

    def find(node):
        if isinstance(node, dict):
            if "main_brandable_color" in node:
                c = node["main_brandable_color"]
                return (int(c["red"]), int(c["green"]), int(c["blue"]))
            for v in node.values():
                found = find(v)
                if found:
                    return found
        return None

    colour = find(props)
    if not colour:
        raise Failure("the app properties name no account colour")
    return colour


def publications(session):
    """The stored publication records of the demo account, by issue id (empty before the first save)."""
    path = os.path.join(session.storage(), "localstores", "entities.store")
    try:
        with open(path, "rb") as f:
            doc = cbor2.load(f)
    except (OSError, ValueError, EOFError, cbor2.CBORDecodeError):
        return {}
    out = {}
    for records in doc.get("data", {}).values():
        for rec in records:
            name, fields = rec.value
            if name == "PublicationModelAlias":
                out[fields["id"]] = fields
    return out


def publication(session, issue_id):
    return publications(session).get(issue_id)


def showcase_issue(session):
    return next(i for i in session.publisher.catalogue()["issues"] if i["is_showcase"])


def chunk_files(session, guid):
    return sorted(os.listdir(os.path.join(session.publisher.data_dir, "content", guid, "chunks")))


def page_previews(session, guid):
    """The issue's page previews the reader stored, by page number."""
    out = {}
    for path in glob.glob(os.path.join(session.storage(), guid, "page_*", "page_*spreview.jpg")):
        number = int(os.path.basename(os.path.dirname(path))[5:])
        out[number] = Image.open(path).convert("RGB")
    return out


def wait_tabs(session):
    return session.wait_for(lambda: (lambda t: t if len(t) == 4 else None)(looks.tabs(session.shot())),
                            120, "the four tabs at the foot of the window")


def open_tab(session, index, brand):
    """Clicks a tab and waits until it is the selected one (drawn in the account colour)."""
    tab = wait_tabs(session)[index]
    session.click(*tab.centre)

    def selected():
        img = session.shot()
        region = (tab.x0, tab.y0, tab.x1, tab.y1)
        return any(b.count >= 30 for b in looks.components(img, region, lambda p: looks.close_to(p, brand, 40)))
    session.wait_for(selected, 60, f"tab {index} to be selected")


def white_blob(img, region, min_w=150, min_h=200):
    boxes = [b for b in looks.components(img, region, lambda p: min(p) >= 235, step=3)
             if b.w >= min_w and b.h >= min_h]
    return looks.largest(boxes)


def viewer_bar(img):
    """The viewer's top bar and its icons, or None while the viewer is not on screen."""
    band = looks.top_bar(img)
    if not band or len(looks.tabs(img)) == 4:
        return None
    icons = looks.bright_clusters(img, band)
    return (band, icons) if len(icons) >= BAR_MIN_ICONS else None


def wait_viewer(session):
    return session.wait_for(lambda: viewer_bar(session.shot()), 120, "the viewer and its top bar")


def grid_icon(img, icons):
    """The thumbnails button: the icon drawn as a grid of nine squares."""
    dark = lambda p: min(p[:3]) < 120  # noqa: E731
    for icon in icons:
        inner = looks.components(img, (icon.x0, icon.y0, icon.x1, icon.y1), lambda p, d=dark: not d(p))
        if len([b for b in inner if b.count >= 6]) == 9 and abs(icon.w - icon.h) <= 6:
            return icon
    return None


def shown_page(session, previews, img=None, bar_bottom=None):
    """The number of the rightmost page on screen, recognised against the stored page previews."""
    img = img or session.shot()
    if bar_bottom is None:
        bar = looks.top_bar(img)
        bar_bottom = bar[1] + 1 if bar else 0
    any_preview = next(iter(previews.values()))
    crop = looks.page_crop(img, bar_bottom, any_preview.width / any_preview.height)
    if crop is None:
        return None
    number, score, runner_up = looks.best_match(crop, previews)
    if score < 0.8 or score - runner_up < 0.01:
        return None
    return number


def dialog_box(img):
    """A dialog in the middle of the window: the largest flat panel that is neither bar nor page."""
    px = img.load()
    mid_x, mid_y = img.width // 2, img.height // 2
    colour = px[mid_x, mid_y]
    boxes = [b for b in looks.components(img, (0, 60, img.width - 1, img.height - 60),
                                         lambda p: p == colour, step=2)
             if b.x0 > 0 and b.x1 < img.width - 2 and b.w >= 200 and b.h >= 80]
    return looks.largest(boxes)


def dialog_buttons(img, min_saturation=80):
    """The text buttons on the lowest row of a dialog (coloured, not white), left to right."""
    box = dialog_box(img)
    if not box:
        return None
    coloured = lambda p: max(p[:3]) - min(p[:3]) >= min_saturation  # noqa: E731
    labels = looks.merge_near(looks.components(img, (box.x0, box.y0, box.x1, box.y1), coloured), 10)
    labels = [b for b in labels if b.count >= 40]
    if not labels:
        return None
    lowest = max(b.y1 for b in labels)
    return sorted((b for b in labels if b.y1 >= lowest - 6), key=lambda b: b.x0)
