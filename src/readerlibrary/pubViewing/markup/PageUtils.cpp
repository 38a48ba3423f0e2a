/*
 * Paints half-strength hot-spot shapes, reflects coordinates about a vertical axis and tests
 * points against boxes and polygons, working on the arguments alone.
 */
#include "readerlibrary/pubViewing/markup/PageUtils.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// Alpha is halved before it is clamped, so 1 gives 0.5 and anything from 2 up is opaque.
QColor fill(quint32 colour, double alpha) {
    QColor c(QRgb(colour & 0xFFFFFF));
    c.setAlphaF(float(std::clamp(alpha * 0.5, 0.0, 1.0)));
    return c;
}
}  // namespace

void PageUtils::drawRectangleOn(QPainter& p, quint32 colour, double alpha, double x, double y, double width,
                                double height) {
    p.fillRect(QRectF(x, y, width, height), fill(colour, alpha));
}

void PageUtils::drawPolygonOn(QPainter& p, quint32 colour, double alpha, const QList<QPointF>& points) {
    if (points.isEmpty()) return;
    QPainterPath path(points.first());
    for (int i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    p.fillPath(path, fill(colour, alpha));
}

QPointF PageUtils::mirrorPoint(QPointF point, double axis) {
    point.setX(2 * axis - point.x());
    return point;
}

QRectF PageUtils::mirrorRectangle(const QRectF& r, double axis) {
    // The old right edge becomes the new left one, which keeps the width positive: x 10, width 20
    // about axis 50 gives x 70.
    return QRectF(2 * axis - (r.x() + r.width()), r.y(), r.width(), r.height());
}

bool PageUtils::pointInBox(const QPointF& pt, const QRectF& r) {
    return pt.x() > r.left() && pt.x() < r.right() && pt.y() > r.top() && pt.y() < r.bottom();
}

bool PageUtils::pointInPolygon(const QPointF& pt, const QList<QPointF>& points) {
    bool inside = false;
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % n];
        if (a.y() == b.y()) continue;
        // Each edge owns its larger y but not its smaller one, so a line through a vertex shared
        // by two edges does not count it twice.
        const bool spans = (pt.y() > a.y() && pt.y() <= b.y()) || (pt.y() > b.y() && pt.y() <= a.y());
        if (!spans) continue;
        bool left;
        if (a.x() == b.x()) {
            left = pt.x() <= a.x();
        } else {
            const double slope = (b.y() - a.y()) / (b.x() - a.x());
            // The edge's x at the point's height: from (0,0) to (10,20) the slope is 2, so at y 10
            // the crossing is x 5.
            left = pt.x() <= (pt.y() - a.y()) / slope + a.x();
        }
        if (left) inside = !inside;
    }
    return inside;
}

bool PageUtils::hits(const QRectF& area, const QPointF& pt) {
    return pt.x() >= area.left() && pt.x() < area.right() && pt.y() >= area.top() && pt.y() < area.bottom();
}
