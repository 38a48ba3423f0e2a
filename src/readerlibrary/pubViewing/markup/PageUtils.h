#pragma once
// Geometry of markup hot-spots: the fills and the mirroring of rectangles
// and points for pages laid out right to left.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

class PageUtils {
public:
    // Fills the rectangle in the colour at alpha x 0.5.
    static void drawRectangleOn(QPainter& p, quint32 colour, double alpha, double x, double y, double width,
                                double height);
    // Fills the polygon (closed from the last point to the first) at alpha x 0.5.
    static void drawPolygonOn(QPainter& p, quint32 colour, double alpha, const QList<QPointF>& points);
    // x becomes 2 x axis - x.
    static QPointF mirrorPoint(QPointF point, double axis);
    // (2 x axis - (x + width), y, width, height).
    static QRectF mirrorRectangle(const QRectF& r, double axis);
    // Strictly inside on all four sides.
    static bool pointInBox(const QPointF& point, const QRectF& r);
    // Even-odd test; horizontal edges never count.
    static bool pointInPolygon(const QPointF& point, const QList<QPointF>& points);
    // The hit rule of markups: left <= x < right and top <= y < bottom.
    static bool hits(const QRectF& area, const QPointF& point);
};
