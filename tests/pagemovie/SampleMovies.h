/*
 * Each page function fills a SwfBuilder: it defines shapes, fonts and bitmaps under ids, places
 * them at rising depths, shows one frame and returns the finished bytes. Coordinates are twips, 20
 * to a movie pixel. Text takes one of two routes from the same system fonts: SampleFont supplies
 * glyphs and advances for text records, while OutlinedTextWriter draws the outlines straight into
 * shapes, and both turn font paths into shape records with appendPath. Words and photos come from
 * fixed seeds, so with the same fonts installed a page has the same content on each run.
 */
#pragma once

// Named sample movies, one feature each, plus a newspaper-like page. Used
// by the reference comparison, the fuzz seed corpus and the benchmark.

#include "SwfBuilder.h"

#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <functional>
#include <map>

struct SampleMovie {
    QString name;
    QByteArray bytes;
    // False where the reference player's canvas backend is known to draw the
    // feature wrongly; such movies are not compared with it.
    bool comparableWithReference = true;
};

// Appends a QPainterPath (lines and cubic curves) as shape records scaled
// by `scale` and moved by (dx, dy); cubics become two quadratic curves.
inline void appendPath(SwfShapeWriter& s, const QPainterPath& path, double scale, double dx = 0,
                       double dy = 0) {
    // Each point is scaled and moved from its exact position and only then rounded to whole twips,
    // so rounding errors don't add up along a path.
    auto pt = [&](const QPointF& p) {
        return QPoint(int(std::lround(p.x() * scale + dx)), int(std::lround(p.y() * scale + dy)));
    };
    // The pen position stays in unscaled source coordinates; the curve branch needs it as the
    // exact start point of the cubic.
    QPointF cur;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            cur = e;
            const QPoint p = pt(cur);
            s.moveTo(p.x(), p.y());
        } else if (e.isLineTo()) {
            cur = e;
            const QPoint p = pt(cur);
            s.lineTo(p.x(), p.y());
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            // A cubic takes three path elements: this one holds the first control point, and the
            // next two hold the second control point and the end. The bounds test above keeps a
            // truncated path from being read past its end.
            const QPointF p0 = cur, p1 = e, p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
            // Split at the middle, approximate each half by a quadratic.
            const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
            // Repeated halving gives m, the point of the cubic at its middle. The left half then
            // has the control points a and ab, the right half bc and c.
            const QPointF ab = (a + b) / 2, bc = (b + c) / 2, m = (ab + bc) / 2;
            // A quadratic's control point is (3 * (both cubic controls) - start - end) / 4. For
            // the evenly spaced values 0, 8, 16, 24 the halves meet at m = 12, with q1 = (3 * 12 -
            // 0 - 12) / 4 = 6 and q2 = (3 * 36 - 12 - 24) / 4 = 18, so a straight line stays
            // straight.
            const QPointF q1 = (3 * (a + ab) - p0 - m) / 4;
            const QPointF q2 = (3 * (bc + c) - m - p3) / 4;
            const QPoint c1 = pt(q1), m1 = pt(m), c2 = pt(q2), e2 = pt(p3);
            s.curveTo(c1.x(), c1.y(), m1.x(), m1.y());
            // Both curves use the same rounded m1 as their joint, so no gap can open between the
            // halves.
            s.curveTo(c2.x(), c2.y(), e2.x(), e2.y());
            cur = p3;
            // Steps over the two data elements just used; the loop itself steps over the first.
            i += 2;
        }
    }
}

// A font of real outlines (DejaVu Sans from the system) for the printable
// ASCII range, as DefineFont3 glyphs. Needs a GUI application.
struct SampleFont {
    // glyphs, codes and advances run in parallel: one position describes one character in all
    // three, and index finds that position from the character. The space comes first, at 0.
    std::vector<QByteArray> glyphs;
    std::vector<quint16> codes;
    std::vector<int> advances;  // DefineFont3 units (20480 per em)
    std::map<char16_t, int> index;

    static SampleFont make(bool bold = false) {
        SampleFont f;
        const QString file = bold ? QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
                                  : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        QRawFont raw(file, 1024);
        const double scale = 20;  // 1024 px em to 20480 units
        for (char16_t c = 32; c < 127; ++c) {
            // An invalid font gives an empty list, which leads to the box below, so pages can
            // still be built on a system without these font files.
            const QList<quint32> ids =
                raw.isValid() ? raw.glyphIndexesForString(QString(QChar(c))) : QList<quint32>{};
            SwfShapeWriter g;
            // The width used without a font, in pixels of the 1024-pixel em; it becomes 12,000
            // units after scaling.
            double advance = 600;
            if (!ids.isEmpty()) {
                appendPath(g, raw.pathForGlyph(ids[0]), scale);
                advance = raw.advancesForGlyphIndexes(ids).value(0).x();
            } else if (c != ' ') {
                g.rect(100 * 20, -700 * 20, 500 * 20, 700 * 20);  // no system font: boxes
            }
            // The size is read before the glyph is appended, so it is the position the glyph is
            // about to get.
            f.index[c] = int(f.glyphs.size());
            f.glyphs.push_back(g.glyph());
            f.codes.push_back(c);
            f.advances.push_back(int(std::lround(advance * scale)));
        }
        return f;
    }

    // Glyph entries for a text at `height` twips.
    std::vector<SwfBuilder::GlyphEntry> entries(const QString& text, int height) const {
        std::vector<SwfBuilder::GlyphEntry> out;
        for (QChar ch : text) {
            const auto it = index.find(ch.unicode());
            // A character outside the printable ASCII range falls back to glyph 0, the space, so
            // it leaves a gap and not an error.
            const int g = it == index.end() ? 0 : it->second;
            // Units become twips of the wanted size: an advance of 12,000 at a height of 180 gives
            // 12000 * 180 / 20480 = 105.47, rounded to 105.
            out.push_back({g, int(std::lround(advances[size_t(g)] * double(height) / 20480))});
        }
        return out;
    }
    int width(const QString& text, int height) const {
        int w = 0;
        // Adds up the rounded advances of entries(), so the measured width is exactly what the
        // text record will move the pen by.
        for (const auto& e : entries(text, height)) w += e.advance;
        return w;
    }
};

// A picture for photos on sample pages: smooth colour fields and some detail.
inline QImage samplePhoto(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Positions run from 0 to 1 across the picture, so the colour waves stretch with its
            // size while the squares in the blue channel stay 8 pixels wide.
            const double u = double(x) / w, v = double(y) / h;
            const int r = int(128 + 100 * std::sin(6 * u + seed) * std::cos(3 * v));
            const int g = int(128 + 90 * std::sin(4 * v + seed * 0.7));
            const int b = int(128 + 80 * std::cos(5 * (u + v) + seed) + ((x / 8 + y / 8) % 2) * 20);
            img.setPixel(x, y, qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
        }
    return img;
}

// A newspaper-like page of widthPx x heightPx movie pixels: masthead,
// headlines, five columns of body text, two photos, rules and an advert box.
inline QByteArray newspaperPage(int widthPx = 810, int heightPx = 1080,
                                SwfBuilder::Compression compression = SwfBuilder::Compression::Zlib) {
    // The fonts are loaded on the first call and kept for later ones, so a GUI application has to
    // exist by then.
    static const SampleFont regular = SampleFont::make(false);
    static const SampleFont bold = SampleFont::make(true);
    SwfBuilder b(widthPx, heightPx);
    b.background(Qt::white);
    const int W = widthPx * 20, H = heightPx * 20;
    // Fonts, bitmaps, shapes and texts share one id space. The counter uses 1 to 12 on this page,
    // clear of the fonts at 50 and 51 and the bitmaps at 100 and 101.
    int nextId = 1, depth = 1;

    SwfShapeWriter paper(3);
    // The middle argument is the fill and the last one the line style; -1 leaves a style unset.
    paper.style(-1, paper.solid(QColor(252, 251, 247)), -1);
    paper.rect(0, 0, W, H);
    b.shape(nextId, paper);
    // The counter moves on only here, after the definition above has used the same id. A higher
    // depth is drawn later, so the paper has to be placed first.
    b.place(nextId++, depth++);

    b.font(50, regular.glyphs, regular.codes, regular.advances, true, "DejaVu Sans");
    b.font(51, bold.glyphs, bold.codes, bold.advances, true, "DejaVu Sans Bold");

    const int margin = 30 * 20;
    // fontId and font must belong together, 50 with regular and 51 with bold, because the entries
    // hold glyph positions within that very font.
    auto textLine = [&](int fontId, const SampleFont& font, const QString& text, int x, int y, int height,
                        const QColor& color) {
        return SwfBuilder::TextLine{fontId, color, x, y, height, font.entries(text, height)};
    };
    // Masthead and rules.
    {
        std::vector<SwfBuilder::TextLine> lines;
        lines.push_back(
            textLine(51, bold, QStringLiteral("THE KELBRIN COURIER"), margin, 70 * 20, 56 * 20, Qt::black));
        lines.push_back(textLine(50, regular,
                                 QStringLiteral("Saturday, 26 December - Morning edition - Price 2.50"),
                                 margin, 100 * 20, 13 * 20, QColor(60, 60, 60)));
        b.text(nextId, QRect(0, 0, W, 120 * 20), QTransform(), lines);
        b.place(nextId++, depth++);
        SwfShapeWriter rules(3);
        const int line = rules.line(40, Qt::black);
        const int thin = rules.line(20, QColor(80, 80, 80));
        rules.style(-1, -1, line);
        rules.moveTo(margin, 110 * 20);
        rules.lineTo(W - margin, 110 * 20);
        rules.style(-1, -1, thin);
        rules.moveTo(margin, 114 * 20);
        rules.lineTo(W - margin, 114 * 20);
        const int columns = 5;
        // On the default page this is (16200 - 1200) / 5 = 3000 twips, or 150 pixels.
        const int colWidth = (W - 2 * margin) / columns;
        for (int c = 1; c < columns; ++c) {
            // The rule stands 100 twips left of the next column. Body lines are cut to end 200
            // twips before that column, so the rule runs in the middle of the gap.
            rules.moveTo(margin + c * colWidth - 100, 180 * 20);
            rules.lineTo(margin + c * colWidth - 100, H - margin);
        }
        b.shape(nextId, rules);
        b.place(nextId++, depth++);
    }
    // Headline.
    {
        std::vector<SwfBuilder::TextLine> lines;
        lines.push_back(textLine(51, bold, QStringLiteral("Harbour bridge opens after six years of work"),
                                 margin, 150 * 20, 30 * 20, QColor(20, 20, 20)));
        b.text(nextId, QRect(0, 120 * 20, W, 60 * 20), QTransform(), lines);
        b.place(nextId++, depth++);
    }
    // Photos as clipped bitmap fills.
    const int photoW = 300, photoH = 200;
    for (int i = 0; i < 2; ++i) {
        const int bitmapId = 100 + i;
        b.defineBitsJpeg2(bitmapId, SwfBuilder::jpeg(samplePhoto(photoW, photoH, i + 1), 85));
        SwfShapeWriter photo(3);
        const int x = i == 0 ? margin : W / 2 + margin / 2;
        // The vertical positions of photos, headline and advert are fixed. Only the paper, the
        // column rules and the body text follow heightPx, so a much shorter page would lose its
        // lower items.
        const int y = i == 0 ? 190 * 20 : 620 * 20;
        // Twips per photo pixel, chosen so that a photo fills half the page less one and a half
        // margins: (8100 - 900) / 300 = 24 by default. The photo is then 7200 twips wide and 4800
        // high.
        const double k = double(W / 2 - margin * 3 / 2) / photoW;
        photo.style(-1, photo.bitmap(bitmapId, QTransform(k, 0, 0, k, x, y), false, true), -1);
        photo.rect(x, y, int(photoW * k), int(photoH * k));
        b.shape(nextId, photo);
        b.place(nextId++, depth++);
    }
    // Advert box with a gradient.
    {
        SwfShapeWriter ad(3);
        const int x = margin, y = 880 * 20, w = W / 2 - margin * 3 / 2, h = 150 * 20;
        // A gradient is defined on a square of 32768 units centred on zero. The matrix shrinks it
        // to the width of the box and moves its centre to the middle of the box.
        ad.style(-1,
                 ad.gradient(0x10, QTransform(w / 32768.0, 0, 0, w / 32768.0, x + w / 2, y + h / 2),
                             {{0, QColor(255, 220, 120)}, {255, QColor(240, 120, 40)}}),
                 ad.line(40, QColor(120, 60, 0)));
        ad.rect(x, y, w, h);
        b.shape(nextId, ad);
        b.place(nextId++, depth++);
    }
    // Body text: five columns, skipping the photo and advert areas.
    {
        const char* words[] = {"the",      "council", "said",   "on",    "Friday", "that",    "harbour",
                               "traffic",  "would",   "resume", "in",    "spring", "while",   "residents",
                               "welcomed", "new",     "bridge", "and",   "a",      "quieter", "road",
                               "through",  "old",     "town",   "after", "years",  "of",      "work"};
        const int columns = 5;
        const int colWidth = (W - 2 * margin) / columns;
        const int height = 9 * 20;
        const int lineStep = 12 * 20;
        unsigned seed = 7;
        for (int c = 0; c < columns; ++c) {
            std::vector<SwfBuilder::TextLine> lines;
            for (int y = 190 * 20; y < H - margin; y += lineStep) {
                const int x0 = margin + c * colWidth;
                // Rows whose top lies in the photo's band are left out. The factor 1.4 ends the
                // band at 3800 + 5600 = 9400 twips, while the photo itself ends at 8600 on the
                // default page.
                const bool underPhoto1 = c < 2 && y > 180 * 20 && y < 190 * 20 + photoH * 20 * 1.4;
                const bool underPhoto2 = c >= 3 && y > 610 * 20 && y < 620 * 20 + photoH * 20 * 1.4;
                const bool underAd = c < 2 && y > 870 * 20 && y < 1040 * 20;
                if (underPhoto1 || underPhoto2 || underAd) continue;
                QString text;
                // Words are added until the line is at least colWidth - 400 wide, so the last one
                // may run too far. The trailing space and then single letters are cut until the
                // line fits colWidth - 200, which can leave a word cut short.
                while (regular.width(text, height) < colWidth - 400) {
                    // Unsigned arithmetic wraps, which this generator relies on. The low bits of
                    // such a sequence repeat after a few steps, so the word is picked from the
                    // bits above the lowest eight.
                    seed = seed * 1103515245 + 12345;
                    text += QString::fromLatin1(words[(seed >> 8) % (sizeof words / sizeof *words)]) +
                            QLatin1Char(' ');
                }
                text.chop(1);
                while (!text.isEmpty() && regular.width(text, height) > colWidth - 200) text.chop(1);
                // y is the top of the row, and text is placed by its baseline, so the height is
                // added.
                lines.push_back(textLine(50, regular, text, x0, y + height, height, QColor(30, 30, 30)));
            }
            b.text(nextId, QRect(0, 0, W, H), QTransform(), lines);
            b.place(nextId++, depth++);
        }
    }
    b.showFrame();
    return b.build(compression);
}

// Pages as a drawing-to-movie driver writes them: every run of text is a
// shape whose one fill holds the glyph outlines as sub-paths (no fonts, no
// text tags), lines of a paragraph in shapes of a few words each.
class OutlinedTextWriter {
public:
    explicit OutlinedTextWriter(bool bold = false) {
        m_raw = QRawFont(bold ? QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
                              : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                         1024);
    }
    // Adds `text` at (x, y) (baseline, twips) `height` twips high to `s`;
    // returns the advance in twips.
    int add(SwfShapeWriter& s, const QString& text, int x, int y, int height) {
        // The outlines are taken at 1024 pixels per em, so this factor brings them to `height`
        // twips.
        const double scale = double(height) / 1024;
        // The pen position stays fractional between glyphs and only the returned advance is
        // rounded, so long runs don't drift.
        double at = x;
        for (QChar ch : text) {
            const Glyph& g = glyph(ch);
            // A space has no outline to append, but it still moves the pen.
            if (!g.path.isEmpty()) appendPath(s, g.path, scale, at, y);
            at += g.advance * scale;
        }
        return int(std::lround(at - x));
    }
    int width(const QString& text, int height) {
        double w = 0;
        for (QChar ch : text) w += glyph(ch).advance;
        return int(std::lround(w * height / 1024));
    }

private:
    struct Glyph {
        QPainterPath path;
        double advance = 600;
    };
    // Outlines are fetched on first use and then kept. A std::map doesn't move its nodes on
    // insertion, so the returned reference stays valid while further glyphs are added.
    const Glyph& glyph(QChar ch) {
        auto it = m_glyphs.find(ch.unicode());
        if (it != m_glyphs.end()) return it->second;
        Glyph g;
        const QList<quint32> ids =
            m_raw.isValid() ? m_raw.glyphIndexesForString(QString(ch)) : QList<quint32>{};
        if (!ids.isEmpty()) {
            g.path = m_raw.pathForGlyph(ids[0]);
            g.advance = m_raw.advancesForGlyphIndexes(ids).value(0).x();
        } else if (ch != QLatin1Char(' ')) {
            g.path.addRect(100, -700, 400, 700);  // no system font: boxes
        }
        return m_glyphs.emplace(ch.unicode(), g).first->second;
    }
    QRawFont m_raw;
    std::map<char16_t, Glyph> m_glyphs;
};

// Words for the body text of the sample pages, from a fixed sequence.
inline QString sampleWords(unsigned* seed, int count) {
    static const char* words[] = {"the",      "council", "said",   "on",    "Friday", "that",    "harbour",
                                  "traffic",  "would",   "resume", "in",    "spring", "while",   "residents",
                                  "welcomed", "new",     "bridge", "and",   "a",      "quieter", "road",
                                  "through",  "old",     "town",   "after", "years",  "of",      "work"};
    QString text;
    for (int i = 0; i < count; ++i) {
        *seed = *seed * 1103515245 + 12345;
        // Spaces go only between words; addOutlinedColumns adds the final one itself.
        if (i) text += QLatin1Char(' ');
        text += QString::fromLatin1(words[(*seed >> 8) % (sizeof words / sizeof *words)]);
    }
    return text;
}

// Columns of body text as outlined glyphs: each line of a column is split
// into shapes of `wordsPerShape` words. Returns the number of glyphs.
inline int addOutlinedColumns(SwfBuilder& b, int* nextId, int* depth, OutlinedTextWriter& font, int columns,
                              int x0, int y0, int width, int bottom, int height, int lineStep,
                              int wordsPerShape, unsigned seed) {
    const int gap = 16 * 20;
    // The gaps lie only between columns. The front page has 10460 twips for three columns, which
    // gives (10460 - 640) / 3 = 3273 each.
    const int colWidth = (width - (columns - 1) * gap) / columns;
    int glyphs = 0;
    for (int c = 0; c < columns; ++c) {
        const int left = x0 + c * (colWidth + gap);
        // y is the baseline here, so the first row starts one height below y0, and no baseline
        // reaches `bottom`.
        for (int y = y0 + height; y < bottom; y += lineStep) {
            int x = left;
            while (true) {
                const QString words = sampleWords(&seed, wordsPerShape) + QLatin1Char(' ');
                const int w = font.width(words, height);
                // The width is tested before a shape is made, so a group that doesn't fit uses up
                // no id or depth. Its words are dropped, but the seed has moved on, and the next
                // row starts with new ones. A group wider than the whole column leaves its row
                // empty.
                if (x + w > left + colWidth) break;
                SwfShapeWriter s(3);
                s.style(-1, s.solid(QColor(25, 25, 25)), -1);
                // The advance includes the trailing space, so the next shape starts one space
                // further on.
                x += font.add(s, words, x, y, height);
                glyphs += int(words.size()) - int(words.count(QLatin1Char(' ')));
                b.shape(*nextId, s);
                // The brackets matter: they raise the caller's counters, not the pointers, so
                // later shapes on the page carry on from there.
                b.place((*nextId)++, (*depth)++);
            }
        }
    }
    return glyphs;
}

// A front page of 595 x 842 movie pixels: masthead and headline, a photo
// and three columns of body text, all text as outlined glyphs.
inline QByteArray outlinedFrontPage() {
    SwfBuilder b(595, 842);
    b.background(Qt::white);
    const int W = 595 * 20, H = 842 * 20, margin = 36 * 20;
    int nextId = 1, depth = 1;
    OutlinedTextWriter regular(false), bold(true);
    {
        SwfShapeWriter s(3);
        s.style(-1, s.solid(Qt::black), -1);
        bold.add(s, QStringLiteral("THE KELBRIN COURIER"), margin, 80 * 20, 44 * 20);
        b.shape(nextId, s);
        b.place(nextId++, depth++);
        SwfShapeWriter rule(3);
        rule.style(-1, rule.solid(Qt::black), -1);
        // The rule is a filled rectangle 30 twips, or 1.5 pixels, high, so this page needs no line
        // styles.
        rule.rect(margin, 92 * 20, W - 2 * margin, 30);
        b.shape(nextId, rule);
        b.place(nextId++, depth++);
        SwfShapeWriter head(3);
        head.style(-1, head.solid(QColor(20, 20, 20)), -1);
        bold.add(head, QStringLiteral("Harbour bridge opens after six years"), margin, 130 * 20, 26 * 20);
        b.shape(nextId, head);
        b.place(nextId++, depth++);
    }
    const int photoW = 520, photoH = 300;
    // The id lies far above the counter, which rises with each shape of body text and must not
    // reach 900.
    b.defineBitsJpeg2(900, SwfBuilder::jpeg(samplePhoto(photoW, photoH, 3), 85));
    {
        SwfShapeWriter photo(3);
        const int x = margin, y = 150 * 20, w = W - 2 * margin;
        // The photo fills the width between the margins: 10460 / 520 is about 20.1 twips per
        // pixel, which makes it 6034 twips high. It ends at 9034, above the body text that starts
        // at 9400.
        const double k = double(w) / photoW;
        photo.style(-1, photo.bitmap(900, QTransform(k, 0, 0, k, x, y), false, true), -1);
        photo.rect(x, y, w, int(photoH * k));
        b.shape(nextId, photo);
        b.place(nextId++, depth++);
    }
    addOutlinedColumns(b, &nextId, &depth, regular, 3, margin, 470 * 20, W - 2 * margin, H - margin, 9 * 20,
                       11 * 20, 4, 11);
    b.showFrame();
    return b.build(SwfBuilder::Compression::Zlib);
}

// A page of small print (5.5 px glyphs, like listings) in about 710 shapes
// of about 14 glyphs each, some 9,800 glyph outlines in all.
inline QByteArray outlinedSmallPrintPage() {
    SwfBuilder b(595, 842);
    b.background(Qt::white);
    int nextId = 1, depth = 1;
    OutlinedTextWriter regular(false);
    // Six columns with a letter height of 110 twips and a row step of 140, in groups of three
    // words. Each column is (10700 - 1600) / 6 = 1516 twips wide and has 75 rows.
    addOutlinedColumns(b, &nextId, &depth, regular, 6, 30 * 20, 30 * 20, 535 * 20, 555 * 20, 110, 140, 3, 5);
    b.showFrame();
    return b.build(SwfBuilder::Compression::Zlib);
}

// One filled shape of about 72,000 short curved edges: nested wavy rings
// (a relief map, say) whose even-odd fill leaves every other ring empty.
inline QByteArray curvedRingsPage() {
    SwfBuilder b(595, 842);
    b.background(Qt::white);
    SwfShapeWriter s(3);
    s.style(-1, s.solid(QColor(40, 90, 140)), -1);
    const double cx = 297.5 * 20, cy = 421 * 20;
    const int rings = 48, segments = 1500;
    for (int r = 0; r < rings; ++r) {
        // Radii run from 20 to 278.5 pixels. With the largest wobble of 1.06 the outer ring
        // reaches about 295 pixels sideways and 399 up and down, just inside the half page of
        // 297.5 by 421, so more rings or wider steps would leave the page.
        const double radius = (20 + r * 5.5) * 20;
        auto at = [&](double a) {
            // The angle is multiplied by whole numbers, so the wobble ends a full turn where it
            // began and the ring can close. The terms with r shift the waves from ring to ring.
            const double wobble = 1 + 0.04 * std::sin(a * 17 + r) + 0.02 * std::sin(a * 53 + 2 * r);
            return QPointF(cx + radius * wobble * std::cos(a), cy + radius * wobble * std::sin(a) * 1.35);
        };
        const QPointF start = at(0);
        s.moveTo(int(std::lround(start.x())), int(std::lround(start.y())));
        for (int i = 0; i < segments; ++i) {
            const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
            // This control point makes the curve pass through the ring's own point halfway along
            // the segment. In one coordinate, with ends at 0 and a middle of 3, it is 3 * 2 - 0 =
            // 6, and the curve's middle is then 6 / 2 = 3.
            const QPointF c = at((a0 + a1) / 2) * 2 - (at(a0) + at(a1)) / 2;
            // The last segment ends on the rounded start point itself, since computing the angle
            // of a full turn could miss it by a rounding error and leave the ring open.
            const QPoint end = i + 1 == segments
                                   ? QPoint(int(std::lround(start.x())), int(std::lround(start.y())))
                                   : QPoint(int(std::lround(at(a1).x())), int(std::lround(at(a1).y())));
            s.curveTo(int(std::lround(c.x())), int(std::lround(c.y())), end.x(), end.y());
        }
    }
    b.shape(1, s);
    b.place(1, 1);
    b.showFrame();
    return b.build(SwfBuilder::Compression::Zlib);
}

// The one-feature movies (small, 120 x 90 pixels).
inline std::vector<SampleMovie> featureMovies() {
    std::vector<SampleMovie> out;
    const int w = 120, h = 90, W = w * 20, H = h * 20;
    // Builds one movie around the given content and appends it to the result. The content runs
    // before this returns, so the callers' lambdas may capture loop variables by reference.
    auto single = [&](const QString& name, const std::function<void(SwfBuilder&)>& content,
                      bool comparable = true,
                      SwfBuilder::Compression compression = SwfBuilder::Compression::None) {
        SwfBuilder b(w, h);
        b.background(QColor(255, 255, 255));
        content(b);
        b.showFrame();
        out.push_back({name, b.build(compression), comparable});
    };
    // One drawing serves three movies that differ only in the container: uncompressed, zlib and
    // LZMA, with the signatures FWS, CWS and ZWS.
    auto solidShape = [&](SwfBuilder& b) {
        SwfShapeWriter s(1);
        s.style(-1, s.solid(QColor(200, 40, 40)), -1);
        s.rect(300, 300, W - 600, H - 600);
        b.shape(1, s);
        b.place(1, 1);
    };
    single(QStringLiteral("solid-fws"), solidShape);
    single(QStringLiteral("solid-cws"), solidShape, true, SwfBuilder::Compression::Zlib);
    single(QStringLiteral("solid-zws"), solidShape, true, SwfBuilder::Compression::Lzma);

    // The gradient covers 0.6 of the width, 1440 of 2400 twips, around the centre. The rest of the
    // canvas lies outside it, which is where the spread modes differ.
    const QTransform gm(W * 0.6 / 32768, 0, 0, W * 0.6 / 32768, W / 2, H / 2);
    const std::vector<SwfShapeWriter::Stop> stops{
        {0, QColor(230, 30, 30)}, {128, QColor(250, 220, 40)}, {255, QColor(20, 40, 200)}};
    for (int type : {0x10, 0x12, 0x13}) {
        for (int spread : {0, 1, 2}) {
            const QString name = QStringLiteral("gradient-%1-spread%2")
                                     .arg(type == 0x10   ? "linear"
                                          : type == 0x12 ? "radial"
                                                         : "focal")
                                     .arg(spread);
            // The canvas backend cannot reflect or repeat a focal gradient.
            const bool comparable = !(type == 0x13 && spread != 0);
            single(
                name,
                [&](SwfBuilder& b) {
                    SwfShapeWriter s(4);
                    // Qt applies matrices from left to right. The round gradients are halved,
                    // which moves their centre from (1200, 900) to (600, 450), and the shift by
                    // (600, 450) brings it back.
                    s.style(-1,
                            s.gradient(type,
                                       type == 0x10 ? gm
                                                    : gm * QTransform::fromScale(0.5, 0.5) *
                                                          QTransform::fromTranslate(W / 4, H / 4),
                                       stops, spread, 0, 0.5),
                            -1);
                    s.rect(0, 0, W, H);
                    b.shape(1, s);
                    b.place(1, 1);
                },
                comparable);
        }
    }
    // The canvas backend interpolates in sRGB only.
    single(
        QStringLiteral("gradient-linear-rgb"),
        [&](SwfBuilder& b) {
            SwfShapeWriter s(4);
            // The 1 after the spread mode asks for interpolation in linear RGB; the gradients
            // above pass 0.
            s.style(-1, s.gradient(0x10, gm, {{0, Qt::red}, {255, Qt::green}}, 0, 1), -1);
            s.rect(0, 0, W, H);
            b.shape(1, s);
            b.place(1, 1);
        },
        false);

    QImage checker(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(30, 90, 200) : qRgb(240, 200, 60));
    for (int repeat = 0; repeat < 2; ++repeat)
        for (int smooth = 0; smooth < 2; ++smooth) {
            // The canvas backend fades a smoothed clipped fill at its edges
            // instead of extending the edge pixels.
            const QString name = QStringLiteral("bitmap-%1-%2")
                                     .arg(repeat ? "repeat" : "clipped", smooth ? "smooth" : "sharp");
            // Only the clipped and smoothed fill is left out of the comparison; the other three
            // take part.
            const bool comparable = repeat || !smooth;
            single(
                name,
                [&](SwfBuilder& b) {
                    b.losslessBitmap(9, checker, false);
                    SwfShapeWriter s(3);
                    // Each picture pixel becomes 300 twips, or 15 movie pixels, so the 4 x 4
                    // picture covers 1200 twips from (600, 300). The clipped rectangle below
                    // matches that area exactly, and the repeated fill tiles from the same origin.
                    s.style(-1, s.bitmap(9, QTransform(300, 0, 0, 300, 600, 300), repeat, smooth), -1);
                    if (repeat)
                        s.rect(0, 0, W, H);
                    else
                        s.rect(600, 300, 1200, 1200);
                    b.shape(1, s);
                    b.place(1, 1);
                },
                comparable);
        }
    single(QStringLiteral("curved-edge"), [&](SwfBuilder& b) {
        SwfShapeWriter s(2);
        s.style(-1, s.solid(QColor(20, 60, 160)), -1);
        s.moveTo(200, H - 200);
        // The control point lies far above the canvas, but the curve only reaches (1600 - 2 * 1400
        // + 1600) / 4 = 100 twips at its middle. The lower curve returns through 1250, which
        // leaves a crescent.
        s.curveTo(W / 2, -H + 400, W - 200, H - 200);
        s.curveTo(W / 2, H / 2, 200, H - 200);
        b.shape(1, s);
        b.place(1, 1);
    });
    single(QStringLiteral("lines"), [&](SwfBuilder& b) {
        SwfShapeWriter s(3);
        s.style(-1, -1, s.line(160, QColor(0, 100, 0)));
        s.moveTo(300, 300);
        s.lineTo(W - 300, 300);
        s.curveTo(W - 300, H - 300, W / 2, H - 300);
        // The line style changes within the shape, from 8 pixels wide to 2, and applies to the
        // edges that follow.
        s.style(-1, -1, s.line(40, QColor(150, 0, 150)));
        s.moveTo(300, H - 300);
        s.lineTo(W / 2, 600);
        b.shape(1, s);
        b.place(1, 1);
    });
    single(QStringLiteral("glyph-run"), [&](SwfBuilder& b) {
        static const SampleFont font = SampleFont::make(false);
        b.font(3, font.glyphs, font.codes, font.advances, true);
        // Both lines share font 3 but differ in colour and height. Their entries are computed for
        // the same height that the line states, or the spacing would not fit the glyphs.
        b.text(4, QRect(0, 0, W, H), QTransform(),
               {{3, QColor(10, 10, 80), 200, 800, 500, font.entries(QStringLiteral("Page 1"), 500)},
                {3, QColor(120, 10, 10), 200, 1500, 300, font.entries(QStringLiteral("glyph run"), 300)}});
        b.place(4, 1);
    });
    single(QStringLiteral("clip-mask"), [&](SwfBuilder& b) {
        SwfShapeWriter mask(1), red(1), blue(1);
        mask.style(-1, mask.solid(Qt::black), -1);
        mask.moveTo(200, H - 200);
        mask.lineTo(W / 2, 200);
        mask.lineTo(W - 200, H - 200);
        mask.lineTo(200, H - 200);
        red.style(-1, red.solid(QColor(220, 30, 30)), -1);
        red.rect(0, 0, W, H);
        blue.style(-1, blue.solid(QColor(30, 30, 220)), -1);
        blue.rect(0, 0, W / 3, H / 3);
        b.shape(1, mask);
        b.shape(2, red);
        b.shape(3, blue);
        // The last argument turns this triangle into a mask for the depths up to 2. The red area
        // is cut to the triangle, while the blue one at depth 3 is drawn whole.
        b.place(1, 1, QTransform(), 2);
        b.place(2, 2);
        b.place(3, 3);
    });
    single(QStringLiteral("color-transform"), [&](SwfBuilder& b) {
        SwfShapeWriter s(3);
        s.style(-1, s.solid(QColor(200, 100, 50)), -1);
        s.rect(0, 0, W / 2, H);
        b.shape(1, s);
        // Factors count in 1/256 and the offsets are added afterwards: 200 * 128 / 256 + 10 = 110,
        // 100 + 20 = 120 and 50 * 2 - 30 = 70. The second copy keeps its colour at half opacity
        // over the white background.
        b.placeColored(1, 1, QTransform(), {128, 256, 512, 256}, {10, 20, -30, 0});
        b.placeColored(1, 2, QTransform::fromTranslate(W / 2, 0), {256, 256, 256, 128}, {0, 0, 0, 0});
    });
    single(QStringLiteral("jpeg-bits"), [&](SwfBuilder& b) {
        QByteArray tables, image;
        // The JPEG is split into its tables and its image data, because DefineBits pictures take
        // their tables from the movie's shared JPEGTables tag.
        SwfBuilder::splitJpeg(SwfBuilder::jpeg(samplePhoto(60, 45, 3), 90), &tables, &image);
        b.jpegTables(tables);
        b.defineBits(7, image);
        SwfShapeWriter s(3);
        s.style(-1, s.bitmap(7, QTransform(40, 0, 0, 40, 0, 0), false, false), -1);
        s.rect(0, 0, W, H);
        b.shape(1, s);
        b.place(1, 1);
    });
    // The canvas backend takes premultiplied colours for straight ones.
    single(
        QStringLiteral("lossless2-alpha"),
        [&](SwfBuilder& b) {
            QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
            // The value is stored as it stands, already premultiplied: the straight red would be
            // about 199. Drawn over white it should give (227, 127, 127).
            img.fill(qRgba(100, 0, 0, 128));
            b.losslessBitmap(7, img, true);
            SwfShapeWriter s(3);
            s.style(-1, s.bitmap(7, QTransform(300, 0, 0, 225, 0, 0), false, false), -1);
            s.rect(0, 0, W, H);
            b.shape(1, s);
            b.place(1, 1);
        },
        false);
    single(QStringLiteral("sprite"), [&](SwfBuilder& b) {
        SwfShapeWriter s(1);
        s.style(-1, s.solid(QColor(40, 160, 90)), -1);
        s.rect(0, 0, 600, 600);
        b.shape(1, s);
        // The sprite has its own timeline and depths, but the shape it places is defined in the
        // outer movie, before the sprite.
        SwfBuilder inner;
        inner.place(1, 1);
        inner.place(1, 2, QTransform(0.7, 0.7, -0.7, 0.7, 1200, 0));
        inner.showFrame();
        b.sprite(2, inner, 1);
        b.place(2, 1, QTransform::fromTranslate(300, 300));
        // The second copy is scaled on top of the placements inside the sprite: the upright square
        // of 600 twips becomes 900 and starts at (1000, 500).
        b.place(2, 2, QTransform(1.5, 0, 0, 1.5, 1000, 500));
    });
    return out;
}
