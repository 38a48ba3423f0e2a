/*
 * Takes a picture from a source through an optional delay and a loader, then paints it fitted to
 * the widget. Each change of source or picture raises a generation number, and an answer is
 * accepted only while the number it started with is still current. Painting falls back to the
 * placeholder whenever no picture is held.
 */
#include "platform/ui/ImageDisplay.h"

#include <QMouseEvent>
#include <QPainter>

ImageDisplay::ImageDisplay(QWidget* parent) : QWidget(parent) {
    m_delayTimer.setSingleShot(true);
    connect(&m_delayTimer, &QTimer::timeout, this, &ImageDisplay::startLoad);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void ImageDisplay::setSource(const QString& source) {
    // Skips a source that is loading or already shown; one whose load failed has neither state, so
    // setting it again retries.
    if (source == m_source && (m_loading || !m_image.isNull())) return;
    m_source = source;
    // Makes answers still under way stale. Cancelling m_job is not enough, since a custom loader
    // leaves no job to cancel.
    ++m_generation;
    if (m_job) m_job->cancel();
    m_image = QImage();
    m_bytes.clear();
    m_delayTimer.stop();
    m_loading = !source.isEmpty();
    update();
    if (source.isEmpty()) return;
    if (m_delay > 0)
        m_delayTimer.start(m_delay);
    else
        startLoad();
}

void ImageDisplay::startLoad() {
    const quint64 generation = m_generation;
    const QString source = m_source;
    // Shared end of both load paths; source is captured by value so that the signals name the
    // address this load began with. m_loading is cleared before either signal, so slots see the
    // finished state.
    auto done = [this, generation, source](const QImage& img, const QByteArray& bytes, const QString& error) {
        if (generation != m_generation) return;
        m_loading = false;
        if (img.isNull()) {
            update();
            emit failed(source, error.isEmpty()
                                    ? ImageLoader::failureText(source, QStringLiteral("no picture"))
                                    : error);
            return;
        }
        m_image = img;
        m_bytes = bytes;
        update();
        emit loaded(source);
    };
    if (m_loader) {
        m_loader(source, this, done);
        return;
    }
    m_job = ImageLoader::load(source, this,
                              [done](const ImageLoadResult& r) { done(r.image, r.bytes, r.error); });
}

void ImageDisplay::setImage(const QImage& image) {
    // A load still running must not replace the picture given here.
    ++m_generation;
    if (m_job) m_job->cancel();
    m_delayTimer.stop();
    m_loading = false;
    m_source.clear();
    m_bytes.clear();
    m_image = image;
    update();
}

void ImageDisplay::clear() { setImage(QImage()); }

void ImageDisplay::setPlaceholder(const QImage& placeholder) {
    m_placeholder = placeholder;
    update();
}

void ImageDisplay::setSmooth(bool on) {
    m_smooth = on;
    update();
}

void ImageDisplay::setAlignment(Qt::Alignment a) {
    m_alignment = a;
    update();
}

// A 200x100 picture in a 100x100 widget becomes 100x50: y is 25 when centred, 0 with AlignTop and
// 50 with AlignBottom.
QRect ImageDisplay::fitRect(const QSize& picture) const {
    if (picture.isEmpty() || width() <= 0 || height() <= 0) return {};
    QSize s = picture.scaled(size(), Qt::KeepAspectRatio);
    int x = (width() - s.width()) / 2;
    int y = (height() - s.height()) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = width() - s.width();
    if (m_alignment & Qt::AlignTop)
        y = 0;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - s.height();
    return QRect(QPoint(x, y), s);
}

QRect ImageDisplay::drawnRect() const { return m_image.isNull() ? QRect() : fitRect(m_image.size()); }

void ImageDisplay::paintEvent(QPaintEvent*) {
    const QImage& shown = m_image.isNull() ? m_placeholder : m_image;
    if (shown.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    p.drawImage(fitRect(shown.size()), shown);
}

void ImageDisplay::mousePressEvent(QMouseEvent* e) {
    // With nobody connected to clicked, the press is ignored and goes on to the parent widget.
    if (!receivers(SIGNAL(clicked()))) return e->ignore();
    m_pressed = true;
}

void ImageDisplay::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) return e->ignore();
    m_pressed = false;
    // A release outside the widget ends the press without a click.
    if (rect().contains(e->position().toPoint())) emit clicked();
}
