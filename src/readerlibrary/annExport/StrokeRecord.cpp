/*
 * Converts a stroke to and from the nested lists the store keeps. Writing is exact, while reading
 * is lenient: a missing header rejects the stroke, but a bad point is dropped and a bad number
 * becomes 0.
 */
#include "readerlibrary/annExport/StrokeRecord.h"
#include <cmath>

double StrokeRecord::numberOf(const QVariant& v) {
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // Qt's text conversion accepts "nan" and "inf" as numbers, so a successful parse alone is not
    // enough.
    return ok && std::isfinite(d) ? d : 0;
}

namespace {
double number(const QVariant& v) { return StrokeRecord::numberOf(v); }
}  // namespace

QVariantList StrokeRecord::toVariant() const {
    QVariantList record;
    record.reserve(points.size() + 1);
    record.append(QVariant(QVariantList{width, qint64(color), tool}));
    for (const QPointF& p : points) record.append(QVariant(QVariantList{p.x(), p.y()}));
    return record;
}

std::optional<StrokeRecord> StrokeRecord::fromVariant(const QVariant& stored) {
    const QVariantList record = stored.toList();
    if (record.isEmpty() || record.first().typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList header = record.first().toList();
    if (header.size() < 3) return std::nullopt;
    StrokeRecord stroke;
    stroke.width = number(header.at(0));
    // Goes through qint64 because converting a negative double straight to an unsigned type is
    // undefined; -1 becomes 0xFFFFFFFF this way.
    stroke.color = quint32(qint64(number(header.at(1))));
    stroke.tool = header.at(2).toString();
    // Starts at 1, since element 0 is the header.
    for (qsizetype i = 1; i < record.size(); ++i) {
        if (record.at(i).typeId() != QMetaType::QVariantList) continue;
        const QVariantList pt = record.at(i).toList();
        if (pt.size() < 2) continue;
        stroke.points.append(QPointF(number(pt.at(0)), number(pt.at(1))));
    }
    return stroke;
}
