/*
 * Turns a radius, a start angle and a sweep into a filled sector path, rebuilt at each paint from
 * the stored values, which the setters change with a repaint only when the value differs.
 */
#include "readerlibrary/pubViewing/media/WedgeComp.h"

#include <QPainter>
#include <cmath>

WedgeComp::WedgeComp(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void WedgeComp::setRadius(double r) {
    if (r == m_radius) return;
    m_radius = r;
    const int side = int(std::ceil(2 * r));
    resize(side, side);
    update();
}

void WedgeComp::setArc(double degrees) {
    if (degrees == m_arc) return;
    m_arc = degrees;
    update();
}

void WedgeComp::setStart(int degrees) {
    if (degrees == m_start) return;
    m_start = degrees;
    update();
}

void WedgeComp::setColor(const QColor& c) {
    if (c == m_color) return;
    m_color = c;
    update();
}

QPainterPath WedgeComp::wedgePath(QPointF centre, double radius, double start, double arc) {
    QPainterPath path;
    // A zero sweep must stop here, since it would give zero segments and a division by zero below.
    if (arc == 0 || radius <= 0 || !std::isfinite(arc)) return path;
    arc = std::clamp(arc, -360.0, 360.0);
    // Each segment spans at most 45 degrees: a sweep of 100 gives 3 segments of about 33.3.
    const int segments = int(std::ceil(std::abs(arc) / 45.0));
    const double step = arc / segments * M_PI / 180.0;
    double angle = start * M_PI / 180.0;
    // Screen y grows downwards: counter-clockwise angles go up.
    auto at = [&](double a, double r) {
        return QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    };
    path.moveTo(centre);
    path.lineTo(at(angle, radius));
    // The control point lies where the tangents at both segment ends meet, outside the circle: at
    // 45 degrees, about 1.082 times the radius.
    const double controlRadius = radius / std::cos(step / 2);
    for (int i = 0; i < segments; ++i) {
        path.quadTo(at(angle + step / 2, controlRadius), at(angle + step, radius));
        angle += step;
    }
    path.closeSubpath();
    return path;
}

void WedgeComp::paintEvent(QPaintEvent*) {
    const QPainterPath path = wedgePath(QPointF(width() / 2.0, height() / 2.0), m_radius, m_start, m_arc);
    if (path.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawPath(path);
}
