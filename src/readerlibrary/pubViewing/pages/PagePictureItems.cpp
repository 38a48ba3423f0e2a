#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWidget>
#include "pagemovie/SwfRenderer.h"

void PreviewItem::setImage(const QImage& image) {
    m_image = image;
    update();
}

void PreviewItem::setBox(const QRectF& box) {
    if (box == m_box) return;
    prepareGeometryChange();
    m_box = box;
}

void PreviewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (m_image.isNull() || m_box.isEmpty()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(m_box, m_image);
}

void VectorPageItem::setMovie(SwfMoviePtr movie) {
    m_movie = std::move(movie);
    m_cache = QImage();
    update();
}

void VectorPageItem::setBox(const QRectF& box) {
    if (box == m_box) return;
    prepareGeometryChange();
    m_box = box;
    m_cache = QImage();
}

void VectorPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
    if (!m_movie || m_box.isEmpty()) return;
    const QSizeF frame = m_movie->frameSize();
    if (frame.width() <= 0 || frame.height() <= 0) return;
    const QTransform toDevice = painter->deviceTransform();
    // The visible part of the page on the device.
    QRect deviceRect = toDevice.mapRect(m_box).toAlignedRect();
    const QRect deviceBounds =
        widget ? widget->rect()
               : QRect(QPoint(0, 0), QSize(painter->device()->width(), painter->device()->height()));
    deviceRect &= deviceBounds;
    if (deviceRect.isEmpty()) return;
    const qreal dpr = painter->device()->devicePixelRatioF();
    if (m_cache.isNull() || m_cacheTransform != toDevice || m_cacheRect != deviceRect ||
        m_cache.devicePixelRatio() != dpr) {
        QImage image((QSizeF(deviceRect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // movie pixels -> item box -> device, then into this image.
            const QTransform movieToItem =
                QTransform::fromScale(m_box.width() / frame.width(), m_box.height() / frame.height()) *
                QTransform::fromTranslate(m_box.left(), m_box.top());
            const QTransform movieToImage = movieToItem * toDevice *
                                            QTransform::fromTranslate(-deviceRect.left(), -deviceRect.top()) *
                                            QTransform::fromScale(dpr, dpr);
            SwfRenderOptions options;
            options.drawBackground = true;
            SwfRenderer::render(p, *m_movie, movieToImage, QRectF(QPointF(0, 0), QSizeF(image.size())),
                                options);
        }
        image.setDevicePixelRatio(dpr);
        m_cache = image;
        m_cacheTransform = toDevice;
        m_cacheRect = deviceRect;
        ++m_renders;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(deviceRect.topLeft(), m_cache);
    painter->restore();
}
