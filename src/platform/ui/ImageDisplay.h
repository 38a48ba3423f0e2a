#pragma once
// A picture shown from an address: loads it (after an optional delay, through
// an optional loader such as a shared cache), scales it to fit its bounds with
// its aspect ratio kept, aligned as asked, with or without smoothing, and
// shows a placeholder picture until a load completed.
//
//   auto* img = new ImageDisplay(this);
//   img->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
//   connect(img, &ImageDisplay::failed, this, [](const QString& url, const QString& err) { ... });
//   img->setSource(url);
//
// Only the latest source counts: the answer of an earlier load that arrives
// later is dropped. A failed load keeps the placeholder (or nothing).
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include "platform/ui/ImageLoader.h"

class ImageDisplay : public QWidget {
    Q_OBJECT
public:
    // Fetches and decodes a source; answers done(picture, error) later. The
    // default is ImageLoader.
    using Loader =
        std::function<void(const QString& source, QObject* context,
                           std::function<void(const QImage&, const QByteArray&, const QString&)> done)>;

    explicit ImageDisplay(QWidget* parent = nullptr);

    QString source() const { return m_source; }
    // Starts a load of a new source (after loadDelay() ms); an empty source
    // shows nothing. The same source again changes nothing.
    void setSource(const QString& source);
    // Names the picture shown by another address of the same content (a
    // local copy of it) without loading it again.
    void adoptSource(const QString& source) { m_source = source; }
    // Shows a given picture (no load).
    void setImage(const QImage& image);
    void clear();
    QImage image() const { return m_image; }
    // The encoded bytes of the last load that came through ImageLoader (empty otherwise).
    QByteArray loadedBytes() const { return m_bytes; }
    bool isLoaded() const { return !m_image.isNull(); }
    bool isLoading() const { return m_loading; }

    void setPlaceholder(const QImage& placeholder);
    void setSmooth(bool on);
    void setAlignment(Qt::Alignment a);
    void setLoadDelay(int ms) { m_delay = qMax(0, ms); }
    int loadDelay() const { return m_delay; }
    void setLoader(Loader loader) { m_loader = std::move(loader); }
    // The rectangle the picture is drawn into (null without a picture).
    QRect drawnRect() const;

signals:
    void loaded(const QString& source);
    void failed(const QString& source, const QString& error);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void startLoad();
    QRect fitRect(const QSize& picture) const;
    QString m_source;
    QImage m_image;
    QByteArray m_bytes;
    QImage m_placeholder;
    bool m_smooth = true;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    int m_delay = 0;
    bool m_loading = false;
    quint64 m_generation = 0;
    QPointer<ImageLoader> m_job;
    QTimer m_delayTimer;
    Loader m_loader;
    bool m_pressed = false;
};
