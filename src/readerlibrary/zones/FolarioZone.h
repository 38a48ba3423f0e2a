#pragma once
// One zone of the publisher's zone list: a geofence (a circle around a
// point) or a beacon zone (a proximity UUID with a major number), with the
// messages shown on entering and leaving it and the actions attached to it
// (the markup group whose page markups it switches).
//
//   FolarioZone zone(jsonObject);      // one element of "locations"
//   zone.identifier();                 // "KELBRIN-HARBOUR", "F78...-7"
//   zone.markupGroup();                // target of its first MarkupGroup action
//
// Members that are absent take their defaults. Integer fields marked
// "leading" take the integer a text begins with ("150.9" gives 150, "12abc"
// gives 12); `id` takes the value as a whole ("12abc" gives 0).
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

class ZoneAction {
public:
    static inline const QString ZONE_TARGET_TYPE_MARKUP_GROUP = QStringLiteral("MarkupGroup");
    // What a page markup does with zones.
    static inline const QString FUNCTION_NONE = QStringLiteral("none");
    static inline const QString FUNCTION_ENABLE_IN_ZONE = QStringLiteral("enableInZone");
    static inline const QString FUNCTION_DISABLE_IN_ZONE = QStringLiteral("disableInZone");

    ZoneAction() = default;
    explicit ZoneAction(const QJsonObject& entry);

    int id = 0;          // leading
    QString targetType;  // "MarkupGroup" names a markup group
    QString targetName;
    int zoneId = 0;  // leading
};

class FolarioZone {
public:
    static inline const QString GEOFENCE = QStringLiteral("geofence");
    static inline const QString BEACON = QStringLiteral("beacon");

    FolarioZone() = default;
    explicit FolarioZone(const QJsonObject& entry);

    int accountId = 0;  // leading
    QString enterMessage;
    QString exitMessage;
    QString group;
    int id = 0;  // whole value
    double latitude = 0;
    double longitude = 0;
    int major = 0;  // leading
    int minor = 0;  // leading
    QString name;
    int radius = 0;  // leading, metres
    QString type;
    QString uuid;
    QString minimumProximity = QStringLiteral("FAR");
    QString createdAt;
    QString updatedAt;
    QList<ZoneAction> zoneActions;

    bool isGeofence() const { return type == GEOFENCE; }
    bool isBeacon() const { return type == BEACON; }
    // Geofence: the uuid in upper case; beacon zone: uuid "-" major in upper
    // case; any other type: empty.
    QString identifier() const;
    // The target name of the first "MarkupGroup" action; empty when none.
    QString markupGroup() const;
    QString toString() const;

    // The conversions of the zone list's members.
    static int leadingInteger(const QJsonValue& v, int fallback = 0);
    static int wholeInteger(const QJsonValue& v, int fallback = 0);
    static double number(const QJsonValue& v, double fallback = 0);
    static QString text(const QJsonValue& v, const QString& fallback = {});
};
