#pragma once
// Decodes an HTTP body sent with "Content-Encoding: gzip" (or "x-gzip") or
// "deflate" as it streams in, never producing more than a bound: the size
// the caller expects (a chunk, a declared length). Output beyond the bound,
// a damaged stream and a stream that ends early are failures; the decoder
// then produces nothing more.
//
//   ContentDecoder d(ContentDecoder::encodingOf("gzip"), 65536);
//   QByteArray plain;
//   if (!d.feed(bytes, &plain)) fail(d.errorString());
//   ...
//   if (!d.finish()) fail(d.errorString());
#include <QByteArray>
#include <QString>
#include <memory>

class ContentDecoder {
public:
    enum class Encoding { Identity, Gzip, Deflate, Unknown };

    // The encoding named by a Content-Encoding value (case and blanks ignored).
    static Encoding encodingOf(const QByteArray& contentEncoding);

    // maxOutput < 0: no bound.
    ContentDecoder(Encoding encoding, qint64 maxOutput);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Appends the bytes decoded from `encoded` to *out; false on a failure.
    bool feed(const QByteArray& encoded, QByteArray* out);
    // True when the encoded stream ended properly.
    bool finish();

    qint64 decodedSize() const { return m_decoded; }
    // Whether the failure was output beyond the bound.
    bool exceededBound() const { return m_exceeded; }
    QString errorString() const { return m_error; }

private:
    struct Stream;
    bool fail(const QString& text);
    bool restartRaw(QByteArray* out);

    std::unique_ptr<Stream> m_stream;
    Encoding m_encoding;
    qint64 m_max;
    qint64 m_decoded = 0;
    QByteArray m_head;   // the first bytes of a deflate body, kept until it proves zlib-wrapped
    bool m_headDone = false;
    bool m_raw = false;  // a deflate body without the zlib wrapper
    bool m_ended = false;
    bool m_failed = false;
    bool m_exceeded = false;
    QString m_error;
};
