/*
 * Moves one cursor through a borrowed buffer, reading either whole bytes or bits from a cached
 * byte. Byte reads and record readers first drop leftover bits, so a byte field after bit fields
 * starts at the next unread byte. The failure flag is set here but not cleared, so rect() and its
 * like chain reads unchecked and leave ok() to their caller.
 */
#include "pagemovie/SwfReader.h"

#include <cstring>

quint8 SwfReader::u8() {
    align();
    if (m_failed || m_pos >= m_size) {
        m_failed = true;
        return 0;
    }
    return m_data[m_pos++];
}

quint16 SwfReader::u16() {
    align();
    if (m_failed || m_size - m_pos < 2) {
        m_failed = true;
        return 0;
    }
    const quint16 v = quint16(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

quint32 SwfReader::u32() {
    align();
    if (m_failed || m_size - m_pos < 4) {
        m_failed = true;
        return 0;
    }
    const quint32 v = quint32(m_data[m_pos]) | (quint32(m_data[m_pos + 1]) << 8) |
                      (quint32(m_data[m_pos + 2]) << 16) | (quint32(m_data[m_pos + 3]) << 24);
    m_pos += 4;
    return v;
}

float SwfReader::f32() {
    const quint32 bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void SwfReader::skip(qsizetype n) {
    align();
    // Comparing n with what is left avoids the overflow that m_pos + n could have for a huge n.
    if (n < 0 || m_failed || m_size - m_pos < n) {
        m_failed = true;
        return;
    }
    m_pos += n;
}

// Seeking to the very end is allowed. After an earlier failure the position still moves, but reads
// keep returning zero.
void SwfReader::seek(qsizetype p) {
    align();
    if (p < 0 || p > m_size) {
        m_failed = true;
        return;
    }
    m_pos = p;
}

quint32 SwfReader::ubAcross(int bits) {
    if (bits <= 0) return 0;
    if (bits > 32) {
        m_failed = true;
        return 0;
    }
    quint32 v = 0;
    while (bits > 0) {
        if (m_bitsLeft == 0) {
            if (m_failed || m_pos >= m_size) {
                m_failed = true;
                return 0;
            }
            m_bitByte = m_data[m_pos++];
            m_bitsLeft = 8;
        }
        // Takes what the cached byte still holds, high bits first. For 5 bits with 110 left and 01
        // leading the next byte: 6, then (6 << 2) | 1 = 25, leaving 6 bits cached.
        const int take = qMin(bits, m_bitsLeft);
        const int shift = m_bitsLeft - take;
        const quint32 part = (m_bitByte >> shift) & ((1u << take) - 1);
        v = (take == 32 ? 0 : (v << take)) | part;
        m_bitsLeft -= take;
        bits -= take;
    }
    return v;
}

qint32 SwfReader::sb(int bits) {
    if (bits <= 0) return 0;
    const quint32 v = ub(bits);
    if (bits >= 32) return qint32(v);
    const quint32 sign = 1u << (bits - 1);
    // Sign extension: the 5-bit value 11101 is 29, and (29 ^ 16) - 16 = -3.
    return qint32((v ^ sign) - sign);
}

QByteArray SwfReader::bytes(qsizetype n) {
    align();
    if (n < 0 || m_failed || m_size - m_pos < n) {
        m_failed = true;
        return {};
    }
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return out;
}

QByteArray SwfReader::string() {
    align();
    if (m_failed || m_pos >= m_size) {
        m_failed = true;
        return {};
    }
    const void* end = std::memchr(m_data + m_pos, 0, size_t(m_size - m_pos));
    if (!end) {
        m_failed = true;
        return {};
    }
    const qsizetype len = static_cast<const quint8*>(end) - (m_data + m_pos);
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), len);
    m_pos += len + 1;
    return out;
}

// The new reader points into the same buffer, which must outlive it, and keeps its own failure
// flag: a failure inside it does not reach this reader.
SwfReader SwfReader::sub(qsizetype n) {
    align();
    if (n < 0 || m_failed || m_size - m_pos < n) {
        m_failed = true;
        return SwfReader(nullptr, 0);
    }
    SwfReader r(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return r;
}

SwfRectTwips SwfReader::rect() {
    align();
    const int bits = int(ub(5));
    SwfRectTwips r;
    r.xMin = sb(bits);
    r.xMax = sb(bits);
    r.yMin = sb(bits);
    r.yMax = sb(bits);
    align();
    return r;
}

QTransform SwfReader::matrix() {
    align();
    double sx = 1, sy = 1, r0 = 0, r1 = 0;
    if (ub(1)) {
        const int bits = int(ub(5));
        sx = fb(bits);
        sy = fb(bits);
    }
    if (ub(1)) {
        const int bits = int(ub(5));
        r0 = fb(bits);
        r1 = fb(bits);
    }
    // Unlike scale and skew, the translation has no presence flag. It is in whole units, not 16.16
    // fixed point.
    const int tbits = int(ub(5));
    const double tx = sb(tbits);
    const double ty = sb(tbits);
    align();
    // x' = x*sx + y*r1 + tx ; y' = x*r0 + y*sy + ty
    return QTransform(sx, r0, r1, sy, tx, ty);
}

SwfColorTransform SwfReader::colorTransform(bool withAlpha) {
    align();
    SwfColorTransform c;
    const bool hasAdd = ub(1);
    const bool hasMult = ub(1);
    const int bits = int(ub(4));
    const int channels = withAlpha ? 4 : 3;
    // The add flag is read first, but the multipliers precede the addends in the data. A raw
    // multiplier of 128 means 0.5.
    if (hasMult)
        for (int i = 0; i < channels; ++i) c.mult[i] = sb(bits) / 256.0;
    if (hasAdd)
        for (int i = 0; i < channels; ++i) c.add[i] = sb(bits);
    align();
    return c;
}

QColor SwfReader::rgb() {
    // Separate declarators are evaluated left to right; calls placed directly in the QColor
    // arguments could run in any order and swap channels.
    const int r = u8(), g = u8(), b = u8();
    return QColor(r, g, b);
}

QColor SwfReader::rgba() {
    const int r = u8(), g = u8(), b = u8(), a = u8();
    return QColor(r, g, b, a);
}

QColor SwfReader::argb() {
    const int a = u8(), r = u8(), g = u8(), b = u8();
    return QColor(r, g, b, a);
}
