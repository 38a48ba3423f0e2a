/*
 * Paints the splash picture centred on black, shrunk to fit with its proportions kept but never
 * enlarged: a 400x200 picture keeps that size in an 800x800 widget.
 */
#include "platform/ui/SplashScreen.h"
#include <QPainter>

SplashScreen::SplashScreen(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull()) return;
    QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    if (s.width() > m_image.width()) s = m_image.size();  // no upscaling
    QRect target(QPoint(0, 0), s);
    target.moveCenter(rect().center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}
