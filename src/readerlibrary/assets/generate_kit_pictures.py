#!/usr/bin/python3
"""Draws the pictures of the UI kit and writes them into one C++ source file.

Icons are glyphs of the Font Awesome icon font, drawn for every density they
serve (the medium picture at twice the size of the low one, the high at three
times, the extra-high at four times). Tinted icons are white on a transparent
ground; the others carry their own colours. The border pictures of the tab
bar are SVG texts that stretch to any tab. The two movies of the catalogue
are page movies written with the demo publisher's movie writer. The icon
font itself is compiled in too, for the spinner's glyph.

Usage: generate_kit_pictures.py OUTPUT.cpp FONT.ttf SWFWRITER_DIR [PNG_DIR]
"""

import io
import os
import sys

from PIL import Image, ImageDraw, ImageFont

WHITE = (255, 255, 255, 255)

# Endings of the pictures of a source and the scale each is drawn at.
FOUR = [("160", 1), ("320", 2), ("480", 3), ("640", 4)]
THREE_NUM = [("160", 1), ("320", 2), ("480", 3)]
LOW_MED_HIGH = [("Low", 1), ("Med", 2), ("High", 3)]
PLAIN_2_3 = [("", 1), ("2", 2), ("3", 3)]
LMH = [("l", 1), ("m", 2), ("h", 3)]

# stem, endings, glyph, box side at 160 dpi, colour (None: white for tinting)
GRAY = (0x87, 0x87, 0x87, 255)
ICONS = [
    ("back", FOUR, 0xF053, 24, None),
    ("close", FOUR, 0xF00D, 24, None),
    ("courses", FOUR, 0xF19D, 24, None),
    ("delete", FOUR, 0xF1F8, 24, None),
    ("downloads", FOUR, 0xF019, 24, None),
    ("externalLink", FOUR, 0xF08E, 24, None),
    ("forward", FOUR, 0xF054, 24, None),
    ("help", FOUR, 0xF059, 24, None),
    ("info", FOUR, 0xF05A, 24, None),
    ("like", FOUR, 0xF08A, 24, None),
    ("likeFilled", FOUR, 0xF004, 24, None),
    ("next", FOUR, 0xF105, 24, None),
    ("previous", FOUR, 0xF104, 24, None),
    ("settings", FOUR, 0xF013, 24, None),
    ("Search", FOUR, 0xF002, 24, None),
    ("likeBig", THREE_NUM, 0xF08A, 36, None),
    ("likeFilledBig", THREE_NUM, 0xF004, 36, None),
    ("deleteBig", THREE_NUM, 0xF1F8, 36, None),
    ("store", LOW_MED_HIGH, 0xF07A, 28, None),
    ("bookshelf", LOW_MED_HIGH, 0xF02D, 28, None),
    ("portal", LOW_MED_HIGH, 0xF0AC, 28, None),
    ("home", LOW_MED_HIGH, 0xF015, 28, None),
    ("audioPlayIcon", LOW_MED_HIGH, 0xF028, 48, "badge"),
    ("videoPlayIcon", LOW_MED_HIGH, 0xF04B, 48, "badge"),
    ("onDemandIcon", LOW_MED_HIGH, 0xF0ED, 48, "badge"),
    ("ausgaben", LOW_MED_HIGH, 0xF009, 28, None),
    ("epaper", LOW_MED_HIGH, 0xF1EA, 28, None),
    ("aktuell", LOW_MED_HIGH, 0xF0E7, 28, None),
    ("reload", PLAIN_2_3, 0xF021, 24, None),
    ("zahnrad", PLAIN_2_3, 0xF013, 24, GRAY),
    ("zeitung", PLAIN_2_3, 0xF1EA, 24, None),
    ("pin", PLAIN_2_3, 0xF08D, 36, (0xC0, 0x39, 0x2B, 255)),
    ("check", PLAIN_2_3, 0xF058, 24, (0x27, 0xAE, 0x60, 255)),
    ("refresh", PLAIN_2_3, 0xF021, 24, (0x22, 0x97, 0xF4, 255)),
    ("qvtrash", PLAIN_2_3, 0xF1F8, 36, GRAY),
    ("hilfe", PLAIN_2_3, 0xF059, 24, None),
    ("hilfeAlt", PLAIN_2_3, 0xF128, 22, None),
    ("double_page", PLAIN_2_3, 0xF0DB, 22, None),
    ("single_page", PLAIN_2_3, 0xF016, 22, None),
    ("downloads", PLAIN_2_3, 0xF0ED, 28, None),
    ("get_started", PLAIN_2_3, 0xF04B, 28, None),
    ("whats_new", PLAIN_2_3, 0xF005, 28, None),
    ("index1", LMH, 0xF03A, 24, None),
    ("index2", LMH, 0xF00B, 24, None),
    ("skipback", [("", 1)], 0xF048, 24, None),
    ("skipbackhigh", [("", 3)], 0xF048, 24, None),
    ("next", [("", 1)], 0xF054, 22, None),
    ("previous", [("", 1)], 0xF053, 22, None),
]


def glyph_picture(font_path, codepoint, side, colour):
    """One glyph centred in a square of `side` pixels, as large as fits 5/6 of it."""
    img = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    target = side * 5.0 / 6.0
    ch = chr(codepoint)
    probe = ImageFont.truetype(font_path, 100)
    l, t, r, b = probe.getbbox(ch)
    size = max(1, int(100 * target / max(r - l, b - t, 1)))
    font = ImageFont.truetype(font_path, size)
    l, t, r, b = font.getbbox(ch)
    x = (side - (r - l)) / 2.0 - l
    y = (side - (b - t)) / 2.0 - t
    draw = ImageDraw.Draw(img)
    if colour == "badge":
        # A markup badge: a dark disc with a white glyph, shown in its own colours.
        draw.ellipse((0, 0, side - 1, side - 1), fill=(0, 0, 0, 150))
        inner = glyph_picture(font_path, codepoint, max(1, int(side * 0.6)), WHITE)
        img.alpha_composite(inner, ((side - inner.width) // 2, (side - inner.height) // 2))
        return img
    draw.text((x, y), ch, font=font, fill=colour or WHITE)
    return img


def cover_placeholder(font_path):
    img = Image.new("RGBA", (150, 200), (0xB0, 0xB0, 0xB0, 255))
    inner = glyph_picture(font_path, 0xF1EA, 72, (0xE9, 0xE9, 0xE9, 255))
    img.alpha_composite(inner, ((150 - 72) // 2, (200 - 72) // 2))
    return img


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, format="PNG", optimize=True)
    return out.getvalue()


def tab_border_svg(up_fill, bar, separator):
    """A tab face stretched over the whole tab: fill, optional selection bar, optional left separator."""
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80 56" preserveAspectRatio="none">',
             '<rect x="0" y="0" width="80" height="56" fill="%s"/>' % up_fill]
    if bar:
        parts.append('<rect x="0" y="52" width="80" height="4" fill="%s"/>' % bar)
    if separator:
        parts.append('<rect x="0" y="8" width="1" height="40" fill="%s"/>' % separator)
    parts.append("</svg>")
    return "".join(parts).encode("utf-8")


def tab_borders():
    themes = {
        "": dict(up="#424242", down="#2E2E2E", bar="#BDBDBD", sep="#5A5A5A"),
        "_light": dict(up="#FBFBFB", down="#DCDCDC", bar="#616161", sep="#CFCFCF"),
    }
    out = {}
    for suffix, t in themes.items():
        for kind, sep in (("First", None), ("Middle", t["sep"])):
            base = "FolarioButtonBar%sButton_" % kind
            out[base + "up" + suffix] = tab_border_svg(t["up"], None, sep)
            out[base + "down" + suffix] = tab_border_svg(t["down"], None, sep)
            out[base + "selectedUp" + suffix] = tab_border_svg(t["up"], t["bar"], sep)
            out[base + "selectedDown" + suffix] = tab_border_svg(t["down"], t["bar"], sep)
    return out


def movies(swfwriter_dir, icon_font):
    sys.path.insert(0, swfwriter_dir)
    import swfwriter

    fa = swfwriter.FontSource(icon_font, "FontAwesome")
    offline = swfwriter.Movie(312, 400, background=0xFFFFFF)
    offline.rect(0, 0, 312, 400, 0xF2F2F2)
    offline.rect(56, 300, 200, 8, 0x878787)
    offline.text(fa, [(86, 250, chr(0xF0C2))], 160, 0x878787)  # a cloud
    offline.polygon([(60, 90), (72, 78), (252, 258), (240, 270)], 0xC0392B)
    logo = swfwriter.Movie(6480, 962, background=0xFFFFFF)
    # The writer's edges are at most about 3000 px long: the ground in four parts.
    for i in range(4):
        logo.rect(i * 1620, 0, 1620, 962, 0x1D1D1D)
    logo.rect(240, 200, 562, 562, 0xC0392B)
    # A folded newspaper: a white sheet with its lines of print.
    logo.polygon([(320, 280), (722, 280), (722, 682), (360, 682), (320, 642)], 0xFFFFFF)
    for row in range(4):
        logo.rect(380, 340 + row * 80, 280, 30, 0x1D1D1D)
    for i in range(5):
        logo.rect(1100 + i * 1000, 300, 800, 362, 0xE9E9E9)
    return {"kolwenOfflineScreen.swf": offline.to_bytes(), "kolwenLogo.swf": shapes_only_movie(swfwriter, logo)}


def shapes_only_movie(swfwriter, movie):
    """The bytes of a movie without text, which may be wider than the writer's text
    offsets allow (the logo is 6480 px wide)."""
    import struct
    import zlib

    tw = swfwriter.TWIPS
    tags = bytearray()
    tags += swfwriter.tag(swfwriter.FILE_ATTRIBUTES, struct.pack("<I", 0))
    tags += swfwriter.tag(swfwriter.SET_BACKGROUND_COLOR, swfwriter.rgb(movie.background))
    for d in movie._defs:
        tags += d
    for depth, cid in movie._places:
        tags += swfwriter.tag(swfwriter.PLACE_OBJECT2, struct.pack("<BHH", 0x06, depth, cid) + swfwriter.matrix())
    tags += swfwriter.tag(swfwriter.SHOW_FRAME, b"")
    tags += swfwriter.tag(swfwriter.END, b"")
    body = swfwriter.rect(0, movie.width * tw, 0, movie.height * tw)
    body += struct.pack("<HH", movie.frame_rate * 256, 1) + bytes(tags)
    return b"CWS" + bytes((movie.version,)) + struct.pack("<I", 8 + len(body)) + zlib.compress(body, 6)


def write_cpp(path, entries):
    lines = ['// Generated by generate_kit_pictures.py: the pictures of the UI kit.',
             '#include "readerlibrary/assets/KitPictures.h"', '#include <QHash>', '', 'namespace {']
    for i, (name, data) in enumerate(entries):
        body = ",".join(str(b) for b in data)
        lines.append("const unsigned char d%d[] = {%s};" % (i, body))
    lines.append("struct Entry { const char* name; const unsigned char* data; int size; };")
    lines.append("const Entry kEntries[] = {")
    for i, (name, data) in enumerate(entries):
        lines.append('    {"%s", d%d, %d},' % (name, i, len(data)))
    lines.append("};")
    lines.append("}  // namespace")
    lines.append("""
QByteArray KitPictures::data(const QString& name) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < int(sizeof(kEntries) / sizeof(kEntries[0])); ++i) h.insert(QString::fromLatin1(kEntries[i].name), i);
        return h;
    }();
    const auto it = index.constFind(name);
    if (it == index.constEnd()) return {};
    const Entry& e = kEntries[*it];
    return QByteArray::fromRawData(reinterpret_cast<const char*>(e.data), e.size);
}

QStringList KitPictures::names() {
    QStringList out;
    for (const Entry& e : kEntries) out.append(QString::fromLatin1(e.name));
    return out;
}
""")
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines))
    os.replace(tmp, path)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out_cpp, font, swf_dir = sys.argv[1:4]
    png_dir = sys.argv[4] if len(sys.argv) > 4 else None
    entries = []
    for stem, endings, glyph, side, colour in ICONS:
        for ending, scale in endings:
            img = glyph_picture(font, glyph, side * scale, colour)
            entries.append((stem + ending + ".png", png_bytes(img)))
    entries.append(("coverplaceholder.png", png_bytes(cover_placeholder(font))))
    for name, svg in sorted(tab_borders().items()):
        entries.append((name + ".svg", svg))
    for name, data in sorted(movies(swf_dir, font).items()):
        entries.append((name, data))
    # The icon font itself, for the glyph the spinner turns: the reader must
    # not rely on a font installed on the device.
    with open(font, "rb") as f:
        entries.append(("fontawesome-webfont.ttf", f.read()))
    if png_dir:
        os.makedirs(png_dir, exist_ok=True)
        for name, data in entries:
            with open(os.path.join(png_dir, name), "wb") as f:
                f.write(data)
    write_cpp(out_cpp, entries)


if __name__ == "__main__":
    main()
