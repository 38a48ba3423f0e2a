/*
 * Draws the image whole, in proportion and centred: 200 x 100 in a 100 x 100 widget becomes 100 x
 * 50, 25 down.
 */
#include "readerlibrary/components/ShowcaseImage.h"
#include <QPainter>

void ShowcaseImage::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) return;
    QSize s = m_image.size();
    s.scale(size(), Qt::KeepAspectRatio);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), m_image);
}
