/*
 * A hand-painted round button that emits chosen() with its fixed index when released inside its
 * bounds, and leaves it to the owner to call setSelected().
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSIndicatorRenderer.h"
#include <QMouseEvent>
#include <QPainter>

SSIndicatorRenderer::SSIndicatorRenderer(int index, QWidget* parent) : QWidget(parent), m_index(index) {
    setFixedSize(18, 18);  // the 10 x 10 dot with room to hit it
    setCursor(Qt::PointingHandCursor);
}

void SSIndicatorRenderer::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void SSIndicatorRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(4, 4, 10, 10);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFFFFF));
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
        p.setBrush(QColor(255, 255, 255, 60));
    }
    // Drawing in by 0.6, half the 1.2 pen, keeps the ring's outer edge within the 10 x 10 square.
    p.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
}

void SSIndicatorRenderer::mousePressEvent(QMouseEvent* e) { e->accept(); }

void SSIndicatorRenderer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // A press dragged off the dot before release chooses nothing.
    if (rect().contains(e->position().toPoint())) emit chosen(m_index);
}
