/*
 * Turns the JSON entries of a zone list into zones with their actions. Both constructors pass the
 * members through the static conversions, which report no errors: an absent or null member takes
 * the fallback, and an unreadable number becomes 0. The identifier and the markup group are worked
 * out from the public fields on each call, so they follow later changes to those fields.
 */
#include "readerlibrary/zones/FolarioZone.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
// Cuts the fraction towards zero (-2.7 gives -2) and holds the result within int, so 3e9 gives
// 2147483647. The checks come before the cast because casting an out-of-range double to int is
// undefined; NaN and infinity give 0.
int clampToInt(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    if (d > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (d < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(d);
}
}  // namespace

// The fallback covers only an absent or null value; a text without leading digits, a boolean, an
// array or an object gives 0.
int FolarioZone::leadingInteger(const QJsonValue& v, int fallback) {
    if (v.isUndefined() || v.isNull()) return fallback;
    if (v.isDouble()) return clampToInt(v.toDouble());
    if (v.isBool()) return 0;
    if (!v.isString()) return 0;
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = lead.match(v.toString());
    if (!m.hasMatch()) return 0;
    // Going through double lets a long run of digits end at the int limit, where a direct integer
    // parse would fail.
    return clampToInt(m.captured(1).toDouble());
}

// Unlike leadingInteger, this parses the entire trimmed text as a number: "1e3" gives 1000 here
// and 1 there, and true gives 1 instead of 0.
int FolarioZone::wholeInteger(const QJsonValue& v, int fallback) {
    if (v.isUndefined() || v.isNull()) return fallback;
    if (v.isDouble()) return clampToInt(v.toDouble());
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (!v.isString()) return 0;
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? clampToInt(d) : 0;
}

double FolarioZone::number(const QJsonValue& v, double fallback) {
    if (v.isUndefined() || v.isNull()) return fallback;
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok) d = 0;
    }
    // Texts such as "inf" and "nan" parse successfully, so the result is tested once more and
    // becomes 0.
    return std::isfinite(d) ? d : 0;
}

QString FolarioZone::text(const QJsonValue& v, const QString& fallback) {
    if (v.isUndefined() || v.isNull()) return fallback;
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are written without exponent or fraction, so 7.0 gives "7". Below 1e15 the
        // double is exact and fits qint64.
        if (std::trunc(d) == d && std::fabs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return fallback;
}

ZoneAction::ZoneAction(const QJsonObject& e)
    : id(FolarioZone::leadingInteger(e.value(QLatin1String("id")))),
      targetType(FolarioZone::text(e.value(QLatin1String("target_type")))),
      targetName(FolarioZone::text(e.value(QLatin1String("target_name")))),
      zoneId(FolarioZone::leadingInteger(e.value(QLatin1String("zone_id")))) {}

FolarioZone::FolarioZone(const QJsonObject& e) {
    accountId = leadingInteger(e.value(QLatin1String("account_id")));
    enterMessage = text(e.value(QLatin1String("enter_message")));
    exitMessage = text(e.value(QLatin1String("exit_message")));
    group = text(e.value(QLatin1String("group")));
    id = wholeInteger(e.value(QLatin1String("id")));
    latitude = number(e.value(QLatin1String("latitude")));
    longitude = number(e.value(QLatin1String("longitude")));
    major = leadingInteger(e.value(QLatin1String("major")));
    minor = leadingInteger(e.value(QLatin1String("minor")));
    name = text(e.value(QLatin1String("name")));
    radius = leadingInteger(e.value(QLatin1String("radius")));
    type = text(e.value(QLatin1String("type")));
    uuid = text(e.value(QLatin1String("uuid")));
    minimumProximity = text(e.value(QLatin1String("minimumProximity")), QStringLiteral("FAR"));
    createdAt = text(e.value(QLatin1String("created_at")));
    updatedAt = text(e.value(QLatin1String("updated_at")));
    const QJsonValue actions = e.value(QLatin1String("zoneActions"));
    // Anything but an array leaves the action list empty, and entries that are not objects are
    // skipped.
    if (actions.isArray())
        for (const QJsonValue& a : actions.toArray())
            if (a.isObject()) zoneActions.append(ZoneAction(a.toObject()));
}

QString FolarioZone::identifier() const {
    if (type == GEOFENCE) return uuid.toUpper();
    // The minor number is left out, so beacons that differ only in it belong to one zone: uuid
    // "ab" with major 7 gives "AB-7".
    if (type == BEACON) return (uuid + QLatin1Char('-') + QString::number(major)).toUpper();
    return {};
}

QString FolarioZone::markupGroup() const {
    for (const ZoneAction& a : zoneActions)
        if (a.targetType == ZoneAction::ZONE_TARGET_TYPE_MARKUP_GROUP) return a.targetName;
    return {};
}

QString FolarioZone::toString() const {
    return QStringLiteral("name: ") + name + QStringLiteral(" identifier: ") + identifier() +
           QStringLiteral(" type: ") + type;
}
