"""Newspaper page composition.

A page is laid out once into drawing primitives (rectangles, pictures, text
lines); the same primitives are written into the page movie and drawn with
PIL for thumbnails, covers and preview pictures, so that all of them show the
same page.
"""

import random

from PIL import Image, ImageDraw, ImageFont

import media
import swfwriter

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_FILES = {
    "serif": ("DejaVuSerif.ttf", "DejaVu Serif"),
    "serif-bold": ("DejaVuSerif-Bold.ttf", "DejaVu Serif Bold"),
    "sans": ("DejaVuSans.ttf", "DejaVu Sans"),
    "sans-bold": ("DejaVuSans-Bold.ttf", "DejaVu Sans Bold"),
}

_sources = {}
_pil_fonts = {}


def font(key):
    src = _sources.get(key)
    if src is None:
        path, name = FONT_FILES[key]
        src = swfwriter.FontSource(FONT_DIR + path, name)
        _sources[key] = src
    return src


def pil_font(key, size):
    size = max(1, int(round(size)))
    f = _pil_fonts.get((key, size))
    if f is None:
        f = ImageFont.truetype(FONT_DIR + FONT_FILES[key][0], size)
        _pil_fonts[(key, size)] = f
    return f


WORDS = ("council harbour market bridge school river festival station museum"
         " library season weather report budget plan town region village court"
         " evening morning winter summer league match final coach players fans"
         " theatre concert orchestra premiere gallery artist exhibition visitors"
         " mayor residents project tram line ferry route housing prices shops"
         " farmers harvest forest hikers trail coast storm rescue volunteers"
         " the a of and in on for with at from new old local city said will"
         " after before during week year month plans opens closes returns"
         " record crowd late early strong quiet busy green open public").split()


def sentence(rnd, words=None):
    n = rnd.randint(7, 16)
    ws = [rnd.choice(words or WORDS) for _ in range(n)]
    s = " ".join(ws)
    return s[0].upper() + s[1:] + "."


def paragraph_text(rnd, sentences=40, words=None):
    return " ".join(sentence(rnd, words) for _ in range(sentences))


ARABIC_WORDS = [
    "\u0645\u062f\u064a\u0646\u0629", "\u0633\u0648\u0642", "\u0645\u064a\u0646\u0627\u0621",
    "\u062c\u0633\u0631", "\u0645\u062f\u0631\u0633\u0629", "\u0646\u0647\u0631", "\u0645\u0647\u0631\u062c\u0627\u0646",
    "\u0645\u062d\u0637\u0629", "\u0645\u062a\u062d\u0641", "\u0645\u0643\u062a\u0628\u0629", "\u0635\u064a\u0641",
    "\u0634\u062a\u0627\u0621", "\u062a\u0642\u0631\u064a\u0631", "\u0641\u064a", "\u0645\u0646", "\u0639\u0644\u0649",
]


class Page:
    """Primitives of one page, in pixels of the page."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.items = []  # ("rect", x, y, w, h, color) | ("image", img, jpeg, x, y, w, h) | ("text", font, size, color, lines)

    def rect(self, x, y, w, h, color):
        self.items.append(("rect", x, y, w, h, color))

    def image(self, img, x, y, w, h):
        self.items.append(("image", img, media.jpeg_bytes(img), x, y, w, h))

    def text(self, fkey, size, color, lines):
        if lines:
            self.items.append(("text", fkey, size, color, lines))

    # ---- output ---------------------------------------------------------
    def to_swf(self):
        m = swfwriter.Movie(self.width, self.height, background=0xFFFFFF)
        m.rect(0, 0, self.width, self.height, 0xFFFFFF)
        for it in self.items:
            if it[0] == "rect":
                m.rect(it[1], it[2], it[3], it[4], it[5])
            elif it[0] == "image":
                img = it[1]
                m.jpeg(it[2], img.width, img.height, it[3], it[4], it[5], it[6])
            else:
                m.text(font(it[1]), it[4], it[2], it[3])
        return m.to_bytes(compress=True)

    def render(self, width):
        """The page drawn with PIL at a given pixel width."""
        s = width / float(self.width)
        height = int(round(self.height * s))
        img = Image.new("RGB", (width, height), (255, 255, 255))
        d = ImageDraw.Draw(img)
        for it in self.items:
            if it[0] == "rect":
                _, x, y, w, h, c = it
                d.rectangle([x * s, y * s, (x + w) * s - 1, (y + h) * s - 1],
                            fill=((c >> 16) & 255, (c >> 8) & 255, c & 255))
            elif it[0] == "image":
                _, pic, _, x, y, w, h = it
                tw, th = max(1, int(round(w * s))), max(1, int(round(h * s)))
                img.paste(pic.resize((tw, th), Image.BILINEAR), (int(round(x * s)), int(round(y * s))))
            else:
                _, fkey, size, c, lines = it
                if size * s < 3:
                    # too small to read: grey bars the length of the lines
                    src = font(fkey)
                    for x, y, t in lines:
                        w = src.text_width(t, size)
                        d.rectangle([x * s, (y - size * 0.6) * s, (x + w) * s, y * s],
                                    fill=(150, 150, 150))
                    continue
                f = pil_font(fkey, size * s)
                src = font(fkey)
                color = ((c >> 16) & 255, (c >> 8) & 255, c & 255)
                per_unit = size * s / float(src.upem)
                for x, y, t in lines:
                    # glyph by glyph at the movie's advances, so that the picture matches the movie
                    px = x * s
                    for ch in t:
                        if ch != " ":
                            d.text((px, y * s), ch, font=f, fill=color, anchor="ls")
                        px += src.advance_units(ch) * per_unit
        return img


def wrap(fkey, size, text, width):
    """Greedy line breaking at blanks."""
    src = font(fkey)
    lines = []
    cur = ""
    for word in text.split():
        cand = word if not cur else cur + " " + word
        if src.text_width(cand, size) <= width or not cur:
            cur = cand
        else:
            lines.append(cur)
            cur = word
    if cur:
        lines.append(cur)
    return lines


class Composer:
    """Lays out newspaper pages: masthead, section bar, stories in columns, teaser boxes."""

    W, H = 1000, 1300
    MARGIN = 40
    GUTTER = 18
    BODY = 13.5
    LEAD = 17.0

    def __init__(self, paper, brand=0x9E1B32, rtl=False):
        self.paper = paper
        self.brand = brand
        self.rtl = rtl

    def _body_font(self):
        return "sans" if self.rtl else "serif"

    def _head_font(self):
        return "sans-bold" if self.rtl else "serif-bold"

    def _line(self, page, fkey, size, x, y, w, s):
        """One line, right-aligned for right-to-left text (drawn in visual order)."""
        if self.rtl:
            vis = s[::-1]
            return (x + w - font(fkey).text_width(vis, size), y, vis)
        return (x, y, s)

    def story(self, page, rnd, x, y, w, h, headline, cols, picture=None, head_size=30, words=None):
        """A story in the box (x, y, w, h); returns nothing. picture = (seed, height)."""
        hf = self._head_font()
        lines = wrap(hf, head_size, headline, w)[:3]
        yy = y + head_size
        out = []
        for ln in lines:
            out.append(self._line(page, hf, head_size, x, yy, w, ln))
            yy += head_size * 1.15
        page.text(hf, head_size, 0x111111, out)
        yy += 4
        if picture:
            seed, ph = picture
            pw_px = int(w)
            img = media.photo(seed, max(64, pw_px // 2), max(48, int(ph) // 2))
            page.image(img, x, yy, w, ph)
            yy += ph + 4
            cap = wrap("sans", 11, "Photo: Kelbrin archive. " + sentence(rnd, words), w)[:2]
            page.text("sans", 11, 0x555555, [self._line(page, "sans", 11, x, yy + 11 + i * 13, w, c) for i, c in enumerate(cap)])
            yy += 13 * len(cap) + 8
        col_w = (w - self.GUTTER * (cols - 1)) / float(cols)
        bottom = y + h
        rows = int((bottom - yy) // self.LEAD)
        if rows <= 0:
            return
        text = paragraph_text(rnd, 12 * cols, words)
        body = wrap(self._body_font(), self.BODY, text, col_w)
        bf = self._body_font()
        out = []
        i = 0
        col_order = list(range(cols))
        if self.rtl:
            col_order.reverse()
        for c in col_order:
            cx = x + c * (col_w + self.GUTTER)
            for r in range(rows):
                if i >= len(body):
                    break
                out.append(self._line(page, bf, self.BODY, cx, yy + self.BODY + r * self.LEAD, col_w, body[i]))
                i += 1
            if c != col_order[-1]:
                rule_x = cx + col_w + self.GUTTER / 2.0 if not self.rtl else cx - self.GUTTER / 2.0
                page.rect(rule_x, yy, 1, rows * self.LEAD, 0xCCCCCC)
        page.text(bf, self.BODY, 0x222222, out)

    def masthead(self, page, date_line):
        m = self.MARGIN
        title = self.paper.upper()
        size = 64
        w = font("serif-bold").text_width(title, size)
        page.text("serif-bold", size, 0x111111, [((self.W - w) / 2.0, m + 58, title)])
        page.rect(m, m + 76, self.W - 2 * m, 3, 0x111111)
        dw = font("sans").text_width(date_line, 14)
        page.text("sans", 14, 0x333333, [((self.W - dw) / 2.0, m + 98, date_line)])
        page.rect(m, m + 108, self.W - 2 * m, 1, 0x111111)
        return m + 120

    def section_bar(self, page, section, number):
        m = self.MARGIN
        page.rect(m, m, self.W - 2 * m, 34, self.brand)
        page.text("sans-bold", 20, 0xFFFFFF, [(m + 12, m + 24, section.upper())])
        label = self.paper + "  \u00b7  " + str(number)
        lw = font("sans").text_width(label, 14)
        page.text("sans", 14, 0xFFFFFF, [(self.W - m - 12 - lw, m + 23, label)])
        return m + 50

    def footer(self, page, section, number):
        m = self.MARGIN
        y = self.H - m - 16
        page.rect(m, y, self.W - 2 * m, 1, 0x999999)
        label = "%s  \u00b7  %s  \u00b7  page %d" % (self.paper, section, number)
        page.text("sans", 12, 0x666666, [(m, y + 15, label)])

    def teasers(self, page, y, boxes):
        """Teaser boxes in a strip; boxes = [(label, title, colour)]; returns their rectangles."""
        m = self.MARGIN
        n = len(boxes)
        w = (self.W - 2 * m - self.GUTTER * (n - 1)) / float(n)
        h = 150
        rects = []
        for i, box in enumerate(boxes):
            label, title, color = box[0], box[1], box[2]
            x = m + i * (w + self.GUTTER)
            page.rect(x, y, w, h, color)
            page.rect(x + 4, y + 4, w - 8, h - 8, 0xFFFFFF)
            page.rect(x + 4, y + 4, w - 8, 30, color)
            page.text("sans-bold", 15, 0xFFFFFF, [(x + 14, y + 25, label.upper())])
            tl = wrap("serif-bold", 19, title, w - 28)[:4]
            page.text("serif-bold", 19, 0x111111, [(x + 14, y + 62 + k * 23, t) for k, t in enumerate(tl)])
            rects.append((int(x), int(y), int(w), h))
        return rects

    def compose(self, desc):
        """desc: section, number, seed, kind ('front'|'inner'), headlines, date_line, teasers.

        Returns (Page, teaser rectangles)."""
        page = Page(self.W, self.H)
        rnd = random.Random(desc["seed"])
        words = ARABIC_WORDS if self.rtl else None
        m = self.MARGIN
        heads = list(desc.get("headlines") or [])
        while len(heads) < 3:
            heads.append(sentence(rnd)[:-1])
        teasers = desc.get("teasers") or []
        bottom = self.H - m - 24
        strip_y = None
        if teasers:
            strip_y = bottom - 150
            bottom = strip_y - 16
        full = self.W - 2 * m
        if desc.get("kind") == "front":
            y = self.masthead(page, desc.get("date_line", ""))
            lead_h = min(640, bottom - y - 180)
            self.story(page, rnd, m, y, full, lead_h, heads[0], 4, (desc["seed"] * 7 + 1, 300), 42, words)
            y2 = y + lead_h + 12
            half = (full - self.GUTTER) / 2.0
            page.rect(m, y2 - 8, full, 1, 0x999999)
            self.story(page, rnd, m, y2, half, bottom - y2, heads[1], 2, None, 24, words)
            self.story(page, rnd, m + half + self.GUTTER, y2, half, bottom - y2, heads[2], 2, None, 24, words)
        else:
            y = self.section_bar(page, desc["section"], desc["number"])
            left = (full - self.GUTTER) * 2 / 3.0
            right = full - left - self.GUTTER
            top_h = (bottom - y) * 0.62
            self.story(page, rnd, m, y, left, top_h, heads[0], 3, (desc["seed"] * 7 + 2, 230), 34, words)
            self.story(page, rnd, m + left + self.GUTTER, y, right, top_h, heads[1], 1,
                       (desc["seed"] * 7 + 3, 140), 22, words)
            y2 = y + top_h + 12
            page.rect(m, y2 - 8, full, 1, 0x999999)
            self.story(page, rnd, m, y2, full, bottom - y2, heads[2], 4, None, 26, words)
        rects = self.teasers(page, strip_y, teasers) if teasers else []
        self.footer(page, desc["section"], desc["number"])
        return page, rects
