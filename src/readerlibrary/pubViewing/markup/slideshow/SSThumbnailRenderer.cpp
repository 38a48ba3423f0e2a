/*
 * Decodes a slide's picture once, in the constructor, and paints it centred on a dark box. A
 * missing, unreadable or oversized picture leaves m_picture null and the box plain. setSelected()
 * switches shadow and frame; a tap only emits chosen().
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnailRenderer.h"
#include <QGraphicsDropShadowEffect>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include "readerlibrary/utils/Colors.h"

namespace {
constexpr int THUMB_W = 96, THUMB_H = 64;
}

SSThumbnailRenderer::SSThumbnailRenderer(int index, const QString& pictureFile, QWidget* parent)
    : QWidget(parent), m_index(index) {
    setFixedSize(THUMB_W, THUMB_H);
    setCursor(Qt::PointingHandCursor);
    if (!pictureFile.isEmpty()) {
        QImageReader reader(pictureFile);
        const QSize size = reader.size();
        // The size is checked before any pixels are decoded, so a huge picture is turned away
        // before memory is taken for it.
        if (size.isValid() && size.width() <= 8192 && size.height() <= 8192) {
            // Decoded small: the strip never holds full-size pictures.
            QSize scaled = size.scaled(THUMB_W * 2, THUMB_H * 2, Qt::KeepAspectRatio);
            // Has to be set before read(). The limit is 192 x 128, so a 4000 x 2000 picture is
            // decoded at 192 x 96.
            reader.setScaledSize(scaled);
            m_picture = reader.read();
        }
    }
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setBlurRadius(16);
    m_shadow->setOffset(8, 8);
    QColor c(QRgb(quint32(Colors::BRAND_COLOR) & 0xFFFFFF));
    c.setAlphaF(0.35f);
    m_shadow->setColor(c);
    m_shadow->setEnabled(false);
    setGraphicsEffect(m_shadow);
}

void SSThumbnailRenderer::setSelected(bool selected) {
    m_selected = selected;
    m_shadow->setEnabled(selected);
    update();
}

void SSThumbnailRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (!m_picture.isNull()) {
        QSizeF s = m_picture.size();
        // A picture decoded at 64 x 128 is drawn 32 x 64, starting at x 32.
        s.scale(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_picture);
    }
    if (m_selected) {
        p.setPen(QPen(QColor(0xFFFFFF), 3));
        p.setBrush(Qt::NoBrush);
        // The 3 wide pen straddles the rectangle's edge; this inset keeps the whole frame inside
        // the widget, where it is not clipped.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void SSThumbnailRenderer::mousePressEvent(QMouseEvent* e) { e->accept(); }

void SSThumbnailRenderer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (rect().contains(e->position().toPoint())) emit chosen(m_index);
}
