"""What the scenarios share about the reader: its screens as seen on screenshots and its stored state."""

import glob
import json
import os
import urllib.request

import cbor2
from PIL import Image

import looks
from harness import Failure

BAR_MIN_ICONS = 7  # the viewer's top bar: back, zoom, the tools in the middle, the page buttons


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
        return any(b.count >= 30 for b in looks.components(img, region, lambda p: looks.accent_of(p, brand, 40)))
    session.wait_for(selected, 60, f"tab {index} to be selected")


def white_blob(img, region, min_w=150, min_h=200):
    """The largest cover: paper white (a light look's background is a shade darker), clear of the
    window's sides."""
    boxes = [b for b in looks.components(img, region, lambda p: min(p) >= 253, step=3)
             if b.w >= min_w and b.h >= min_h and b.x0 > 3 and b.x1 < img.width - 4]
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


def new_text_buttons(img, before):
    """Text buttons (in the action blue) on img that were not on the screenshot before, left to
    right on their lowest row: the buttons of a dialog that opened in between."""
    region = (0, 60, img.width - 1, img.height - 60)
    old = blue_labels(before, region) if before is not None else []
    labels = [b for b in blue_labels(img, region)
              if not any(b.x0 <= o.x1 and o.x0 <= b.x1 and b.y0 <= o.y1 and o.y0 <= b.y1 for o in old)]
    if not labels:
        return None
    lowest = max(b.y1 for b in labels)
    return sorted((b for b in labels if b.y1 >= lowest - 6), key=lambda b: b.x0)


def strip_icons(img):
    """The icons of a top bar that also holds a search field: the rows from the top in the
    colour of the window's top-left corner, and the bright groups on them (the field is one)."""
    px = img.load()
    colour = px[2, 2]
    bottom = 0
    while bottom + 1 < img.height and px[2, bottom + 1] == colour:
        bottom += 1
    if not 30 <= bottom <= 100:
        return None
    icons = looks.bright_clusters(img, (0, bottom, colour))
    return icons or None


def blue_labels(img, region):
    """Text in the toolkit's action blue (text buttons of callouts and dialogs), top to bottom.
    Switches are blue as well, but filled; a text's pixels cover less than half its box."""
    blue = lambda p: p[2] >= 180 and p[2] - p[0] >= 100  # noqa: E731
    labels = [b for b in looks.merge_near(looks.components(img, region, blue), 12)
              if b.count >= 40 and b.h >= 6 and b.count < 0.5 * b.w * b.h]
    return sorted(labels, key=lambda b: (b.y0, b.x0))


def callout_actions(img):
    return blue_labels(img, (0, 60, img.width - 1, img.height - 60)) or None


def brand_buttons(img, brand, min_size=(120, 30)):
    """Filled buttons in the account colour, top to bottom (a selection frame is not filled)."""
    boxes = [b for b in looks.components(img, (0, 0, img.width - 1, img.height - 1),
                                         lambda p: looks.close_to(p, brand, 12), step=2)
             if b.w >= min_size[0] and b.h >= min_size[1] and b.count * 4 >= 0.6 * b.w * b.h]
    return sorted(boxes, key=lambda b: b.y0)


def open_showcase_details(s, brand):
    """From the store's showcase cover to its details popup; gives the popup's main button."""
    cover = s.wait_for(lambda: white_blob(s.shot(), (0, 0, s.shot().width - 1, 500)), 120,
                       "the showcase cover in the store")
    s.save("store")
    s.click(*cover.centre)
    button = s.wait_stable(lambda: looks.colour_blob(s.shot(), brand, min_size=(120, 30)), 60,
                           "the details popup's main button")
    s.save("details")
    return button
