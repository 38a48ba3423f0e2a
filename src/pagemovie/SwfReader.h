#pragma once

#include "pagemovie/SwfTypes.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QTransform>

// Reads the little-endian bytes and big-endian bit fields of a movie.
// Every read is bounded by the end of the buffer: a read past the end
// returns zero and sets a sticky failure flag, so parsers check ok() once
// after a record instead of after every field.
class SwfReader {
public:
    SwfReader() = default;
    SwfReader(const char* data, qsizetype size)
        : m_data(reinterpret_cast<const quint8*>(data)), m_size(size) {}
    explicit SwfReader(const QByteArray& bytes) : SwfReader(bytes.constData(), bytes.size()) {}

    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_size; }
    qsizetype remaining() const { return m_failed ? 0 : m_size - m_pos; }
    bool atEnd() const { return remaining() <= 0; }
    const char* current() const { return reinterpret_cast<const char*>(m_data + m_pos); }

    quint8 u8();
    quint16 u16();
    qint16 s16() { return qint16(u16()); }
    quint32 u32();
    float f32();
    double fixed8() { return s16() / 256.0; }
    double fixed16() { return qint32(u32()) / 65536.0; }
    void skip(qsizetype n);
    void seek(qsizetype p);

    quint32 ub(int bits) {
        // Most reads (flags, short fields) lie in the byte at hand.
        if (bits > 0 && bits <= m_bitsLeft) {
            m_bitsLeft -= bits;
            return (quint32(m_bitByte) >> m_bitsLeft) & ((1u << bits) - 1);
        }
        return ubAcross(bits);
    }
    qint32 sb(int bits);
    double fb(int bits) { return sb(bits) / 65536.0; }
    void align() { m_bitsLeft = 0; }

    // A copy of the next n bytes (n bounded by what is left).
    QByteArray bytes(qsizetype n);
    // A NUL-terminated string; the NUL is consumed. Unterminated strings fail.
    QByteArray string();
    // A reader over the next n bytes; this reader moves past them.
    SwfReader sub(qsizetype n);

    SwfRectTwips rect();
    QTransform matrix();
    SwfColorTransform colorTransform(bool withAlpha);
    QColor rgb();
    QColor rgba();
    QColor argb();

private:
    quint32 ubAcross(int bits);

    const quint8* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    int m_bitsLeft = 0;  // unread bits of m_bitByte
    quint8 m_bitByte = 0;
    bool m_failed = false;
};
