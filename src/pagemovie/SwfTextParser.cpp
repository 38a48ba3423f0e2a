// Fonts (glyph outlines, codes and layout), static text placed glyph by
// glyph, and edit text laid out with its embedded outlines or left to a
// device font.

#include "pagemovie/SwfLimits.h"
#include "pagemovie/SwfParser.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Scales the glyph about its own origin and then moves that origin to (x, y), so x and y are not
// scaled. With scale 240 / 1024 and x = 100, a glyph point at 512 lands at 512 * 0.234375 + 100 =
// 220.
QPainterPath placedGlyph(const QPainterPath& glyph, double x, double y, double scale) {
    QTransform t(scale, 0, 0, scale, x, y);
    return t.map(glyph);
}

// Reduces the HTML of an edit text to its plain text.
QString plainFromHtml(const QString& html) {
    QString s = html;
    // Must run before the tags are stripped, since afterwards nothing would mark where a line
    // ended. Closing p and li tags break the line; their opening tags are just removed.
    static const QRegularExpression lineBreaks(QStringLiteral("<\\s*(br|/p|/li)\\s*/?>"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    s.replace(lineBreaks, QStringLiteral("\n"));
    s.remove(tags);
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]{1,6});"));
    QString out;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        // A reference that does not parse in its base, is zero or lies past the last Unicode code
        // point adds nothing, and as `last` moves on regardless, it vanishes from the text.
        if (ok && code > 0 && code < 0x110000)
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    // Named entities are resolved after the tags are gone, so an escaped "&lt;b&gt;" survives as
    // visible text. The ampersand comes last: "&amp;lt;" has to end as "&lt;", not as "<".
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QString(QChar(0xa0)));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // A closing paragraph tag leaves a newline behind the last line, which would count as an extra
    // empty line: "<p>a</p><p>b</p>" gives "a\nb\n" and becomes "a\nb". Just one is dropped.
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out;
}

QString deviceFamily(const QString& name) {
    if (name == QLatin1String("_sans") || name.isEmpty()) return QStringLiteral("DejaVu Sans");
    if (name == QLatin1String("_serif")) return QStringLiteral("DejaVu Serif");
    if (name == QLatin1String("_typewriter")) return QStringLiteral("DejaVu Sans Mono");
    return name;
}
}  // namespace

// The first definition of an id wins, whether it was a font or another character; a later one is
// ignored. The glyphs must be complete by now, because their bounds are computed here.
void SwfParser::registerFont(const std::shared_ptr<SwfFont>& font) {
    if (m_fonts.count(font->id) || m_movie->m_characters.count(font->id)) return;
    font->glyphBounds.reserve(font->glyphs.size());
    for (const QPainterPath& g : font->glyphs) font->glyphBounds.push_back(g.controlPointRect());
    m_fonts.emplace(font->id, font);
}

// This form stores no glyph count. The outlines follow the offset table directly, so the first
// offset is also the table's size in bytes: a first offset of 20 means 10 two-byte entries.
void SwfParser::defineFont1(SwfReader& r) {
    auto font = std::make_shared<SwfFont>();
    font->id = r.u16();
    const qsizetype tableStart = r.pos();
    const int first = r.u16();
    // The 2 accounts for the table's first entry, which has been read and no longer counts as
    // remaining.
    if (!r.ok() || first % 2 != 0 || first > r.remaining() + 2) return;
    const int count = first / 2;
    if (count == 0) {
        registerFont(font);
        return;
    }
    std::vector<qsizetype> offsets(static_cast<size_t>(count), 0);
    offsets[0] = first;
    for (int i = 1; i < count; ++i) offsets[size_t(i)] = r.u16();
    if (!r.ok()) return;
    const qsizetype tagEnd = r.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype start = tableStart + offsets[size_t(i)];
        const qsizetype end = i + 1 < count ? tableStart + offsets[size_t(i) + 1] : tagEnd;
        if (start < tableStart || end > tagEnd || end < start) {
            // An unusable range still adds an empty outline, because glyphs are addressed by index
            // and skipping one would shift all that follow against their codes.
            font->glyphs.emplace_back();
            continue;
        }
        SwfReader g(r);
        g.seek(start);
        SwfReader glyph = g.sub(end - start);
        font->glyphs.push_back(parseGlyph(glyph, m_shapeBudget));
    }
    registerFont(font);
}

// Completes a font that is already registered, changing it in place; an unknown id is ignored.
// Edit text finds glyphs by code while it is being parsed, so the codes must be here before a text
// that needs them.
void SwfParser::defineFontInfo(SwfReader& r, bool v2) {
    const quint16 id = r.u16();
    const QByteArray name = r.bytes(r.u8());
    const quint8 flags = r.u8();
    if (v2) r.u8();  // language
    if (!r.ok()) return;
    auto it = m_fonts.find(id);
    if (it == m_fonts.end()) return;
    SwfFont& font = *it->second;
    font.name = decodeText(name);
    // Flags: reserved(2) smallText shiftJIS ansi italic bold wideCodes.
    const bool wc = flags & 0x01;
    font.bold = flags & 0x02;
    font.italic = flags & 0x04;
    font.codes.clear();
    // Stores at most one code per glyph, which keeps every index returned by glyphFor valid for
    // `glyphs`. If the tag ends early, the remaining glyphs have no code and cannot be found by
    // character.
    for (size_t i = 0; i < font.glyphs.size() && r.ok() && !r.atEnd(); ++i)
        font.codes.push_back(wc ? r.u16() : r.u8());
}

void SwfParser::defineFont23(SwfReader& r, bool v3) {
    auto font = std::make_shared<SwfFont>();
    font->id = r.u16();
    const quint8 flags = r.u8();
    const bool hasLayout = flags & 0x80;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = flags & 0x04;
    // Italic and bold sit on other bits here than in defineFontInfo, so the two flag bytes cannot
    // share their masks.
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    r.u8();  // language
    font->name = decodeText(r.bytes(r.u8()));
    // A terminating zero inside the counted name would keep deviceFamily from matching names such
    // as "_sans".
    if (font->name.endsWith(QChar(0))) font->name.chop(1);
    const int count = r.u16();
    font->emSquare = v3 ? 20480 : 1024;
    font->hasLayout = hasLayout;
    if (!r.ok()) return;

    const qsizetype tableStart = r.pos();
    std::vector<qsizetype> offsets(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        offsets[size_t(i)] = wideOffsets ? qsizetype(r.u32()) : qsizetype(r.u16());
    // Used when a font without glyphs ends before its code table offset: the code table then
    // starts at the end of the tag. Any other font must have the offset.
    qsizetype codeTable = r.size() - tableStart;
    if (count > 0 || r.remaining() >= (wideOffsets ? 4 : 2))
        codeTable = wideOffsets ? qsizetype(r.u32()) : qsizetype(r.u16());
    if (!r.ok()) return;
    const qsizetype tagEnd = r.size();
    const qsizetype codeStart = std::min(tableStart + codeTable, tagEnd);
    font->glyphs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const qsizetype start = tableStart + offsets[size_t(i)];
        // Each outline ends where the next begins, and the last one ends at the code table.
        const qsizetype end = i + 1 < count ? tableStart + offsets[size_t(i) + 1] : codeStart;
        if (start > tagEnd || end > tagEnd || end < start) {
            font->glyphs.emplace_back();
            continue;
        }
        SwfReader g(r);
        g.seek(start);
        SwfReader glyph = g.sub(end - start);
        font->glyphs.push_back(parseGlyph(glyph, m_shapeBudget));
    }
    // The outlines were read through separate readers, so this one still stands behind the offset
    // table and has to be moved to the codes.
    r.seek(codeStart);
    for (int i = 0; i < count && r.ok(); ++i) font->codes.push_back(wideCodes ? r.u16() : r.u8());
    if (hasLayout && r.ok()) {
        font->ascent = r.u16();
        font->descent = r.u16();
        font->leading = r.s16();
        for (int i = 0; i < count && r.ok(); ++i) font->advances.push_back(r.s16());
        // Bounds and kerning follow; they do not change drawing.
        if (!r.ok()) {
            // Advances are kept completely or not at all. After a short read, layoutEmbeddedText
            // falls back to widths taken from the outlines and to its default ascent and descent.
            font->advances.clear();
            font->hasLayout = false;
            r = SwfReader();  // the font itself is usable
        }
    }
    registerFont(font);
}

// Reads style records until a zero flag byte. Font, colour, position and height live outside the
// loop because a record states only what changes; the pen also carries on from the previous
// record's last glyph unless a new x is given.
void SwfParser::defineText(SwfReader& r, bool v2) {
    auto text = std::make_shared<SwfText>();
    text->id = r.u16();
    r.rect();
    const QTransform matrix = r.matrix();
    const int glyphBits = r.u8();
    const int advanceBits = r.u8();
    if (!r.ok() || glyphBits > 32 || advanceBits > 32) {
        r.fail();
        return;
    }
    std::shared_ptr<const SwfFont> font;
    QColor color = Qt::black;
    double x = 0, y = 0, height = 0;
    bool budgetWarned = false;
    while (r.ok()) {
        const quint8 flags = r.u8();
        if (flags == 0 || !r.ok()) break;
        if (flags & 0x08) {
            auto it = m_fonts.find(r.u16());
            // With an unknown font the glyph entries are still read and still move the pen, so
            // later records stay in place, but nothing is drawn for them.
            font = it != m_fonts.end() ? it->second : nullptr;
        }
        if (flags & 0x04) color = v2 ? r.rgba() : r.rgb();
        if (flags & 0x01) x = r.s16();
        if (flags & 0x02) y = r.s16();
        // The height belongs to the font flag but is stored after the colour and offsets, hence
        // the second test of the same bit.
        if (flags & 0x08) height = r.u16();
        const int count = r.u8();
        SwfGlyphRun run;
        run.color = color;
        // Glyphs of a run share one path and may overlap; an odd-even fill would leave holes
        // there.
        run.path.setFillRule(Qt::WindingFill);
        run.font = font;
        run.matrix = matrix;
        // Twips per glyph unit: a height of 240 gives 0.234375 with an em of 1024, and a twentieth
        // of that with 20480.
        run.scale = font ? height / font->emSquare : 0;
        for (int i = 0; i < count && r.ok(); ++i) {
            const quint32 index = r.ub(glyphBits);
            const qint32 advance = r.sb(advanceBits);
            if (font && index < font->glyphs.size()) {
                const QPainterPath& glyph = font->glyphs[index];
                // The element count is a member, shared with the edit texts. A glyph that does not
                // fit is left out while the pen still advances, so a simpler glyph after it can be
                // drawn at its proper place.
                if (m_glyphElements + glyph.elementCount() <= SwfLimits::kMaxGlyphElements) {
                    m_glyphElements += glyph.elementCount();
                    run.glyphs.push_back({int(index), x, y});
                    run.path.addPath(placedGlyph(glyph, x, y, run.scale));
                } else if (!budgetWarned) {
                    budgetWarned = true;
                    warn(QStringLiteral("too many glyphs; some text is not drawn"));
                }
            }
            x += advance;
        }
        // Glyph entries are packed in bits, whereas the next record begins on a whole byte.
        r.align();
        if (!run.path.isEmpty()) {
            // Only the path and bounds go through the matrix. The origins in `glyphs` stay in run
            // space, so whoever draws from them has to apply `run.matrix`.
            run.path = matrix.map(run.path);
            run.path.setFillRule(Qt::WindingFill);
            run.bounds = run.path.controlPointRect();
            text->bounds = text->bounds.united(run.bounds);
            text->runs.push_back(std::move(run));
        }
    }
    addCharacter(text);
}

// The flags decide which fields are present, in a fixed order. Values with no use here, such as
// the maximum length, must still be read to reach the ones behind them. If reading fails, no
// character is added.
void SwfParser::defineEditText(SwfReader& r) {
    auto t = std::make_shared<SwfEditText>();
    t->id = r.u16();
    t->bounds = r.rect().toRectF();
    const quint8 f1 = r.u8();
    const quint8 f2 = r.u8();
    const bool hasText = f1 & 0x80;
    t->wordWrap = f1 & 0x40;
    t->multiline = f1 & 0x20;
    t->password = f1 & 0x10;
    const bool hasColor = f1 & 0x04;
    const bool hasMaxLength = f1 & 0x02;
    const bool hasFont = f1 & 0x01;
    const bool hasFontClass = f2 & 0x80;
    const bool hasLayout = f2 & 0x20;
    t->border = f2 & 0x08;
    const bool html = f2 & 0x02;
    const bool useOutlines = f2 & 0x01;
    quint16 fontId = 0;
    if (hasFont) fontId = r.u16();
    if (hasFontClass) r.string();
    if (hasFont || hasFontClass) t->height = r.u16();
    if (hasColor) t->color = r.rgba();
    if (hasMaxLength) r.u16();
    if (hasLayout) {
        t->align = r.u8();
        t->leftMargin = r.u16();
        t->rightMargin = r.u16();
        t->indent = r.u16();
        t->leading = r.s16();
    }
    r.string();  // variable name
    QString text;
    if (hasText) text = decodeText(r.string());
    if (!r.ok()) return;
    t->text = html ? plainFromHtml(text) : text;
    // The pair has to be replaced before the lone carriage return, otherwise "a\r\nb" would turn
    // into two line breaks.
    t->text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t->text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Masked after the HTML is reduced, so the stars count the text's characters and not its
    // markup.
    if (t->password) t->text = QString(t->text.size(), QLatin1Char('*'));

    std::shared_ptr<const SwfFont> font;
    if (hasFont) {
        auto it = m_fonts.find(fontId);
        if (it != m_fonts.end()) font = it->second;
    }
    if (font) {
        t->fontFamily = deviceFamily(font->name);
        t->bold = font->bold;
        t->italic = font->italic;
    } else {
        t->fontFamily = deviceFamily(QString());
    }
    // In all other cases `runs` stays empty and the device family chosen above applies.
    if (useOutlines && font && !font->glyphs.empty()) {
        t->useEmbedded = true;
        layoutEmbeddedText(*t, font);
    }
    addCharacter(t);
}

// Breaks the text into lines, then places each line as one run. Bounds, height, margins, alignment
// and text must be set before the call. The runs are in the text's own twips, so their matrix
// stays the identity.
void SwfParser::layoutEmbeddedText(SwfEditText& t, const std::shared_ptr<const SwfFont>& fontPtr) {
    const SwfFont& font = *fontPtr;
    constexpr double gutter = 2 * kTwipsPerPixel;
    const double scale = t.height / font.emSquare;
    // Without usable metrics the height is split 80 to 20: 240 twips give an ascent of 192 and a
    // descent of 48.
    const double ascent = font.hasLayout && font.ascent > 0 ? font.ascent * scale : t.height * 0.8;
    const double descent = font.hasLayout && font.descent > 0 ? font.descent * scale : t.height * 0.2;
    const double lineHeight = ascent + descent + t.leading;
    const double left = t.bounds.left() + gutter + t.leftMargin;
    const double width = std::max(0.0, t.bounds.width() - 2 * gutter - t.leftMargin - t.rightMargin);

    auto advanceOf = [&](int glyph) {
        // A character without a glyph leaves a gap of 0.3 of the height, 72 twips at 240, and
        // draws nothing.
        if (glyph < 0) return t.height * 0.3;
        if (font.hasLayout && size_t(glyph) < font.advances.size())
            return font.advances[size_t(glyph)] * scale;
        // Without a stored advance, the outline's right edge plus a twentieth of the em is used.
        // An empty outline thus still advances, by 12 twips at a height of 240.
        const QRectF b = font.glyphs[size_t(glyph)].controlPointRect();
        return (b.right() + font.emSquare * 0.05) * scale;
    };

    // Break into lines: hard breaks, then word wrap at spaces.
    std::vector<QString> lines;
    const QStringList paragraphs =
        t.multiline ? t.text.split(QLatin1Char('\n'))
                    : QStringList{QString(t.text).replace(QLatin1Char('\n'), QLatin1Char(' '))};
    for (const QString& para : paragraphs) {
        if (!t.wordWrap) {
            lines.push_back(para);
            continue;
        }
        QString line;
        double lineWidth = 0;
        const QStringList words = para.split(QLatin1Char(' '));
        for (qsizetype w = 0; w < words.size(); ++w) {
            // Each word after the first carries the space before it, so that space counts when
            // testing the fit.
            const QString word = (w > 0 ? QStringLiteral(" ") : QString()) + words[w];
            double wordWidth = 0;
            for (QChar c : word) wordWidth += advanceOf(font.glyphFor(c.unicode()));
            // With a width of 500, a line of 300 and a word of 250 including its space, 550 does
            // not fit and the word starts a new line without the space, measured afresh. A word
            // wider than the field is not split, and the test for an empty line avoids a blank
            // line before it.
            if (!line.isEmpty() && lineWidth + wordWidth > width) {
                lines.push_back(line);
                line = words[w];
                lineWidth = 0;
                for (QChar c : line) lineWidth += advanceOf(font.glyphFor(c.unicode()));
            } else {
                line += word;
                lineWidth += wordWidth;
            }
        }
        // Also pushes an empty line, so a blank paragraph keeps its height.
        lines.push_back(line);
    }

    double baseline = t.bounds.top() + gutter + ascent;
    for (size_t li = 0; li < lines.size(); ++li) {
        const QString& line = lines[li];
        double lineWidth = 0;
        for (QChar c : line) lineWidth += advanceOf(font.glyphFor(c.unicode()));
        // The indent applies to the first line of the whole text, and right or centred alignment
        // overrides it. With left 40, width 1000 and a line of 400, right starts at 640 and
        // centred at 340; other values start at the left.
        double x = left + (li == 0 ? t.indent : 0);
        if (t.align == 1)
            x = left + width - lineWidth;
        else if (t.align == 2)
            x = left + (width - lineWidth) / 2;
        SwfGlyphRun run;
        run.color = t.color;
        run.path.setFillRule(Qt::WindingFill);
        run.font = fontPtr;
        run.scale = scale;
        for (QChar c : line) {
            const int g = font.glyphFor(c.unicode());
            if (g >= 0) {
                const QPainterPath& glyph = font.glyphs[size_t(g)];
                // Once a glyph exceeds the shared budget the rest of this line is dropped, while
                // the glyphs already placed still form a run.
                if (m_glyphElements + glyph.elementCount() > SwfLimits::kMaxGlyphElements) break;
                m_glyphElements += glyph.elementCount();
                run.glyphs.push_back({g, x, baseline});
                run.path.addPath(placedGlyph(glyph, x, baseline, scale));
            }
            x += advanceOf(g);
        }
        if (!run.path.isEmpty()) {
            run.path.setFillRule(Qt::WindingFill);
            run.bounds = run.path.controlPointRect();
            t.runs.push_back(std::move(run));
        }
        baseline += lineHeight;
    }
}
