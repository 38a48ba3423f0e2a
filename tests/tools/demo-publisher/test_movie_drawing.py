#!/usr/bin/python3
"""Draws served page movies from what yaswfp reads out of them and compares the drawing with the
publisher's picture of the same page, so that coordinates, glyph outlines and picture placement in
the movies are checked by a parser that none of us wrote."""

import io
import unittest
import xml.etree.ElementTree as ET
import zipfile

from PIL import Image, ImageChops, ImageDraw, ImageStat

import yaswfp.swfparser as swfparser

from demo_support import PublisherTestCase, local_path

TWIPS = 20.0
GLYPH_EM = 1024 * TWIPS


def signed(raw, nbits):
    if raw is None:
        return 0
    return raw - (1 << nbits) if nbits and raw >= (1 << (nbits - 1)) else raw


def contours(records):
    """Polygons (lists of points in the record's units) of a list of shape records."""
    out, cur = [], None
    x = y = 0
    for r in records:
        n = type(r).__name__
        if n == "StyleChangeRecord":
            if getattr(r, "StateMoveTo", 0):
                x, y = r.MoveDeltaX, r.MoveDeltaY
                cur = [(x, y)]
                out.append(cur)
        elif n == "StraightEdgeRecord":
            x += getattr(r, "DeltaX", 0) or 0
            y += getattr(r, "DeltaY", 0) or 0
            cur.append((x, y))
        else:
            cx, cy = x + r.ControlDeltaX, y + r.ControlDeltaY
            ax, ay = cx + r.AnchorDeltaX, cy + r.AnchorDeltaY
            for i in range(1, 5):
                t = i / 4.0
                cur.append(((1 - t) ** 2 * x + 2 * (1 - t) * t * cx + t * t * ax,
                            (1 - t) ** 2 * y + 2 * (1 - t) * t * cy + t * t * ay))
            x, y = ax, ay
    return out


def fill_even_odd(img, polys, color):
    """Fills polygons (in pixels) with the even-odd rule."""
    pts = [p for poly in polys for p in poly]
    if not pts:
        return
    x0, y0 = int(min(p[0] for p in pts)) - 1, int(min(p[1] for p in pts)) - 1
    x1, y1 = int(max(p[0] for p in pts)) + 2, int(max(p[1] for p in pts)) + 2
    w, h = x1 - x0, y1 - y0
    if w <= 0 or h <= 0:
        return
    mask = Image.new("1", (w, h), 0)
    for poly in polys:
        if len(poly) < 3:
            continue
        one = Image.new("1", (w, h), 0)
        ImageDraw.Draw(one).polygon([(px - x0, py - y0) for px, py in poly], fill=1)
        mask = ImageChops.logical_xor(mask, one)
    img.paste(color, (x0, y0), mask)


def draw_movie(data, width):
    movie = swfparser.SWFParser(io.BytesIO(data))
    xmin, xmax, ymin, ymax = movie.header.FrameSize
    s = width / ((xmax - xmin) / TWIPS) / TWIPS  # pixels per twip
    img = Image.new("RGB", (width, int(round((ymax - ymin) * s))), (255, 255, 255))
    chars, fonts, bitmaps = {}, {}, {}
    for t in movie.tags:
        if t.name == "DefineShape3":
            chars[t.ShapeId] = t
        elif t.name == "DefineText":
            chars[t.CharacterID] = t
        elif t.name == "DefineFont3":
            fonts[t.FontID] = t
        elif t.name == "DefineBitsJPEG2":
            bitmaps[t.CharacterID] = Image.open(io.BytesIO(b"\xff\xd8" + t.ImageData)).convert("RGB")
    places = sorted((t for t in movie.tags if t.name == "PlaceObject2"), key=lambda t: t.Depth)
    for p in places:
        c = chars[p.CharacterId]
        if c.name == "DefineShape3":
            style = c.Shapes.FillStyles.FillStyles[0]
            polys = [[(px * s, py * s) for px, py in poly] for poly in contours(c.Shapes.ShapeRecords)]
            if style.FillStyleType == 0x00:
                fill_even_odd(img, polys, tuple(style.Color[:3]))
            else:
                m = style.BitmapMatrix
                bmp = bitmaps[style.BitmapId]
                sx = signed(m.ScaleX, m.NScaleBits) / 65536.0
                sy = signed(m.ScaleY, m.NScaleBits) / 65536.0
                tx = signed(m.TranslateX, m.NTranslateBits) * s
                ty = signed(m.TranslateY, m.NTranslateBits) * s
                w, h = int(round(bmp.width * sx * s)), int(round(bmp.height * sy * s))
                img.paste(bmp.resize((max(1, w), max(1, h)), Image.BILINEAR), (int(round(tx)), int(round(ty))))
        else:
            color = (0, 0, 0)
            for rec in c.TextRecords:
                if rec.StyleFlagsHasColor:
                    color = tuple(rec.TextColor[:3])
                font = fonts[rec.FontID]
                gs = rec.TextHeight / GLYPH_EM
                x, y = rec.XOffset, rec.YOffset
                for g in rec.GlyphEntries:
                    shape = font.GlyphShapeTable[g.GlyphIndex]
                    polys = [[((x + px * gs) * s, (y + py * gs) * s) for px, py in poly]
                             for poly in contours(shape.ShapeRecords)]
                    fill_even_odd(img, polys, color)
                    x += g.GlyphAdvance
    return img


def difference(a, b, size=(100, 130)):
    """Mean and largest difference of two pictures brought down to a small grey picture (each
    pixel then averages a 10x10 pixel block of the page, so antialiasing hardly counts)."""
    a = a.convert("L").resize(size, Image.BOX)
    b = b.convert("L").resize(size, Image.BOX)
    d = ImageChops.difference(a, b)
    return ImageStat.Stat(d).mean[0], max(d.getdata())


class MovieDrawing(PublisherTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        status, _, body = cls.pub.get(cls.pub.publist_path())
        cls.issues = [p for p in ET.fromstring(body).iter("publication")]

    def first_movies(self, publication, count):
        url = publication.get("url")
        base = local_path(url).rsplit("/", 1)[0] + "/"
        plain = self.decrypt_with_openssl(self.fetch(local_path(url).replace(".zip", ".gzip", 1)))
        root = ET.fromstring(plain.decode().rstrip("".join(chr(c) for c in range(32))))
        movies = []
        for g in root.findall("PageGroup")[:count]:
            z = zipfile.ZipFile(io.BytesIO(b"".join(self.fetch(base + c.text) for c in g.findall("Chunk"))))
            movies += [z.read(n) for n in z.namelist() if n.endswith(".swf")]
        return base, movies

    def test_movies_draw_like_the_publishers_page_pictures(self):
        for p in [p for p in self.issues if p.get("id") in ("1001", "1006", "1007", "1008")]:
            with self.subTest(issue=p.get("id")):
                base, movies = self.first_movies(p, 2)
                # drawn three times larger than the picture, since the drawing does not antialias
                page1 = draw_movie(movies[0], 2400)
                reference = Image.open(io.BytesIO(self.fetch(base + "1@4x.png")))
                mean, worst = difference(page1, reference)
                self.assertLess(mean, 5, "mean difference of page 1")
                self.assertLess(worst, 80, "largest difference of page 1")
                # The measure tells a shifted page and another page apart.
                shifted = Image.new("RGB", page1.size, (255, 255, 255))
                shifted.paste(page1, (36, 0))
                self.assertGreater(difference(shifted, reference)[1], 80)
                self.assertGreater(difference(draw_movie(movies[1], 2400), reference)[1], 80)


if __name__ == "__main__":
    unittest.main()
