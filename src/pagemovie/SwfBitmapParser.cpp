// Bitmap characters: JPEG (with the shared tables and the optional alpha
// plane), PNG or GIF inside the JPEG tags, and the zlib-compressed lossless
// formats.

#include "pagemovie/SwfDecompress.h"
#include "pagemovie/SwfLimits.h"
#include "pagemovie/SwfParser.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Rebuilds one clean JPEG stream from the tables and image data. Movies
// split the stream in two (tables in JPEGTables) and older writers put an
// erroneous EOI+SOI pair in front of or between the parts; every SOI and
// EOI before the scan is dropped and one SOI starts the result.
void appendJpegSegments(const QByteArray& in, QByteArray& out, bool* scanCopied) {
    const auto* d = reinterpret_cast<const quint8*>(in.constData());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i + 1 < n && !*scanCopied) {
        if (d[i] != 0xff) return;  // not a marker: damaged data, keep what was gathered
        const quint8 m = d[i + 1];
        // A marker may be preceded by extra 0xff fill bytes: stepping by one lets the last of them
        // start the marker.
        if (m == 0xff) {
            ++i;
            continue;
        }
        if (m == 0xd8 || m == 0xd9) {
            i += 2;
            continue;
        }
        // Restart markers and TEM carry no length field, so just their two bytes are copied.
        if ((m >= 0xd0 && m <= 0xd7) || m == 0x01) {
            out.append(in.constData() + i, 2);
            i += 2;
            continue;
        }
        if (i + 4 > n) return;
        // The big-endian length counts its own two bytes but not the marker: ff db 00 43 gives 67,
        // so 69 bytes are copied and skipped. A value below 2 could not even cover itself.
        const qsizetype len = (qsizetype(d[i + 2]) << 8) | d[i + 3];
        if (len < 2) return;
        // Scan data has no length of its own, so from the start of scan on everything is copied as
        // it stands, and the flag ends the walk.
        if (m == 0xda) {
            out.append(in.constData() + i, n - i);
            *scanCopied = true;
            return;
        }
        if (i + 2 + len > n) return;
        out.append(in.constData() + i, 2 + len);
        i += 2 + len;
    }
}

QByteArray cleanJpeg(const QByteArray& tables, const QByteArray& data) {
    QByteArray out("\xff\xd8", 2);
    bool scan = false;
    if (!tables.isEmpty()) appendJpegSegments(tables, out, &scan);
    // A scan found in the tables must not stop the walk through the image data, so the flag starts
    // afresh.
    scan = false;
    appendJpegSegments(data, out, &scan);
    if (!out.endsWith("\xff\xd9")) out.append("\xff\xd9", 2);
    return out;
}

bool isPng(const QByteArray& d) { return d.startsWith("\x89PNG\r\n\x1a\n"); }
bool isGif(const QByteArray& d) { return d.startsWith("GIF89a") || d.startsWith("GIF87a"); }

}  // namespace

// Checks a bitmap against the limits per side, per picture and for the running total before memory
// is taken for its pixels. The sides are tested before they are multiplied, and a refused bitmap
// leaves the total unchanged; a granted one stays counted even if its decoding then fails.
bool SwfParser::reserveBitmap(qint64 w, qint64 h) {
    if (w <= 0 || h <= 0 || w > SwfLimits::kMaxBitmapSide || h > SwfLimits::kMaxBitmapSide ||
        w * h > SwfLimits::kMaxBitmapPixels || m_bitmapPixels + w * h > SwfLimits::kMaxTotalBitmapPixels) {
        warn(QStringLiteral("bitmap of %1 x %2 pixels is not loaded").arg(w).arg(h));
        return false;
    }
    m_bitmapPixels += w * h;
    return true;
}

namespace {
QImage decodeImage(const QByteArray& data, const char* format,
                   const std::function<bool(qint64, qint64)>& reserve) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    // The size comes from the header, so reserve() can refuse a huge picture before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || !reserve(size.width(), size.height())) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    if (image.size() != size) return {};
    return image;
}
}  // namespace

// Handles the JPEG family of tags: code 6 takes the shared tables, while 35 and 90 begin with the
// length of the image data, behind which the alpha plane follows. The character is added only at
// the end, so a bitmap that cannot be decoded leaves none.
void SwfParser::defineBitsJpeg(SwfReader& r, int code) {
    auto bitmap = std::make_shared<SwfBitmap>();
    bitmap->id = r.u16();
    qsizetype alphaOffset = -1;
    if (code == 35 || code == 90) {
        const quint32 offset = r.u32();
        if (code == 90) r.u16();  // deblocking filter strength
        // Tested after the extra field of code 90 is read, so that remaining() counts just image
        // and alpha bytes: with 100 left, an offset of 80 gives 80 image bytes and 20 of alpha.
        if (!r.ok() || offset > quint32(r.remaining())) {
            r.fail();
            return;
        }
        alphaOffset = qsizetype(offset);
    }
    if (!r.ok()) return;
    const qsizetype imageLength = alphaOffset >= 0 ? alphaOffset : r.remaining();
    const QByteArray data = r.bytes(imageLength);
    const QByteArray alphaData = alphaOffset >= 0 ? r.bytes(r.remaining()) : QByteArray();
    auto reserve = [this](qint64 w, qint64 h) { return reserveBitmap(w, h); };

    QImage image;
    // The leading bytes decide the format, not the tag code.
    if (isPng(data))
        image = decodeImage(data, "PNG", reserve);
    else if (isGif(data))
        image = decodeImage(data, "GIF", reserve);
    else
        image = decodeImage(cleanJpeg(code == 6 ? m_jpegTables : QByteArray(), data), "JPEG", reserve);
    if (image.isNull()) {
        warn(QStringLiteral("bitmap %1 cannot be decoded").arg(bitmap->id));
        return;
    }

    const bool jpeg = !isPng(data) && !isGif(data);
    if (jpeg && !alphaData.isEmpty()) {
        // The alpha plane: one byte per pixel. The JPEG colours were stored
        // premultiplied, so each channel is clamped to its alpha.
        const qsizetype pixels = qsizetype(image.width()) * image.height();
        QByteArray alpha;
        SwfDecompress::inflate(alphaData.constData(), alphaData.size(), pixels, &alpha);
        // The plane is used only when it is complete; otherwise the picture is kept without it.
        if (alpha.size() == pixels) {
            QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
            const auto* a = reinterpret_cast<const quint8*>(alpha.constData());
            for (int y = 0; y < rgb.height(); ++y) {
                const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < rgb.width(); ++x) {
                    // Alpha rows follow each other without padding, hence the index from the width
                    // instead of a scan line. A red of 200 under alpha 120 becomes 120.
                    const int av = a[qsizetype(y) * rgb.width() + x];
                    const QRgb p = src[x];
                    dst[x] =
                        qRgba(std::min(qRed(p), av), std::min(qGreen(p), av), std::min(qBlue(p), av), av);
                }
            }
            image = out;
        } else {
            warn(QStringLiteral("alpha of bitmap %1 is damaged").arg(bitmap->id));
        }
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    bitmap->image = image;
    addCharacter(bitmap);
}

void SwfParser::defineBitsLossless(SwfReader& r, bool withAlpha) {
    auto bitmap = std::make_shared<SwfBitmap>();
    bitmap->id = r.u16();
    const int format = r.u8();
    const int width = r.u16();
    const int height = r.u16();
    // The byte holds the table size less one: 0 means 1 colour, 255 means 256.
    const int tableSize = format == 3 ? r.u8() + 1 : 0;
    if (!r.ok()) return;
    if (format != 3 && format != 5 && !(format == 4 && !withAlpha)) {
        warn(QStringLiteral("bitmap %1 has an unknown format").arg(bitmap->id));
        return;
    }
    if (!reserveBitmap(width, height)) return;

    const int bytesPerEntry = withAlpha ? 4 : 3;
    // Rows of formats 3 and 4 are padded to a multiple of four bytes: 5 pixels take 8 bytes in
    // format 3, and 3 pixels take 6 + 2 in format 4. Format 5 has four bytes per pixel and needs
    // no padding.
    qsizetype rowBytes = 0;
    if (format == 3)
        rowBytes = (qsizetype(width) + 3) & ~qsizetype(3);
    else if (format == 4)
        rowBytes = (qsizetype(width) * 2 + 3) & ~qsizetype(3);
    else
        rowBytes = qsizetype(width) * 4;
    const qsizetype tableBytes = qsizetype(tableSize) * bytesPerEntry;
    const qsizetype expected = tableBytes + rowBytes * height;

    QByteArray raw;
    SwfDecompress::inflate(r.current(), r.remaining(), expected, &raw);
    r.skip(r.remaining());
    // With at least the expected bytes at hand, the loops below can read table and rows without
    // further bounds checks.
    if (raw.size() < expected) {
        warn(QStringLiteral("bitmap %1 is damaged").arg(bitmap->id));
        return;
    }
    const auto* d = reinterpret_cast<const quint8*>(raw.constData());

    QImage image(width, height, withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return;
    // Lossless2 colours are premultiplied; clamping keeps them valid for QImage.
    auto pixel = [withAlpha](int r, int g, int b, int a) {
        if (!withAlpha) return qRgb(r, g, b);
        return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
    };
    std::vector<QRgb> table(static_cast<size_t>(tableSize), 0);
    for (int i = 0; i < tableSize; ++i) {
        const quint8* e = d + qsizetype(i) * bytesPerEntry;
        table[size_t(i)] = pixel(e[0], e[1], e[2], withAlpha ? e[3] : 255);
    }
    for (int y = 0; y < height; ++y) {
        const quint8* row = d + tableBytes + rowBytes * y;
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (format == 3) {
                const int index = row[x];
                // An index past the table gives a transparent pixel with alpha, opaque black
                // without.
                dst[x] = index < tableSize ? table[size_t(index)] : pixel(0, 0, 0, withAlpha ? 0 : 255);
            } else if (format == 4) {
                const int v = (row[x * 2] << 8) | row[x * 2 + 1];
                const int r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                // The top three bits are repeated below, so the full range is reached: 31 becomes
                // 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
                dst[x] = qRgb((r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2));
            } else {
                const quint8* p = row + qsizetype(x) * 4;
                // Here the alpha byte comes first, whereas in table entries it comes last.
                dst[x] = withAlpha ? pixel(p[1], p[2], p[3], p[0]) : qRgb(p[1], p[2], p[3]);
            }
        }
    }
    bitmap->image = image;
    addCharacter(bitmap);
}
