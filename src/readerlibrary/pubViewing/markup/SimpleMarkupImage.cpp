/*
 * Decodes a picture file into memory and paints it into a box at the item's origin, stretched or
 * letterboxed. A source that is refused or unreadable still goes through setImage() as a null
 * image, so the earlier picture disappears.
 */
#include "readerlibrary/pubViewing/markup/SimpleMarkupImage.h"
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include "platform/core/Log.h"

namespace {
constexpr int MAX_IMAGE_SIDE = 8192;
}

SimpleMarkupImage::SimpleMarkupImage(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void SimpleMarkupImage::setSource(const QString& filePath) {
    QImage image;
    if (!filePath.isEmpty()) {
        QImageReader reader(filePath);
        // Asked before decoding, so that an oversized picture is never read. A format that cannot
        // tell its size is decoded anyway.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > MAX_IMAGE_SIDE || size.height() > MAX_IMAGE_SIDE))
            Log::warn(QStringLiteral("Markups"), QStringLiteral("picture too large, not shown: %1").arg(filePath));
        else
            image = reader.read();
        // Leaves out the oversized case, which has already been logged above.
        if (image.isNull() && (!size.isValid() || (size.width() <= MAX_IMAGE_SIDE && size.height() <= MAX_IMAGE_SIDE)))
            Log::warn(QStringLiteral("Markups"),
                      QStringLiteral("picture cannot be loaded: %1 (%2)").arg(filePath, reader.errorString()));
    }
    setImage(image);
}

void SimpleMarkupImage::setImage(const QImage& image) {
    m_image = image;
    update();
}

void SimpleMarkupImage::setScaleMode(ScaleMode mode) {
    m_mode = mode;
    update();
}

void SimpleMarkupImage::setSize(const QSizeF& size) {
    // Must precede the change of m_size, because boundingRect() is computed from it and the scene
    // has to drop the old area first.
    prepareGeometryChange();
    m_size = QSizeF(std::isfinite(size.width()) ? std::max(0.0, size.width()) : 0.0,
                    std::isfinite(size.height()) ? std::max(0.0, size.height()) : 0.0);
}

void SimpleMarkupImage::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    if (m_image.isNull() || m_size.isEmpty()) return;
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target(QPointF(0, 0), m_size);
    if (m_mode == ScaleMode::Letterbox) {
        // A 200 x 100 picture in a 100 x 100 box becomes 100 x 50, placed at y 25.
        QSizeF s = m_image.size();
        s.scale(m_size, Qt::KeepAspectRatio);
        target = QRectF(QPointF((m_size.width() - s.width()) / 2, (m_size.height() - s.height()) / 2), s);
    }
    p->drawImage(target, m_image);
}
