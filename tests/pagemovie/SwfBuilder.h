/*
 * Encodes SWF files in memory, from single bit fields up to a finished, optionally compressed
 * movie. SwfBitWriter packs the bits and bytes, SwfShapeWriter records styles and drawing steps
 * and encodes them only when its body or glyph is asked for, and SwfBuilder wraps each definition
 * or control in a tag. Tags reach the file in call order, so define a character before placing it
 * and end each frame's changes with showFrame(). build() then puts the movie header in front of
 * the collected tags. Field ranges are mostly the caller's duty: a value too wide for its field is
 * cut to the low bits.
 */
#pragma once

// Writes small page movies for tests, benchmarks and the fuzz corpus.
// Coordinates are twips unless a name says pixels.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QTransform>
#include <QVector>

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

// Bits gather in m_cur and move to `data` only when eight are complete, so call align() before
// reading `data` after a bit field. Byte-sized writes align first by themselves.
class SwfBitWriter {
public:
    QByteArray data;

    // Writes the lowest `bits` bits of v, most significant first. ub(3, 5) leaves 101 pending, and
    // align() then turns it into 0xa0. With bits == 0 nothing is written, which the zero-width
    // style and translation fields rely on.
    void ub(int bits, quint32 v) {
        for (int i = bits - 1; i >= 0; --i) {
            m_cur = quint8((m_cur << 1) | ((v >> i) & 1));
            if (++m_used == 8) flushByte();
        }
    }
    // Masks the two's complement form to the field width. The 32-bit case is separate because
    // shifting a 32-bit value by 32 is undefined.
    void sb(int bits, qint32 v) { ub(bits, quint32(v) & (bits >= 32 ? 0xffffffffu : ((1u << bits) - 1))); }
    // Pads the pending byte with zero bits on the right. On a byte boundary it does nothing, so
    // repeated calls add no bytes.
    void align() {
        if (m_used > 0) {
            m_cur = quint8(m_cur << (8 - m_used));
            flushByte();
        }
    }
    // Aligning first means a byte written after bit fields never straddles two bytes. It also
    // means that u8() in the middle of a bit record inserts padding.
    void u8(int v) {
        align();
        data.append(char(v & 0xff));
    }
    // Low byte first: 0x1234 becomes 34 12. Negative values come out as their 16-bit two's
    // complement.
    void u16(int v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v) {
        u16(int(v & 0xffff));
        u16(int(v >> 16));
    }
    void bytes(const QByteArray& b) {
        align();
        data.append(b);
    }
    // The zero byte is the terminator, so a zero inside s would end the string early for a reader.
    void string(const QByteArray& s) {
        bytes(s);
        u8(0);
    }
    void rgb(const QColor& c) {
        u8(c.red());
        u8(c.green());
        u8(c.blue());
    }
    void rgba(const QColor& c) {
        rgb(c);
        u8(c.alpha());
    }

    // Bits needed to hold every value as a signed field.
    static int signedBits(std::initializer_list<qint64> values) {
        // Finds the smallest n with -2^(n-1) <= v < 2^(n-1) for each value and keeps the largest.
        // 0 needs 1 bit, 1 needs 2, and 2000 needs 12 because 2^11 = 2048 is the first power above
        // it.
        int bits = 1;
        for (qint64 v : values) {
            int n = 1;
            while (v < -(qint64(1) << (n - 1)) || v >= (qint64(1) << (n - 1))) ++n;
            bits = std::max(bits, n);
        }
        return bits;
    }
    // 0 needs 0 bits, 3 needs 2 and 4 needs 3. The n < 32 test comes first so that the shift never
    // reaches 32.
    static int unsignedBits(quint32 v) {
        int n = 0;
        while (n < 32 && (v >> n)) ++n;
        return n;
    }

    // Takes both x values before both y values, in the order they are stored. One width serves all
    // four: rect(0, 2000, 0, 1000) uses 5 + 4 * 12 = 53 bits, padded to 7 bytes.
    void rect(qint32 xMin, qint32 xMax, qint32 yMin, qint32 yMax) {
        align();
        const int bits = signedBits({xMin, xMax, yMin, yMax});
        ub(5, quint32(bits));
        sb(bits, xMin);
        sb(bits, xMax);
        sb(bits, yMin);
        sb(bits, yMax);
        align();
    }

    // Scale and rotation are left out when they have no effect, while the translation width is
    // always present. An identity matrix is therefore two 0 flags and a 5-bit 0, padded to one
    // zero byte.
    void matrix(const QTransform& m) {
        align();
        // 16.16 fixed point: 1.5 becomes 98304. Translation below is rounded to whole units
        // instead.
        auto fixed = [](double v) { return qint32(std::lround(v * 65536)); };
        const bool hasScale = m.m11() != 1 || m.m22() != 1;
        ub(1, hasScale);
        if (hasScale) {
            const int bits = signedBits({fixed(m.m11()), fixed(m.m22())});
            ub(5, quint32(bits));
            sb(bits, fixed(m.m11()));
            sb(bits, fixed(m.m22()));
        }
        const bool hasRotate = m.m12() != 0 || m.m21() != 0;
        ub(1, hasRotate);
        if (hasRotate) {
            const int bits = signedBits({fixed(m.m12()), fixed(m.m21())});
            ub(5, quint32(bits));
            sb(bits, fixed(m.m12()));  // RotateSkew0
            sb(bits, fixed(m.m21()));  // RotateSkew1
        }
        const qint32 tx = qint32(std::lround(m.dx())), ty = qint32(std::lround(m.dy()));
        // signedBits() returns at least 1, so zero translation is handled here. With width 0 the
        // two sb() calls write nothing.
        const int bits = (tx == 0 && ty == 0) ? 0 : signedBits({tx, ty});
        ub(5, quint32(bits));
        sb(bits, tx);
        sb(bits, ty);
        align();
    }

    // Multipliers in 1/256, additions in 0..255 units.
    void colorTransform(const int mult[4], const int add[4], bool withAlpha) {
        align();
        const int n = withAlpha ? 4 : 3;
        bool hasMult = false, hasAdd = false;
        for (int i = 0; i < n; ++i) {
            hasMult |= mult[i] != 256;
            hasAdd |= add[i] != 0;
        }
        int bits = 1;
        // One width covers both sets, even if one of them is then omitted. A multiplier of 256
        // needs 10 bits and an addition of 255 needs 9, so both use 10. The width itself goes into
        // 4 bits and must stay at 15 or less.
        for (int i = 0; i < n; ++i) bits = std::max({bits, signedBits({mult[i]}), signedBits({add[i]})});
        // The add flag precedes the multiply flag, yet the multipliers precede the additions
        // below. Both orders belong to the format.
        ub(1, hasAdd);
        ub(1, hasMult);
        ub(4, quint32(bits));
        if (hasMult)
            for (int i = 0; i < n; ++i) sb(bits, mult[i]);
        if (hasAdd)
            for (int i = 0; i < n; ++i) sb(bits, add[i]);
        align();
    }

private:
    void flushByte() {
        data.append(char(m_cur));
        m_cur = 0;
        m_used = 0;
    }
    quint8 m_cur = 0;
    // Number of bits waiting in m_cur, 0 to 7 between calls.
    int m_used = 0;
};

// Fill and line styles and shape records of one DefineShape tag.
class SwfShapeWriter {
public:
    // The version decides whether colours carry alpha, how long style lists are counted, which
    // line style form is used and which tag code SwfBuilder::shape() picks. It is fixed at
    // construction because styles are encoded as soon as they are added.
    explicit SwfShapeWriter(int version = 3) : m_version(version) {}

    struct Stop {
        // Position along the gradient, written as one byte: 0 to 255.
        int ratio;
        QColor color;
    };

    // Returns the number to pass to style(). Numbers start at 1 within the current layer, since 0
    // selects no fill.
    int solid(const QColor& c) {
        SwfBitWriter w;
        w.u8(0x00);
        color(w, c);
        return addFill(w.data);
    }
    // type 0x10 linear, 0x12 radial, 0x13 focal.
    int gradient(int type, const QTransform& m, const std::vector<Stop>& stops, int spread = 0,
                 int interp = 0, double focal = 0) {
        SwfBitWriter w;
        w.u8(type);
        w.matrix(m);
        // Spread, interpolation and stop count share one byte, which leaves 4 bits for the count,
        // so at most 15 stops. Spread 1, interpolation 1 and 2 stops give 0x52.
        w.u8((spread << 6) | (interp << 4) | int(stops.size()));
        for (const Stop& s : stops) {
            w.u8(s.ratio);
            color(w, s.color);
        }
        // Signed 8.8 fixed point: 0.5 is 128 and -0.5 is 0xff80. Only the focal type has this
        // field.
        if (type == 0x13) w.u16(int(std::lround(focal * 256)) & 0xffff);
        return addFill(w.data);
    }
    int bitmap(int bitmapId, const QTransform& m, bool repeat, bool smooth) {
        SwfBitWriter w;
        // Bit 0 set means clipped and bit 1 set means unsmoothed, so both arguments are inverted:
        // 0x40 repeats with smoothing, 0x43 is clipped without it.
        w.u8(0x40 | (repeat ? 0 : 1) | (smooth ? 0 : 2));
        w.u16(bitmapId);
        w.matrix(m);
        return addFill(w.data);
    }
    int line(int width, const QColor& c) {
        SwfBitWriter w;
        w.u16(width);
        if (m_version >= 4) {
            // LINESTYLE2 with round caps and joins and a solid colour.
            w.ub(2, 0);
            w.ub(2, 0);
            w.ub(4, 0);
            w.ub(5, 0);
            w.ub(1, 0);
            w.ub(2, 0);
            w.rgba(c);
        } else {
            color(w, c);
        }
        return addLine(w.data);
    }
    // LINESTYLE2 (DefineShape4): cap 0 round 1 none 2 square; join 0 round 1 bevel 2 miter. The end
    // cap is the start cap unless `endCap` names another.
    int line2(int width, const QColor& c, int cap, int join, bool noHScale = false, bool noVScale = false,
              double miter = 3, int endCap = -1) {
        // The bit fields up to the end cap add up to exactly 16 bits, so the byte writes after
        // them insert no padding. Unlike line(), this writes the LINESTYLE2 form whatever the
        // version is, so use it only with version 4.
        SwfBitWriter w;
        w.u16(width);
        w.ub(2, quint32(cap));
        w.ub(2, quint32(join));
        // Zero announces a plain colour rather than a fill style, which is why the record ends
        // with rgba().
        w.ub(1, 0);
        w.ub(1, noHScale);
        w.ub(1, noVScale);
        w.ub(1, 0);
        w.ub(5, 0);
        w.ub(1, 0);
        w.ub(2, quint32(endCap >= 0 ? endCap : cap));
        // The limit is present only for miter joins and comes before the colour. It is 8.8 fixed
        // point, so 3 becomes 768.
        if (join == 2) w.u16(int(std::lround(miter * 256)));
        w.rgba(c);
        return addLine(w.data);
    }

    // Takes effect only in version 4, the one whose body has a flags byte for it.
    void setWinding(bool winding) { m_winding = winding; }

    // Style change: -1 leaves a style unchanged.
    void style(int fill0, int fill1, int line) { m_ops.push_back({Op::Style, fill0, fill1, line, 0, 0}); }
    // All drawing calls take absolute points. The differences the edge records need are worked out
    // during encoding.
    void moveTo(int x, int y) { m_ops.push_back({Op::Move, x, y, 0, 0, 0}); }
    void lineTo(int x, int y) { m_ops.push_back({Op::Line, x, y, 0, 0, 0}); }
    void curveTo(int cx, int cy, int x, int y) { m_ops.push_back({Op::Curve, cx, cy, x, y, 0}); }
    // Runs clockwise on screen with y pointing down, so the inside lies to the right of each edge
    // and is painted by fill 1. The last lineTo() closes the outline and leaves the pen at (x, y).
    void rect(int x, int y, int w, int h) {
        moveTo(x, y);
        lineTo(x + w, y);
        lineTo(x + w, y + h);
        lineTo(x, y + h);
        lineTo(x, y);
    }
    // Starts a new style layer: the styles added after this call belong to it.
    void newStyles() {
        // The index is taken before the layer is appended, so it names the new one: the first call
        // stores 1, as layer 0 exists from the start.
        m_ops.push_back({Op::NewStyles, int(m_layers.size()), 0, 0, 0, 0});
        m_layers.push_back({});
    }

    // The body of DefineShape (version 1..4) with this id.
    QByteArray body(int id) const {
        SwfBitWriter w;
        w.u16(id);
        // This small box remains only if nothing was drawn, as bounds() leaves its outputs alone
        // then.
        qint64 x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        bounds(&x0, &y0, &x1, &y1);
        w.rect(qint32(x0), qint32(x1), qint32(y0), qint32(y1));
        if (m_version >= 4) {
            // Version 4 carries a second rectangle for the edges. It equals the first because
            // bounds() looks at points and not at line widths.
            w.rect(qint32(x0), qint32(x1), qint32(y0), qint32(y1));
            w.u8(m_winding ? 0x04 : 0);
        }
        writeStyles(w, 0);
        // Index fields are just wide enough for the largest style number: 3 fills need 2 bits, 4
        // need 3, and an empty list gives 0, so its index takes no space.
        int fillBits = SwfBitWriter::unsignedBits(quint32(m_layers[0].fills.size()));
        int lineBits = SwfBitWriter::unsignedBits(quint32(m_layers[0].lines.size()));
        w.ub(4, quint32(fillBits));
        w.ub(4, quint32(lineBits));
        qint64 px = 0, py = 0;
        for (const Op& op : m_ops) {
            switch (op.kind) {
                case Op::Style: {
                    w.ub(1, 0);
                    w.ub(1, 0);  // new styles
                    // Flags run line, fill 1, fill 0, while the values below run fill 0, fill 1,
                    // line. A value of 0 still sets its flag, because it deselects a style, unlike
                    // -1.
                    w.ub(1, op.c >= 0);
                    w.ub(1, op.b >= 0);
                    w.ub(1, op.a >= 0);
                    w.ub(1, 0);  // move
                    if (op.a >= 0) w.ub(fillBits, quint32(op.a));
                    if (op.b >= 0) w.ub(fillBits, quint32(op.b));
                    if (op.c >= 0) w.ub(lineBits, quint32(op.c));
                    break;
                }
                case Op::Move: {
                    w.ub(1, 0);
                    w.ub(5, 0x01);
                    // Moves store the absolute point. Edges store differences, hence px and py
                    // follow the pen after each record.
                    const int bits = SwfBitWriter::signedBits({op.a, op.b});
                    w.ub(5, quint32(bits));
                    w.sb(bits, op.a);
                    w.sb(bits, op.b);
                    px = op.a;
                    py = op.b;
                    break;
                }
                case Op::Line: {
                    const qint64 dx = op.a - px, dy = op.b - py;
                    // The width is stored minus 2 in 4 bits, so it must be at least 2 and at most
                    // 17, which limits one edge to -65536..65535 on each axis. A step of (2000, 0)
                    // needs 12 bits and stores 10.
                    const int bits = std::max(2, SwfBitWriter::signedBits({dx, dy}));
                    w.ub(1, 1);
                    w.ub(1, 1);
                    w.ub(4, quint32(bits - 2));
                    // The general form writes both differences even when one is 0, so horizontal
                    // and vertical lines need no case of their own.
                    w.ub(1, 1);  // general line
                    w.sb(bits, qint32(dx));
                    w.sb(bits, qint32(dy));
                    px = op.a;
                    py = op.b;
                    break;
                }
                case Op::Curve: {
                    // The control point is relative to the pen and the end point is relative to
                    // the control point. From (0, 0), curveTo(100, 0, 100, 100) stores 100, 0, 0,
                    // 100 in 8 bits each.
                    const qint64 cdx = op.a - px, cdy = op.b - py, adx = op.c - op.a, ady = op.d - op.b;
                    const int bits = std::max(2, SwfBitWriter::signedBits({cdx, cdy, adx, ady}));
                    w.ub(1, 1);
                    w.ub(1, 0);
                    w.ub(4, quint32(bits - 2));
                    w.sb(bits, qint32(cdx));
                    w.sb(bits, qint32(cdy));
                    w.sb(bits, qint32(adx));
                    w.sb(bits, qint32(ady));
                    px = op.c;
                    py = op.d;
                    break;
                }
                case Op::NewStyles: {
                    w.ub(1, 0);
                    w.ub(5, 0x10);
                    writeStyles(w, op.a);
                    // Later style records index the new lists, so their widths must change
                    // together with the two 4-bit fields written next. Without this, a reader
                    // would lose its place in the bit stream.
                    fillBits = SwfBitWriter::unsignedBits(quint32(m_layers[size_t(op.a)].fills.size()));
                    lineBits = SwfBitWriter::unsignedBits(quint32(m_layers[size_t(op.a)].lines.size()));
                    w.ub(4, quint32(fillBits));
                    w.ub(4, quint32(lineBits));
                    break;
                }
            }
        }
        w.ub(1, 0);
        w.ub(5, 0);  // end of shape
        w.align();
        return w.data;
    }

    // Shape records alone, as a glyph of DefineFont (fill 1 on the right).
    QByteArray glyph() const {
        SwfBitWriter w;
        // One bit for fill indices and none for lines, since a glyph has a single implied fill and
        // no style lists. Style and new-layer steps are skipped below.
        w.ub(4, 1);
        w.ub(4, 0);
        qint64 px = 0, py = 0;
        for (const Op& op : m_ops) {
            if (op.kind == Op::Move) {
                w.ub(1, 0);
                // Move plus a fill 1 change. The 1 bit after the coordinates selects that fill,
                // and repeating it in each move keeps every contour filled.
                w.ub(5, 0x01 | 0x04);
                const int bits = SwfBitWriter::signedBits({op.a, op.b});
                w.ub(5, quint32(bits));
                w.sb(bits, op.a);
                w.sb(bits, op.b);
                w.ub(1, 1);
                px = op.a;
                py = op.b;
            } else if (op.kind == Op::Line) {
                const qint64 dx = op.a - px, dy = op.b - py;
                const int bits = std::max(2, SwfBitWriter::signedBits({dx, dy}));
                w.ub(1, 1);
                w.ub(1, 1);
                w.ub(4, quint32(bits - 2));
                w.ub(1, 1);
                w.sb(bits, qint32(dx));
                w.sb(bits, qint32(dy));
                px = op.a;
                py = op.b;
            } else if (op.kind == Op::Curve) {
                const qint64 cdx = op.a - px, cdy = op.b - py, adx = op.c - op.a, ady = op.d - op.b;
                const int bits = std::max(2, SwfBitWriter::signedBits({cdx, cdy, adx, ady}));
                w.ub(1, 1);
                w.ub(1, 0);
                w.ub(4, quint32(bits - 2));
                w.sb(bits, qint32(cdx));
                w.sb(bits, qint32(cdy));
                w.sb(bits, qint32(adx));
                w.sb(bits, qint32(ady));
                px = op.c;
                py = op.d;
            }
        }
        w.ub(1, 0);
        w.ub(5, 0);
        w.align();
        return w.data;
    }

    int version() const { return m_version; }

private:
    // One recorded step. Style holds fill 0, fill 1 and line in a, b, c; Move and Line hold a
    // point in a, b; Curve holds the control point in a, b and the end in c, d; NewStyles holds a
    // layer index in a.
    struct Op {
        enum Kind { Style, Move, Line, Curve, NewStyles } kind;
        int a, b, c, d, e;
    };
    struct Layer {
        std::vector<QByteArray> fills, lines;
    };

    void color(SwfBitWriter& w, const QColor& c) const {
        if (m_version >= 3)
            w.rgba(c);
        else
            w.rgb(c);
    }
    // Styles go to the newest layer, and the size after the append is the 1-based number that
    // style() expects.
    int addFill(const QByteArray& b) {
        m_layers.back().fills.push_back(b);
        return int(m_layers.back().fills.size());
    }
    int addLine(const QByteArray& b) {
        m_layers.back().lines.push_back(b);
        return int(m_layers.back().lines.size());
    }
    void writeStyles(SwfBitWriter& w, int layer) const {
        const Layer& l = m_layers[size_t(layer)];
        // From version 2 on, 255 or more entries are written as 0xff and a 16-bit count. Version 1
        // has just the single byte, so keep its lists within 255.
        auto count = [&](size_t n) {
            if (n >= 0xff && m_version >= 2) {
                w.u8(0xff);
                w.u16(int(n));
            } else {
                w.u8(int(n));
            }
        };
        count(l.fills.size());
        for (const auto& f : l.fills) w.bytes(f);
        count(l.lines.size());
        for (const auto& s : l.lines) w.bytes(s);
    }
    void bounds(qint64* x0, qint64* y0, qint64* x1, qint64* y1) const {
        bool first = true;
        auto add = [&](qint64 x, qint64 y) {
            if (first) {
                *x0 = *x1 = x;
                *y0 = *y1 = y;
                first = false;
            }
            *x0 = std::min(*x0, x);
            *y0 = std::min(*y0, y);
            *x1 = std::max(*x1, x);
            *y1 = std::max(*y1, y);
        };
        for (const Op& op : m_ops) {
            if (op.kind == Op::Move || op.kind == Op::Line)
                add(op.a, op.b);
            else if (op.kind == Op::Curve) {
                // The control point counts too. A quadratic curve stays inside the triangle of its
                // three points, so the box encloses it, though perhaps not tightly.
                add(op.a, op.b);
                add(op.c, op.d);
            }
        }
    }

    int m_version;
    bool m_winding = false;
    // Starts with one empty layer, which lets addFill() use back() and body() use index 0 without
    // a check.
    std::vector<Layer> m_layers{Layer{}};
    std::vector<Op> m_ops;
};

class SwfBuilder {
public:
    enum class Compression { None, Zlib, Lzma };

    int version = 10;
    int widthPx = 100, heightPx = 100;
    double frameRate = 24;

    SwfBuilder(int w = 100, int h = 100) : widthPx(w), heightPx(h) {}

    // Code and length share 16 bits. A length field of 0x3f announces a separate 32-bit length, so
    // bodies of 63 bytes or more need the long form. Code 9 with 3 bytes gives 0x0243. forceLong
    // gives a short body the long form as well.
    void tag(int code, const QByteArray& body, bool forceLong = false) {
        SwfBitWriter w;
        if (body.size() >= 0x3f || forceLong) {
            w.u16((code << 6) | 0x3f);
            w.u32(quint32(body.size()));
        } else {
            w.u16((code << 6) | int(body.size()));
        }
        w.bytes(body);
        m_tags.append(w.data);
    }

    void background(const QColor& c) {
        SwfBitWriter w;
        w.rgb(c);
        tag(9, w.data);
    }
    void shape(int id, const SwfShapeWriter& s) {
        // Indexed by version; entry 0 only fills the slot, as the clamp starts at 1.
        static const int codes[] = {2, 2, 22, 32, 83};
        tag(codes[std::clamp(s.version(), 1, 4)], s.body(id));
    }
    // PlaceObject2 of a new character.
    void place(int id, int depth, const QTransform& m = QTransform(), int clipDepth = 0) {
        SwfBitWriter w;
        // The flags must match the fields that follow: 0x02 for the character id, 0x04 for the
        // matrix, 0x40 for the clip depth. A clipDepth of 0 means an ordinary character, not a
        // mask.
        w.u8(0x02 | 0x04 | (clipDepth ? 0x40 : 0));
        w.u16(depth);
        w.u16(id);
        w.matrix(m);
        if (clipDepth) w.u16(clipDepth);
        tag(26, w.data);
    }
    // PlaceObject2 with a colour transform (mult in 1/256, add 0..255).
    void placeColored(int id, int depth, const QTransform& m, std::array<int, 4> mult,
                      std::array<int, 4> add) {
        SwfBitWriter w;
        w.u8(0x02 | 0x04 | 0x08);
        w.u16(depth);
        w.u16(id);
        w.matrix(m);
        w.colorTransform(mult.data(), add.data(), true);
        tag(26, w.data);
    }
    // PlaceObject3 with a blend mode.
    void placeBlended(int id, int depth, int blendMode, const QTransform& m = QTransform()) {
        SwfBitWriter w;
        w.u8(0x02 | 0x04);
        // The second flags byte, which PlaceObject2 lacks. 0x02 here announces the blend mode at
        // the end of the record.
        w.u8(0x02);
        w.u16(depth);
        w.u16(id);
        w.matrix(m);
        w.u8(blendMode);
        tag(70, w.data);
    }
    // PlaceObject2 that moves what is at `depth`.
    void move(int depth, const QTransform& m) {
        SwfBitWriter w;
        // 0x01 without 0x02 changes the character already at this depth, so no id is written.
        w.u8(0x01 | 0x04);
        w.u16(depth);
        w.matrix(m);
        tag(26, w.data);
    }
    void remove(int depth) {
        SwfBitWriter w;
        w.u16(depth);
        tag(28, w.data);
    }
    void showFrame() { tag(1, {}); }

    // A sprite from tags written by another builder (its control tags).
    void sprite(int id, const SwfBuilder& inner, int frames) {
        // Uses only the tags of `inner`; its size, frame rate and version play no part. The frame
        // count is written as given, so it should match the showFrame() calls made on `inner`.
        SwfBitWriter w;
        w.u16(id);
        w.u16(frames);
        for (const QByteArray& t : inner.m_tags) w.bytes(t);
        w.u16(0);
        tag(39, w.data);
    }

    // DefineBitsLossless2 (format 5) or DefineBitsLossless (format 5, opaque).
    void losslessBitmap(int id, const QImage& image, bool withAlpha) {
        // The format stores colours already multiplied by alpha: pure red at alpha 128 becomes 80
        // 80 00 00 in alpha, red, green, blue order.
        const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QByteArray raw;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                raw.append(char(withAlpha ? qAlpha(line[x]) : 0xff));
                raw.append(char(qRed(line[x])));
                raw.append(char(qGreen(line[x])));
                raw.append(char(qBlue(line[x])));
            }
        }
        SwfBitWriter w;
        w.u16(id);
        w.u8(5);
        w.u16(img.width());
        w.u16(img.height());
        w.bytes(zlib(raw));
        tag(withAlpha ? 36 : 20, w.data);
    }
    // DefineBitsLossless format 3 (palette) from a palette and indices.
    void palettedBitmap(int id, int w_, int h, const std::vector<QColor>& palette,
                        const std::vector<quint8>& indices, bool withAlpha) {
        QByteArray raw;
        for (const QColor& c : palette) {
            raw.append(char(c.red()));
            raw.append(char(c.green()));
            raw.append(char(c.blue()));
            if (withAlpha) raw.append(char(c.alpha()));
        }
        // Rows are padded to a multiple of 4 bytes, so width 5 takes 8. `indices` itself is
        // unpadded and must hold w_ * h entries.
        const int row = (w_ + 3) & ~3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < row; ++x) raw.append(char(x < w_ ? indices[size_t(y * w_ + x)] : 0));
        SwfBitWriter w;
        w.u16(id);
        w.u8(3);
        w.u16(w_);
        w.u16(h);
        // Stored as the count minus one, so the palette must have 1 to 256 colours.
        w.u8(int(palette.size()) - 1);
        w.bytes(zlib(raw));
        tag(withAlpha ? 36 : 20, w.data);
    }

    static QByteArray jpeg(const QImage& image, int quality = 95) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setQuality(quality);
        writer.write(image.convertToFormat(QImage::Format_RGB32));
        return buffer.data();
    }

    // Splits a JPEG stream into its tables (SOI, DQT/DHT, EOI) and the rest (SOI, frame, scan).
    static void splitJpeg(const QByteArray& jpg, QByteArray* tables, QByteArray* image) {
        *tables = QByteArray("\xff\xd8", 2);
        *image = QByteArray("\xff\xd8", 2);
        int i = 2;
        while (i + 4 <= jpg.size()) {
            const quint8 m = quint8(jpg[i + 1]);
            // The length counts its own two bytes but not the marker, so a whole segment is 2 +
            // len bytes.
            const int len = (quint8(jpg[i + 2]) << 8) | quint8(jpg[i + 3]);
            // Compressed scan data follows this marker without a length, so the walk stops here
            // and copies the rest, end marker included.
            if (m == 0xda) {
                image->append(jpg.mid(i));
                break;
            }
            const QByteArray seg = jpg.mid(i, 2 + len);
            if (m == 0xdb || m == 0xc4)
                tables->append(seg);
            else
                image->append(seg);
            i += 2 + len;
        }
        tables->append("\xff\xd9", 2);
    }

    // The tables are shared by the images added through defineBits(). splitJpeg() yields the
    // matching pair of arguments.
    void jpegTables(const QByteArray& tables) { tag(8, tables); }
    void defineBits(int id, const QByteArray& imageData) {
        SwfBitWriter w;
        w.u16(id);
        w.bytes(imageData);
        tag(6, w.data);
    }
    void defineBitsJpeg2(int id, const QByteArray& data) {
        SwfBitWriter w;
        w.u16(id);
        w.bytes(data);
        tag(21, w.data);
    }
    // DefineBitsJPEG3 (or 4) with an alpha plane of one byte per pixel.
    void defineBitsJpeg3(int id, const QByteArray& jpg, const QByteArray& alpha, bool v4 = false) {
        SwfBitWriter w;
        w.u16(id);
        // Gives the size of the JPEG part alone, which is how a reader finds the alpha data behind
        // it. `alpha` is passed uncompressed.
        w.u32(quint32(jpg.size()));
        if (v4) w.u16(0);
        w.bytes(jpg);
        w.bytes(zlib(alpha));
        tag(v4 ? 90 : 35, w.data);
    }

    // DefineFont2 (or 3) with glyph outlines (in glyph units), codes and advances.
    void font(int id, const std::vector<QByteArray>& glyphs, const std::vector<quint16>& codes,
              const std::vector<int>& advances, bool v3 = false, const QByteArray& name = "TestFont",
              int ascent = 800, int descent = 200) {
        SwfBitWriter w;
        w.u16(id);
        const bool layout = !advances.empty();
        w.u8((layout ? 0x80 : 0) | 0x08 | 0x04);  // layout, wide offsets, wide codes
        w.u8(0);
        w.u8(int(name.size()));
        w.bytes(name);
        w.u16(int(glyphs.size()));
        // Offsets count from the start of the offset table, which holds one 4-byte entry per glyph
        // and one more for the code table. With 2 glyphs the first outline is at 12; if it is 10
        // bytes long, the second is at 22.
        quint32 offset = quint32(glyphs.size() * 4 + 4);
        QByteArray shapes;
        for (const QByteArray& g : glyphs) {
            w.u32(offset + quint32(shapes.size()));
            shapes.append(g);
        }
        w.u32(offset + quint32(shapes.size()));
        w.bytes(shapes);
        for (quint16 c : codes) w.u16(c);
        // An empty `advances` drops the whole layout block, in step with flag 0x80 above.
        // Otherwise pass one advance per glyph, and one code per glyph in either case.
        if (layout) {
            w.u16(ascent);
            w.u16(descent);
            w.u16(0);
            for (int a : advances) w.u16(a);
            for (size_t i = 0; i < glyphs.size(); ++i) w.rect(0, 0, 0, 0);
            w.u16(0);
        }
        tag(v3 ? 75 : 48, w.data);
    }

    struct GlyphEntry {
        int index;
        int advance;
    };
    // DefineText2 with one record per line: font, colour, x, y, height, glyphs.
    struct TextLine {
        int fontId;
        QColor color;
        int x, y, height;
        std::vector<GlyphEntry> glyphs;
    };
    void text(int id, const QRect& bounds, const QTransform& m, const std::vector<TextLine>& lines) {
        SwfBitWriter w;
        w.u16(id);
        w.rect(bounds.left(), bounds.right(), bounds.top(), bounds.bottom());
        w.matrix(m);
        // Fixed widths keep the records simple: glyph indices must stay within 255 and advances
        // within a signed 16-bit value.
        const int glyphBits = 8, advanceBits = 16;
        w.u8(glyphBits);
        w.u8(advanceBits);
        for (const TextLine& l : lines) {
            // All four optional parts are present, so each line sets its own font, colour and
            // position and inherits nothing from the line before.
            w.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
            w.u16(l.fontId);
            w.rgba(l.color);
            w.u16(l.x & 0xffff);
            w.u16(l.y & 0xffff);
            w.u16(l.height);
            w.u8(int(l.glyphs.size()));
            for (const GlyphEntry& g : l.glyphs) {
                w.ub(glyphBits, quint32(g.index));
                w.sb(advanceBits, g.advance);
            }
            w.align();
        }
        // A zero byte where the next record's flags would be ends the list.
        w.u8(0);
        tag(33, w.data);
    }

    // DefineEditText with a font (embedded outlines or not) and initial text.
    void editText(int id, const QRect& bounds, int fontId, int height, const QColor& color,
                  const QByteArray& text, bool useOutlines, bool html = false, bool wordWrap = false,
                  bool border = false) {
        SwfBitWriter w;
        w.u16(id);
        w.rect(bounds.left(), bounds.right(), bounds.top(), bounds.bottom());
        w.u8(0x80 | (wordWrap ? 0x40 : 0) | 0x20 | 0x08 | 0x04 | (fontId ? 0x01 : 0));
        w.u8((border ? 0x08 : 0) | (html ? 0x02 : 0) | (useOutlines ? 0x01 : 0));
        // Font id and height appear together under flag 0x01. A fontId of 0 leaves out both.
        if (fontId) w.u16(fontId);
        if (fontId) w.u16(height);
        w.rgba(color);
        w.string("");
        w.string(text);
        tag(37, w.data);
    }

    // ZWS streams written by some tools end without an end marker: the
    // decoder stops at the length the header gives.
    bool lzmaEndMarker = true;

    QByteArray build(Compression compression = Compression::None, int frameCount = 1) const {
        SwfBitWriter body;
        body.rect(0, widthPx * 20, 0, heightPx * 20);
        // 8.8 fixed point: 24 frames per second is 6144, stored as 00 18.
        body.u16(int(std::lround(frameRate * 256)));
        body.u16(frameCount);
        for (const QByteArray& t : m_tags) body.bytes(t);
        body.u16(0);  // End
        // The length of the uncompressed file, whichever compression is used. The 8 covers the
        // signature, the version byte and this field, which stay uncompressed.
        const quint32 fileLength = quint32(body.data.size() + 8);
        QByteArray out;
        switch (compression) {
            case Compression::None:
                out = "FWS";
                break;
            case Compression::Zlib:
                out = "CWS";
                break;
            case Compression::Lzma:
                out = "ZWS";
                break;
        }
        out.append(char(version));
        SwfBitWriter len;
        len.u32(fileLength);
        out.append(len.data);
        if (compression == Compression::None)
            out.append(body.data);
        else if (compression == Compression::Zlib)
            out.append(zlib(body.data));
        else {
            const QByteArray alone = lzmaEndMarker ? lzmaAlone(body.data) : lzmaWithoutEndMarker(body.data);
            SwfBitWriter clen;
            // Both encoders return 13 header bytes before the stream: 5 of properties and 8 of
            // size. The movie keeps the properties but replaces the size with this 4-byte count of
            // the stream alone.
            clen.u32(quint32(alone.size() - 13));
            out.append(clen.data);
            out.append(alone.left(5));
            out.append(alone.mid(13));
        }
        return out;
    }

    static QByteArray zlib(const QByteArray& raw) {
        return qCompress(raw, 9).mid(4);  // qCompress prefixes the length
    }

    static QByteArray lzmaAlone(const QByteArray& raw) {
        lzma_options_lzma opt;
        lzma_lzma_preset(&opt, 6);
        lzma_stream ls = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&ls, &opt) != LZMA_OK) return {};
        // The output buffer is not grown later. If it fills up, lzma_code() stops with an error
        // code and the result is empty.
        QByteArray out(raw.size() + raw.size() / 2 + 1024, 0);
        ls.next_in = reinterpret_cast<const uint8_t*>(raw.constData());
        ls.avail_in = size_t(raw.size());
        ls.next_out = reinterpret_cast<uint8_t*>(out.data());
        ls.avail_out = size_t(out.size());
        lzma_ret rc;
        do {
            // The whole input is available from the start, so LZMA_FINISH is passed on the first
            // call already.
            rc = lzma_code(&ls, LZMA_FINISH);
        } while (rc == LZMA_OK);
        out.resize(out.size() - qsizetype(ls.avail_out));
        lzma_end(&ls);
        return rc == LZMA_STREAM_END ? out : QByteArray();
    }

    // Like lzmaAlone (13-byte header, then the stream) but with the size known
    // and no end marker.
    static QByteArray lzmaWithoutEndMarker(const QByteArray& raw) {
        lzma_options_lzma opt;
        lzma_lzma_preset(&opt, 6);
        // No flag set means the end marker is not allowed, so the encoder needs the exact input
        // size in the next two fields.
        opt.ext_flags = 0;
        opt.ext_size_low = quint32(raw.size());
        opt.ext_size_high = 0;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The extended filter id serves the encoder only. The 5 property bytes are produced
        // through the plain LZMA1 id with the same options.
        lzma_filter propsFilter{LZMA_FILTER_LZMA1, &opt};
        QByteArray header(13, 0);
        if (lzma_properties_encode(&propsFilter, reinterpret_cast<uint8_t*>(header.data())) != LZMA_OK)
            return {};
        // The raw encoder writes no header, so the size is added by hand, low byte first: 300
        // becomes 2c 01 and six zeros. This keeps the 13-byte layout build() expects.
        for (int i = 0; i < 8; ++i) header[5 + i] = char((quint64(raw.size()) >> (8 * i)) & 0xff);
        lzma_stream ls = LZMA_STREAM_INIT;
        if (lzma_raw_encoder(&ls, filters) != LZMA_OK) return {};
        QByteArray out(raw.size() + raw.size() / 2 + 1024, 0);
        ls.next_in = reinterpret_cast<const uint8_t*>(raw.constData());
        ls.avail_in = size_t(raw.size());
        ls.next_out = reinterpret_cast<uint8_t*>(out.data());
        ls.avail_out = size_t(out.size());
        lzma_ret rc;
        do {
            rc = lzma_code(&ls, LZMA_FINISH);
        } while (rc == LZMA_OK);
        out.resize(out.size() - qsizetype(ls.avail_out));
        lzma_end(&ls);
        return rc == LZMA_STREAM_END ? header + out : QByteArray();
    }

    // The encoded tags in call order, each with its own header. The movie header and the End tag
    // are added only in build().
    const QList<QByteArray>& tags() const { return m_tags; }

private:
    QList<QByteArray> m_tags;
};
