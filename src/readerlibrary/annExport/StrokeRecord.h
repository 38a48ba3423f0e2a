#pragma once
// One stroke as the annotation layer draws it and the store keeps it: the
// tool's identifier, the width and colour, and the points, in page-image
// pixels. The stored form is [[width, rgb, tool], [x, y], [x, y]...]
// (AnnotationStore); coordinates read from it may be numbers or decimal texts.
#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <optional>

struct StrokeRecord {
    QString tool;
    double width = 0;
    quint32 color = 0;
    QList<QPointF> points;

    // A dot: one point, or two equal ones; two different points are a line.
    bool isDot() const { return points.size() == 1 || (points.size() == 2 && points[0] == points[1]); }

    QVariantList toVariant() const;
    // The record of a stored stroke; nullopt when it has no header of width,
    // colour and tool. Elements that are no point are left out, and so are
    // numbers that do not read (they count as 0).
    static std::optional<StrokeRecord> fromVariant(const QVariant& stored);
    // A stored number: a number, or a decimal text after an import; 0 for
    // anything else and for what is not finite.
    static double numberOf(const QVariant& v);
};
