"""A small writer for ".swf" page movies.

It writes the subset of the format that newspaper pages need: solid and
bitmap-filled vector shapes, embedded JPEG pictures (DefineBitsJPEG2), fonts
made of glyph outlines (DefineFont3, taken from a TrueType font on the
machine with fontTools) and static text (DefineText), placed on one frame.
The movie is zlib-compressed ("CWS") by default.

Units: the public methods take pixels; the file stores twips (1/20 pixel).
"""

import struct
import zlib

TWIPS = 20

# Tag codes
END = 0
SHOW_FRAME = 1
DEFINE_SHAPE = 2
PLACE_OBJECT2 = 26
SET_BACKGROUND_COLOR = 9
DEFINE_TEXT = 11
DEFINE_BITS_JPEG2 = 21
DEFINE_SHAPE3 = 32
DEFINE_FONT3 = 75
FILE_ATTRIBUTES = 69

# Language code of DefineFont3: 1 is Latin.
LANG_LATIN = 1


class BitWriter:
    """Writes bit fields most significant bit first, as the format packs them."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.nbits = 0

    def ub(self, nbits, value):
        if nbits == 0:
            return
        if value < 0 or value >= (1 << nbits):
            raise ValueError("value %d does not fit %d unsigned bits" % (value, nbits))
        self.acc = (self.acc << nbits) | value
        self.nbits += nbits
        while self.nbits >= 8:
            self.nbits -= 8
            self.out.append((self.acc >> self.nbits) & 0xFF)
        self.acc &= (1 << self.nbits) - 1

    def sb(self, nbits, value):
        if nbits == 0:
            return
        lo, hi = -(1 << (nbits - 1)), (1 << (nbits - 1)) - 1
        if value < lo or value > hi:
            raise ValueError("value %d does not fit %d signed bits" % (value, nbits))
        self.ub(nbits, value & ((1 << nbits) - 1))

    def align(self):
        if self.nbits:
            self.out.append((self.acc << (8 - self.nbits)) & 0xFF)
            self.acc = 0
            self.nbits = 0

    def bytes(self):
        self.align()
        return bytes(self.out)


def sbits(*values):
    """Bits needed to hold every value as a signed field (at least 1)."""
    n = 1
    for v in values:
        v = int(v)
        need = (v.bit_length() + 1) if v >= 0 else ((-v - 1).bit_length() + 1)
        n = max(n, need)
    return n


def ubits(*values):
    n = 0
    for v in values:
        n = max(n, int(v).bit_length())
    return n


def rect(xmin, xmax, ymin, ymax):
    """A RECT record; values in twips."""
    bw = BitWriter()
    n = sbits(xmin, xmax, ymin, ymax)
    bw.ub(5, n)
    for v in (xmin, xmax, ymin, ymax):
        bw.sb(n, v)
    return bw.bytes()


def fixed16(v):
    """16.16 fixed-point value as an integer."""
    return int(round(v * 65536))


def matrix(sx=1.0, sy=1.0, tx=0, ty=0, bw=None):
    """A MATRIX record (no rotation); translation in twips."""
    own = bw is None
    if own:
        bw = BitWriter()
    if sx != 1.0 or sy != 1.0:
        bw.ub(1, 1)
        a, d = fixed16(sx), fixed16(sy)
        n = sbits(a, d)
        bw.ub(5, n)
        bw.sb(n, a)
        bw.sb(n, d)
    else:
        bw.ub(1, 0)
    bw.ub(1, 0)  # no rotation
    n = sbits(tx, ty) if (tx or ty) else 0
    bw.ub(5, n)
    bw.sb(n, tx)
    bw.sb(n, ty)
    return bw.bytes() if own else None


def rgb(color):
    return bytes(((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF))


def rgba(color, alpha=255):
    return rgb(color) + bytes((alpha,))


def tag(code, payload):
    if len(payload) < 0x3F:
        return struct.pack("<H", (code << 6) | len(payload)) + payload
    return struct.pack("<HI", (code << 6) | 0x3F, len(payload)) + payload


class PathRecorder:
    """Collects a path as move/line/quadratic-curve commands in twips.

    Commands: ("M", x, y), ("L", x, y), ("Q", cx, cy, x, y).
    """

    def __init__(self):
        self.cmds = []

    def move(self, x, y):
        self.cmds.append(("M", int(round(x)), int(round(y))))

    def line(self, x, y):
        self.cmds.append(("L", int(round(x)), int(round(y))))

    def quad(self, cx, cy, x, y):
        self.cmds.append(("Q", int(round(cx)), int(round(cy)), int(round(x)), int(round(y))))


def _edge_records(bw, cmds, fill_bits, line_bits, fill0, fill1, line, first_style):
    """Writes the shape records of a path: style changes at every move, then edges."""
    cx = cy = 0
    styled = not first_style
    for cmd in cmds:
        if cmd[0] == "M":
            x, y = cmd[1], cmd[2]
            bw.ub(1, 0)  # style change record
            bw.ub(1, 0)  # new styles
            set_styles = not styled
            bw.ub(1, 1 if (set_styles and line_bits) else 0)
            bw.ub(1, 1 if (set_styles and fill_bits) else 0)  # fill style 1
            bw.ub(1, 1 if (set_styles and fill_bits) else 0)  # fill style 0
            bw.ub(1, 1)  # move to
            n = sbits(x, y)
            bw.ub(5, n)
            bw.sb(n, x)
            bw.sb(n, y)
            if set_styles and fill_bits:
                bw.ub(fill_bits, fill0)
                bw.ub(fill_bits, fill1)
            if set_styles and line_bits:
                bw.ub(line_bits, line)
            styled = True
            cx, cy = x, y
        elif cmd[0] == "L":
            dx, dy = cmd[1] - cx, cmd[2] - cy
            if dx == 0 and dy == 0:
                continue
            n = max(sbits(dx, dy), 2)
            bw.ub(1, 1)  # edge
            bw.ub(1, 1)  # straight
            bw.ub(4, n - 2)
            if dx != 0 and dy != 0:
                bw.ub(1, 1)  # general line
                bw.sb(n, dx)
                bw.sb(n, dy)
            else:
                bw.ub(1, 0)
                if dx == 0:
                    bw.ub(1, 1)  # vertical
                    bw.sb(n, dy)
                else:
                    bw.ub(1, 0)
                    bw.sb(n, dx)
            cx, cy = cmd[1], cmd[2]
        else:
            _, qx, qy, x, y = cmd
            cdx, cdy, adx, ady = qx - cx, qy - cy, x - qx, y - qy
            if cdx == 0 and cdy == 0 and adx == 0 and ady == 0:
                continue
            n = max(sbits(cdx, cdy, adx, ady), 2)
            bw.ub(1, 1)  # edge
            bw.ub(1, 0)  # curved
            bw.ub(4, n - 2)
            bw.sb(n, cdx)
            bw.sb(n, cdy)
            bw.sb(n, adx)
            bw.sb(n, ady)
            cx, cy = x, y
    # end of shape
    bw.ub(6, 0)


def glyph_shape(cmds):
    """A SHAPE record for one glyph: one fill style, no line style."""
    bw = BitWriter()
    bw.ub(4, 1)  # fill bits
    bw.ub(4, 0)  # line bits
    _edge_records(bw, cmds, 1, 0, 0, 1, 0, True)
    return bw.bytes()


class _GlyphPen:
    """fontTools pen that records TrueType outlines scaled into the 1024-em (x20) glyph space."""

    def __init__(self, scale):
        from fontTools.pens.basePen import BasePen

        recorder = PathRecorder()
        s = scale

        class Pen(BasePen):
            def _moveTo(self, p):
                recorder.move(p[0] * s, -p[1] * s)

            def _lineTo(self, p):
                recorder.line(p[0] * s, -p[1] * s)

            def _qCurveToOne(self, p1, p2):
                recorder.quad(p1[0] * s, -p1[1] * s, p2[0] * s, -p2[1] * s)

            def _curveToOne(self, p1, p2, p3):
                # Cubic segments (not used by TrueType fonts): approximate by one quadratic.
                x0, y0 = self._getCurrentPoint()
                cx = (3 * (p1[0] + p2[0]) - x0 - p3[0]) / 4.0
                cy = (3 * (p1[1] + p2[1]) - y0 - p3[1]) / 4.0
                recorder.quad(cx * s, -cy * s, p3[0] * s, -p3[1] * s)

            def _closePath(self):
                cur = recorder.cmds
                # close back to the last move
                for c in reversed(cur):
                    if c[0] == "M":
                        last = cur[-1]
                        end = (last[-2], last[-1])
                        if end != (c[1], c[2]):
                            recorder.cmds.append(("L", c[1], c[2]))
                        break

            _endPath = _closePath

        self.recorder = recorder
        self.pen_class = Pen


class FontSource:
    """Glyph outlines and advances of one TrueType font file, cached per character."""

    EM = 1024 * TWIPS  # DefineFont3 glyph space

    def __init__(self, path, name):
        import io

        from fontTools.ttLib import TTFont

        with open(path, "rb") as f:
            self.font = TTFont(io.BytesIO(f.read()), lazy=True)
        self.name = name
        self.glyph_set = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upem = self.font["head"].unitsPerEm
        self.hmtx = self.font["hmtx"]
        hhea = self.font["hhea"]
        self.ascent = hhea.ascent
        self.descent = -hhea.descent
        self.scale = self.EM / float(self.upem)
        self._shapes = {}
        self._advance = {}

    def has(self, ch):
        return ord(ch) in self.cmap

    def advance_units(self, ch):
        """Advance of a character in font units."""
        a = self._advance.get(ch)
        if a is None:
            gname = self.cmap.get(ord(ch)) or ".notdef"
            a = self.hmtx[gname][0]
            self._advance[ch] = a
        return a

    def text_width(self, text, size):
        """Width of a text in pixels at a font size in pixels."""
        return sum(self.advance_units(c) for c in text) * size / float(self.upem)

    def glyph(self, ch):
        """(shape bytes, advance in glyph space, bounds in glyph space) of a character."""
        g = self._shapes.get(ch)
        if g is None:
            gname = self.cmap.get(ord(ch)) or ".notdef"
            pen_holder = _GlyphPen(self.scale)
            pen = pen_holder.pen_class(self.glyph_set)
            self.glyph_set[gname].draw(pen)
            cmds = pen_holder.recorder.cmds
            xs = [c[-2] for c in cmds] + [c[1] for c in cmds if c[0] == "Q"]
            ys = [c[-1] for c in cmds] + [c[2] for c in cmds if c[0] == "Q"]
            bounds = (min(xs), max(xs), min(ys), max(ys)) if xs else (0, 0, 0, 0)
            advance = int(round(self.advance_units(ch) * self.scale))
            g = (glyph_shape(cmds), advance, bounds)
            self._shapes[ch] = g
        return g


class Movie:
    """One page movie: a frame of given pixel size, definitions and placements."""

    def __init__(self, width, height, background=0xFFFFFF, frame_rate=24, version=10):
        self.width = width
        self.height = height
        self.background = background
        self.frame_rate = frame_rate
        self.version = version
        self._next_id = 1
        self._defs = []
        self._places = []
        self._fonts = {}  # FontSource -> [font id, {char: index}, [chars]]
        self._texts = []  # pending text blocks, written after the fonts are complete

    def _new_id(self):
        cid = self._next_id
        self._next_id += 1
        return cid

    def _place(self, cid):
        depth = len(self._places) + 1
        self._places.append((depth, cid))

    # ---- shapes -------------------------------------------------------
    def rect(self, x, y, w, h, color, alpha=255, line=None):
        """A filled rectangle; line = (width px, color) draws its outline as well."""
        p = PathRecorder()
        X, Y, W, H = x * TWIPS, y * TWIPS, w * TWIPS, h * TWIPS
        p.move(X, Y)
        p.line(X + W, Y)
        p.line(X + W, Y + H)
        p.line(X, Y + H)
        p.line(X, Y)
        fill = b"\x00" + rgba(color, alpha) if color is not None else None
        self._shape(p.cmds, fill, line, (X, X + W, Y, Y + H))

    def polygon(self, points, color, alpha=255):
        p = PathRecorder()
        pts = [(px * TWIPS, py * TWIPS) for px, py in points]
        p.move(*pts[0])
        for pt in pts[1:] + pts[:1]:
            p.line(*pt)
        xs = [q[0] for q in pts]
        ys = [q[1] for q in pts]
        self._shape(p.cmds, b"\x00" + rgba(color, alpha), None,
                    (int(min(xs)), int(max(xs)), int(min(ys)), int(max(ys))))

    def hline(self, x, y, w, thickness, color):
        self.rect(x, y, w, thickness, color)

    def _shape(self, cmds, fill_style, line, bounds):
        cid = self._new_id()
        body = bytearray(struct.pack("<H", cid))
        pad = int(line[0] * TWIPS) if line else 0
        body += rect(int(bounds[0]) - pad, int(bounds[1]) + pad, int(bounds[2]) - pad, int(bounds[3]) + pad)
        if fill_style is not None:
            body += bytes((1,)) + fill_style
        else:
            body += bytes((0,))
        if line:
            body += bytes((1,)) + struct.pack("<H", int(line[0] * TWIPS)) + rgba(line[1])
        else:
            body += bytes((0,))
        bw = BitWriter()
        fill_bits = 1 if fill_style is not None else 0
        line_bits = 1 if line else 0
        bw.ub(4, fill_bits)
        bw.ub(4, line_bits)
        _edge_records(bw, cmds, fill_bits, line_bits, 0, 1, 1, True)
        body += bw.bytes()
        self._defs.append(tag(DEFINE_SHAPE3, bytes(body)))
        self._place(cid)

    # ---- pictures -----------------------------------------------------
    def jpeg(self, jpeg_bytes, pixel_w, pixel_h, x, y, w, h):
        """Embeds a JPEG and draws it into the rectangle (x, y, w, h) in pixels."""
        if not jpeg_bytes.startswith(b"\xFF\xD8"):
            raise ValueError("not a JPEG")
        bid = self._new_id()
        self._defs.append(tag(DEFINE_BITS_JPEG2, struct.pack("<H", bid) + jpeg_bytes))
        X, Y, W, H = int(x * TWIPS), int(y * TWIPS), int(w * TWIPS), int(h * TWIPS)
        # The bitmap matrix maps bitmap pixels to twips of the shape.
        bw = BitWriter()
        matrix(W / float(pixel_w), H / float(pixel_h), X, Y, bw)
        fill = b"\x41" + struct.pack("<H", bid) + bw.bytes()
        p = PathRecorder()
        p.move(X, Y)
        p.line(X + W, Y)
        p.line(X + W, Y + H)
        p.line(X, Y + H)
        p.line(X, Y)
        self._shape(p.cmds, fill, None, (X, X + W, Y, Y + H))

    # ---- text ---------------------------------------------------------
    def text(self, font, lines, size, color=0x000000):
        """Static text: lines = [(x px, baseline y px, text)], all in one font and size."""
        entry = self._fonts.get(font)
        if entry is None:
            entry = [self._new_id(), {}, []]
            self._fonts[font] = entry
        for _, _, s in lines:
            for ch in s:
                if ch not in entry[1] and ch != "\n":
                    entry[1][ch] = len(entry[2])
                    entry[2].append(ch)
        cid = self._new_id()
        self._texts.append((cid, font, lines, size, color))
        self._place(cid)

    def _font_tag(self, font, fid, chars):
        glyphs = [font.glyph(c) for c in chars]
        n = len(glyphs)
        wide = sum(len(g[0]) for g in glyphs) + 4 * (n + 1) > 0xFFFF
        osize = 4 if wide else 2
        offsets = []
        pos = osize * (n + 1)
        for g in glyphs:
            offsets.append(pos)
            pos += len(g[0])
        code_offset = pos
        flags = 0x80 | 0x04  # has layout, wide codes
        if wide:
            flags |= 0x08
        name = font.name.encode("ascii")
        body = bytearray(struct.pack("<HBBB", fid, flags, LANG_LATIN, len(name)) + name)
        body += struct.pack("<H", n)
        fmt = "<I" if wide else "<H"
        for o in offsets:
            body += struct.pack(fmt, o)
        body += struct.pack(fmt, code_offset)
        for g in glyphs:
            body += g[0]
        for c in chars:
            body += struct.pack("<H", ord(c))
        asc = int(round(font.ascent * font.scale))
        desc = int(round(font.descent * font.scale))
        body += struct.pack("<HHh", min(asc, 0xFFFF), min(desc, 0xFFFF), 0)
        for g in glyphs:
            body += struct.pack("<h", max(-32768, min(32767, g[1])))
        for g in glyphs:
            b = g[2]
            body += rect(b[0], b[1], b[2], b[3])
        body += struct.pack("<H", 0)  # no kerning
        return tag(DEFINE_FONT3, bytes(body))

    def _text_tag(self, cid, font, lines, size, color):
        fid, index, _ = self._fonts[font]
        height = int(round(size * TWIPS))
        records = []
        xmin = ymin = 1 << 30
        xmax = ymax = -(1 << 30)
        max_adv = 1
        for x, y, s in lines:
            s = s.replace("\n", "")
            if not s:
                continue
            X, Y = int(round(x * TWIPS)), int(round(y * TWIPS))
            advs = [int(round(font.advance_units(c) * height / float(font.upem))) for c in s]
            max_adv = max(max_adv, max(advs))
            records.append((X, Y, [index[c] for c in s], advs))
            w = sum(advs)
            xmin, xmax = min(xmin, X), max(xmax, X + w)
            ymin = min(ymin, Y - int(height * font.ascent / float(font.upem)))
            ymax = max(ymax, Y + int(height * font.descent / float(font.upem)))
        if not records:
            xmin = xmax = ymin = ymax = 0
        glyph_bits = max(1, ubits(len(index) - 1))
        adv_bits = sbits(max_adv)
        body = bytearray(struct.pack("<H", cid))
        body += rect(xmin, xmax, ymin, ymax)
        body += matrix()
        body += struct.pack("<BB", glyph_bits, adv_bits)
        first = True
        for X, Y, glyphs, advs in records:
            # a line may hold at most 255 glyphs per record
            start = 0
            while start < len(glyphs):
                part = glyphs[start:start + 255]
                part_adv = advs[start:start + 255]
                flags = 0x80 | 0x08 | 0x01 | 0x02  # has font, x offset, y offset
                if first:
                    flags |= 0x04  # colour
                body += bytes((flags,))
                body += struct.pack("<H", fid)
                if first:
                    body += rgb(color)
                    first = False
                body += struct.pack("<hh", max(-32768, min(32767, X)), max(-32768, min(32767, Y)))
                body += struct.pack("<H", height)
                body += bytes((len(part),))
                bw = BitWriter()
                for gi, ga in zip(part, part_adv):
                    bw.ub(glyph_bits, gi)
                    bw.sb(adv_bits, ga)
                body += bw.bytes()
                X += sum(part_adv)
                start += 255
        body += b"\x00"
        return tag(DEFINE_TEXT, bytes(body))

    # ---- output -------------------------------------------------------
    def to_bytes(self, compress=True):
        # Text positions use signed 16-bit twips: pages up to 1638 px wide/high.
        if self.width * TWIPS > 32767 or self.height * TWIPS > 32767:
            raise ValueError("page too large for text offsets")
        tags = bytearray()
        tags += tag(FILE_ATTRIBUTES, struct.pack("<I", 0))
        tags += tag(SET_BACKGROUND_COLOR, rgb(self.background))
        for font, (fid, _, chars) in self._fonts.items():
            tags += self._font_tag(font, fid, chars)
        for d in self._defs:
            tags += d
        for t in self._texts:
            tags += self._text_tag(*t)
        for depth, cid in self._places:
            # PlaceObject2 with character and identity matrix
            tags += tag(PLACE_OBJECT2, struct.pack("<BHH", 0x06, depth, cid) + matrix())
        tags += tag(SHOW_FRAME, b"")
        tags += tag(END, b"")
        body = rect(0, int(self.width * TWIPS), 0, int(self.height * TWIPS))
        body += struct.pack("<HH", int(self.frame_rate * 256), 1)
        body += bytes(tags)
        length = 8 + len(body)
        if compress:
            return b"CWS" + bytes((self.version,)) + struct.pack("<I", length) + zlib.compress(body, 6)
        return b"FWS" + bytes((self.version,)) + struct.pack("<I", length) + body
