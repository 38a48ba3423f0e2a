#pragma once
// Loads a picture from an address (http, https, "file:" URL or plain path)
// and decodes it, reporting the address with every outcome. Only complete
// pictures count: an answer that is no picture (an error page), or a PNG or
// JPEG cut short, is a failure, never a picture.
//
//   ImageLoader::load(url, this, [](const ImageLoadResult& r) {
//       if (r.ok) show(r.image); else log(r.error);   // r.error ends with "URL: <address>"
//   });
//
// The result arrives later on the UI thread, never inside the call, and not
// at all when the context is destroyed first or the load is cancelled.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class HttpRequest;

struct ImageLoadResult {
    QString source;  // the address asked for
    bool ok = false;
    QImage image;      // null unless ok
    QByteArray bytes;  // the encoded picture as loaded (empty unless ok)
    // Empty when ok; else "Error #2036: Load Never Completed (<why>). URL: <source>".
    QString error;
};

class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ImageLoadResult&)>;
    static constexpr qint64 MAX_BYTES = 32 * 1024 * 1024;
    static constexpr int DEFAULT_TIMEOUT_MS = 30000;

    static ImageLoader* load(const QString& source, QObject* context, Done done,
                             int idleTimeoutMs = DEFAULT_TIMEOUT_MS);
    // Stops the load; nothing is reported.
    void cancel();

    // The picture in the bytes when they hold one complete picture, else a
    // null image with the reason in error.
    static QImage decode(const QByteArray& bytes, QString* error = nullptr);
    // The failure text for an address.
    static QString failureText(const QString& source, const QString& why);

private:
    ImageLoader(QObject* context, QString source, Done done);
    void finishBytes(bool ok, const QByteArray& bytes, const QString& why);
    QString m_source;
    Done m_done;
    bool m_finished = false;
};
