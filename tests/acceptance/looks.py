"""Finds the reader's controls on a screenshot by their pixels.

Nothing here knows a coordinate: bars are found as bands of one flat colour,
buttons as blobs of the account colour, icons as clusters of bright pixels on
a bar, pages as light rectangles. A layout change therefore makes a lookup
fail (None) instead of clicking somewhere else.
"""

from collections import deque


def luminance(rgb):
    """Relative luminance of an sRGB colour, as WCAG defines it."""
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb[:3]
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    hi, lo = max(la, lb), min(la, lb)
    return (hi + 0.05) / (lo + 0.05)


def close_to(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol and abs(a[2] - b[2]) <= tol


def accent_of(a, brand, tol):
    """Whether a pixel is the account colour, or that colour mixed towards white
    or black: the reader lightens or darkens an accent until it reads on its bar."""
    for end in ((255, 255, 255), (0, 0, 0)):
        d = [end[i] - brand[i] for i in range(3)]
        length = sum(x * x for x in d)
        t = 0.0 if length == 0 else max(0.0, min(1.0, sum((a[i] - brand[i]) * d[i] for i in range(3)) / length))
        # Mixed far enough it is no accent any more: plain white or black text.
        if t <= 0.85 and close_to(a, tuple(brand[i] + t * d[i] for i in range(3)), tol):
            return True
    return False


class Box:
    def __init__(self, x0, y0, x1, y1, count=0):
        self.x0, self.y0, self.x1, self.y1, self.count = x0, y0, x1, y1, count

    @property
    def w(self):
        return self.x1 - self.x0 + 1

    @property
    def h(self):
        return self.y1 - self.y0 + 1

    @property
    def centre(self):
        return ((self.x0 + self.x1) // 2, (self.y0 + self.y1) // 2)

    def __repr__(self):
        return f"Box({self.x0},{self.y0}..{self.x1},{self.y1} n={self.count})"


def components(img, region, match, step=1, min_count=1):
    """Connected groups (8-neighbour) of pixels in region (x0, y0, x1, y1) where match(rgb) holds.

    With step > 1 the grid is sampled every step pixels, which is enough for
    large blobs and much faster in Python.
    """
    x0, y0, x1, y1 = region
    px = img.load()
    w = (x1 - x0) // step + 1
    h = (y1 - y0) // step + 1
    hit = bytearray(w * h)
    for j in range(h):
        y = y0 + j * step
        for i in range(w):
            if match(px[x0 + i * step, y]):
                hit[j * w + i] = 1
    seen = bytearray(w * h)
    out = []
    for start in range(w * h):
        if not hit[start] or seen[start]:
            continue
        seen[start] = 1
        queue = deque([start])
        bx0, by0, bx1, by1, n = w, h, -1, -1, 0
        while queue:
            p = queue.popleft()
            i, j = p % w, p // w
            n += 1
            bx0, by0, bx1, by1 = min(bx0, i), min(by0, j), max(bx1, i), max(by1, j)
            for dj in (-1, 0, 1):
                jj = j + dj
                if jj < 0 or jj >= h:
                    continue
                for di in (-1, 0, 1):
                    ii = i + di
                    if ii < 0 or ii >= w:
                        continue
                    q = jj * w + ii
                    if hit[q] and not seen[q]:
                        seen[q] = 1
                        queue.append(q)
        if n >= min_count:
            out.append(Box(x0 + bx0 * step, y0 + by0 * step, x0 + bx1 * step, y0 + by1 * step, n))
    return out


def largest(boxes):
    return max(boxes, key=lambda b: b.count) if boxes else None


def colour_blob(img, colour, tol=12, region=None, min_size=(40, 20)):
    """The largest filled blob of one colour (a button) at least min_size big, or None.
    A frame in that colour (a selected tile's) is not filled and does not count."""
    region = region or (0, 0, img.width - 1, img.height - 1)
    boxes = [b for b in components(img, region, lambda p: close_to(p, colour, tol), step=2)
             if b.w >= min_size[0] and b.h >= min_size[1] and b.count * 4 >= 0.6 * b.w * b.h]
    return largest(boxes)


def flat_band(img, y_from, direction, min_height=30, max_height=100):
    """A band of rows of one flat colour across the whole width, starting at row y_from.

    Returns (top, bottom, colour) of the band or None. A row belongs to the
    band when most of its pixels have the band's colour (icons and labels
    on a bar cover only a small part of a row).
    """
    px = img.load()

    def row_colour(y):
        counts = {}
        for x in range(0, img.width, 4):
            c = px[x, y]
            counts[c] = counts.get(c, 0) + 1
        c, n = max(counts.items(), key=lambda kv: kv[1])
        return c if n >= 0.6 * (img.width // 4) else None

    colour = row_colour(y_from)
    if colour is None:
        return None
    y = y_from
    while 0 <= y + direction < img.height and row_colour(y + direction) == colour:
        y += direction
    top, bottom = sorted((y_from, y))
    if not min_height <= bottom - top + 1 <= max_height:
        return None
    return top, bottom, colour


def top_bar(img):
    return flat_band(img, 0, 1)


def bottom_bar(img):
    """The tab bar at the foot of the window. Its selected tab has a light line at the very bottom,
    so the band is looked for a few rows up."""
    for start in range(img.height - 1, img.height - 12, -1):
        band = flat_band(img, start, -1)
        if band:
            return band
    return None


def bright_clusters(img, band, threshold=170, gap=6, x_range=None):
    """Icons and labels on a bar: groups of bright pixels, merged when closer than gap."""
    top, bottom, _ = band
    x0, x1 = x_range or (0, img.width - 1)
    boxes = components(img, (x0, top, x1, bottom), lambda p: min(p[:3]) >= threshold)
    return merge_near(boxes, gap)


def coloured_clusters(img, band, colour, tol=40, gap=6):
    top, bottom, _ = band
    boxes = components(img, (0, top, img.width - 1, bottom), lambda p: close_to(p, colour, tol))
    return merge_near(boxes, gap)


def merge_near(boxes, gap):
    boxes = list(boxes)
    merged = True
    while merged:
        merged = False
        out = []
        while boxes:
            b = boxes.pop()
            for o in boxes:
                if (b.x0 - gap <= o.x1 and o.x0 - gap <= b.x1 and b.y0 - gap <= o.y1 and o.y0 - gap <= b.y1):
                    boxes.remove(o)
                    boxes.append(Box(min(b.x0, o.x0), min(b.y0, o.y0), max(b.x1, o.x1), max(b.y1, o.y1),
                                     b.count + o.count))
                    merged = True
                    break
            else:
                out.append(b)
        boxes = out
    return sorted(boxes, key=lambda b: (b.x0, b.y0))


def tab_segments(img, band):
    """The tabs of the tab bar: the bar split at its thin vertical separators."""
    top, bottom, colour = band
    px = img.load()
    mid = (top + bottom) // 2
    seps = []
    x = 0
    while x < img.width:
        c = px[x, mid]
        # A separator is a thin line that differs from the bar over most of the bar's height.
        if not close_to(c, colour, 8):
            run = sum(1 for y in range(top, bottom + 1) if not close_to(px[x, y], colour, 8))
            if run >= 0.6 * (bottom - top + 1):
                seps.append(x)
                x += 3
                continue
        x += 1
    edges = [0] + [s for i, s in enumerate(seps) if i == 0 or s - seps[i - 1] > 4] + [img.width - 1]
    return [(a, b) for a, b in zip(edges, edges[1:]) if b - a > 40]


def similarity(a, b):
    """Correlation of two equally sized greyscale pictures (1: the same drawing)."""
    pa, pb = list(a.getdata()), list(b.getdata())
    n = len(pa)
    ma, mb = sum(pa) / n, sum(pb) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(pa, pb))
    va = sum((x - ma) ** 2 for x in pa)
    vb = sum((y - mb) ** 2 for y in pb)
    if va == 0 or vb == 0:
        return 0.0
    return cov / (va * vb) ** 0.5


def changed_fraction(a, b, region, tol=24):
    """How much of region differs between two screenshots."""
    x0, y0, x1, y1 = region
    pa, pb = a.load(), b.load()
    total = diff = 0
    for y in range(y0, y1 + 1, 3):
        for x in range(x0, x1 + 1, 3):
            total += 1
            if not close_to(pa[x, y], pb[x, y], tol):
                diff += 1
    return diff / max(total, 1)


def tabs(img):
    """The tabs of the tab bar from left to right, as boxes around each icon and its label."""
    band = bottom_bar(img)
    if not band:
        return []
    top, bottom, colour = band
    boxes = components(img, (0, top + 2, img.width - 1, bottom), lambda p: not close_to(p, colour, 50))
    # Separators are thin and tall; the selected tab's marker line is flat and wide.
    boxes = [b for b in boxes if not (b.w <= 4 and b.h > 20) and not (b.h <= 4 and b.w > 60)]
    return [b for b in merge_near(boxes, 12) if b.count >= 40]


def light(p, threshold=110):
    return min(p[:3]) >= threshold


def rightmost_page(img, top):
    """The rightmost page shown below row top: (x0, y0, x1, y1) from its light paper, or None.

    The page's width follows from its height and the aspect of the issue's
    thumbnails, so that a spread's left page is not taken in.
    """
    px = img.load()
    mid = (top + img.height) // 2
    xr = next((x for x in range(img.width - 1, -1, -1) if light(px[x, mid]) and light(px[x - 3, mid])), None)
    if xr is None:
        return None
    col = xr - 4
    ys = [y for y in range(top, img.height) if light(px[col, y])]
    if not ys:
        return None
    return xr, ys[0], ys[-1]


def page_crop(img, top, aspect):
    found = rightmost_page(img, top)
    if not found:
        return None
    xr, y0, y1 = found
    w = int((y1 - y0 + 1) * aspect)
    if w < 100:
        return None
    return img.crop((xr - w + 1, y0, xr + 1, y1 + 1))


def upper_part(picture, share=0.45):
    return picture.crop((0, 0, picture.width, int(picture.height * share)))


def best_match(picture, candidates, size=(160, 96)):
    """The key of the candidate picture most like picture, with its score and the runner-up's.

    Pages of one issue share their layout; the headlines in the upper part
    are what tells them apart, so only that part is compared.
    """
    a = upper_part(picture).convert("L").resize(size)
    scored = sorted(((similarity(a, upper_part(c).convert("L").resize(size)), k) for k, c in candidates.items()),
                    reverse=True)
    return scored[0][1], scored[0][0], scored[1][0] if len(scored) > 1 else 0.0
