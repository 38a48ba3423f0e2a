/*
 * Inflates gzip or deflate bodies piece by piece with zlib, counting the output against a bound.
 * The constructor opens the stream, each feed() carries the zlib state on from the one before, and
 * finish() tells whether the end marker was reached. The first failure is kept and makes every
 * later feed() and finish() return false.
 */
#include "platform/core/ContentDecoder.h"
#include <zlib.h>

struct ContentDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open) inflateEnd(&z);
    }
    // Also serves to start over with another window setting. The old state is ended first, and
    // open stays false when zlib refuses, so that inflateEnd() runs only on a live stream.
    bool init(int windowBits) {
        if (open) inflateEnd(&z);
        z = z_stream{};
        open = inflateInit2(&z, windowBits) == Z_OK;
        return open;
    }
};

namespace {
constexpr int kGzipWindow = 15 + 16;  // gzip wrapper only
constexpr int kZlibWindow = 15;       // zlib wrapper
constexpr int kRawWindow = -15;       // no wrapper
constexpr qsizetype kPiece = 64 * 1024;
}  // namespace

ContentDecoder::Encoding ContentDecoder::encodingOf(const QByteArray& contentEncoding) {
    const QByteArray e = contentEncoding.trimmed().toLower();
    if (e.isEmpty() || e == "identity") return Encoding::Identity;
    if (e == "gzip" || e == "x-gzip") return Encoding::Gzip;
    if (e == "deflate") return Encoding::Deflate;
    return Encoding::Unknown;
}

ContentDecoder::ContentDecoder(Encoding encoding, qint64 maxOutput)
    : m_stream(std::make_unique<Stream>()), m_encoding(encoding), m_max(maxOutput) {
    // Identity has no decoder either: a caller must pass such bodies on without feeding them here.
    if (encoding != Encoding::Gzip && encoding != Encoding::Deflate) {
        fail(QStringLiteral("unsupported content encoding"));
        return;
    }
    if (!m_stream->init(encoding == Encoding::Gzip ? kGzipWindow : kZlibWindow))
        fail(QStringLiteral("cannot start the decoder"));
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::fail(const QString& text) {
    if (!m_failed) m_error = text;
    m_failed = true;
    return false;
}

// Servers that send "deflate" without the zlib wrapper are common; the body
// is read again from its start as raw deflate data.
bool ContentDecoder::restartRaw(QByteArray* out) {
    // Set before feeding again, so that a second data error counts as damage and does not restart
    // once more.
    m_raw = true;
    if (!m_stream->init(kRawWindow)) return fail(QStringLiteral("cannot start the decoder"));
    // A copy, because feed() clears m_head while it is still reading its input.
    const QByteArray head = m_head;
    m_head.clear();
    return feed(head, out);
}

bool ContentDecoder::feed(const QByteArray& encoded, QByteArray* out) {
    if (m_failed) return false;
    if (encoded.isEmpty()) return true;
    z_stream& z = m_stream->z;
    if (m_ended) {
        // gzip bodies may hold several members one after another.
        if (m_encoding != Encoding::Gzip) return fail(QStringLiteral("data after the end of the encoded body"));
        if (inflateReset(&z) != Z_OK) return fail(QStringLiteral("cannot restart the decoder"));
        m_ended = false;
    }
    // Holds only until the first output byte; after that a data error can no longer mean a missing
    // wrapper.
    bool mayBeRaw = m_encoding == Encoding::Deflate && !m_raw && m_decoded == 0 && !m_headDone;
    if (mayBeRaw) {
        // Collects the input of every call so far, so a restart also sees a header split over
        // several calls.
        m_head += encoded;
        if (m_head.size() > kPiece) {  // a wrapper header is a few bytes; this one stands
            m_head.clear();
            m_headDone = true;
            mayBeRaw = false;
        }
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.constData()));
    z.avail_in = uInt(encoded.size());
    QByteArray piece(kPiece, Qt::Uninitialized);
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = piece.size() - qint64(z.avail_out);
        // Must come before the general error test, which would report the missing wrapper as
        // damage.
        if (rc == Z_DATA_ERROR && mayBeRaw && produced == 0) return restartRaw(out);
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0))
            return fail(QStringLiteral("damaged encoded body (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "")));
        // With a bound of 100 and 90 bytes decoded, a piece of 11 fails and none of it is
        // appended. Subtracting avoids overflow in the sum.
        if (m_max >= 0 && produced > m_max - m_decoded) {
            m_exceeded = true;
            return fail(QStringLiteral("decoded body longer than %1 bytes").arg(m_max));
        }
        m_decoded += produced;
        out->append(piece.constData(), produced);
        if (produced > 0) {
            m_head.clear();
            m_headDone = true;
            mayBeRaw = false;
        }
        if (rc == Z_STREAM_END) {
            // Input left after a gzip member starts the next one within the same call; m_ended
            // covers a member that begins in a later call.
            if (m_encoding == Encoding::Gzip && z.avail_in > 0) {
                if (inflateReset(&z) != Z_OK) return fail(QStringLiteral("cannot restart the decoder"));
                continue;
            }
            m_ended = true;
        }
    }
    if (m_ended && z.avail_in > 0) return fail(QStringLiteral("data after the end of the encoded body"));
    return true;
}

bool ContentDecoder::finish() {
    if (m_failed) return false;
    // A body that was never fed fails here too.
    if (!m_ended) return fail(QStringLiteral("the encoded body ends early"));
    return true;
}
