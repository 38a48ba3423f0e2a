#pragma once
// Follows where the device is with respect to the publisher's zones: fetches
// the zone list for the logged-in user (cached in the store "folariozones"),
// has the geofence monitor watch each geofence and the beacon service each
// beacon region, picks the closest beacon from the ranging reports, keeps the
// current zone and the last position, posts a zone's enter and exit messages
// as local notifications and announces every change of the current zone.
//
//   FolarioZoneManager zones(ZonePlatform::forThisDevice());
//   zones.folarioZoneChanged.add([&] { redraw(zones.currentZone()); });
//   zones.loadZones();                 // Android: after each catalogue load
//
// Zones are followed on Android: there the manager listens to the platform's
// reports from its creation on. On desktop getCurrentPosition() and
// checkIfInsideZone() do nothing. UI thread only.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include "platform/core/Signal.h"
#include "platform/device/BeaconService.h"
#include "platform/device/GeofenceMonitor.h"
#include "platform/device/PositionSource.h"
#include "readerlibrary/zones/BeaconAccuracy.h"
#include "readerlibrary/zones/FolarioZone.h"

class HttpRequest;
struct HttpResult;

// What the manager asks of the platform. Null members get the platform's
// own: the geofence monitor is made over the position source.
struct ZonePlatform {
    std::unique_ptr<PositionSource> position;
    std::unique_ptr<GeofenceMonitor> geofences;
    std::unique_ptr<BeaconService> beacons;
    std::function<qint64()> clockMs;  // monotonic milliseconds; default: a steady clock

    // Android: the platform's default position source; elsewhere none. The
    // desktop has no beacon service.
    static ZonePlatform forThisDevice();
};

class FolarioZoneManager : public QObject {
    Q_OBJECT
public:
    static inline const QString STORE = QStringLiteral("folariozones");
    static inline const QString KEY_ZONE_DATA = QStringLiteral("zoneData");
    static constexpr qint64 BEACON_FRESH_MS = 15000;
    // Bounds on an answer: its size and the zones taken from it.
    static constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_ZONES = 2000;

    // The installed manager; without one, one is made and kept here.
    static FolarioZoneManager* i();
    static FolarioZoneManager* existing();
    static void setInstance(FolarioZoneManager* manager);
    static void resetForTests();

    explicit FolarioZoneManager(ZonePlatform platform = ZonePlatform::forThisDevice(),
                                QObject* parent = nullptr);
    ~FolarioZoneManager() override;

    // The zone the device is in; null for none.
    std::shared_ptr<const FolarioZone> currentZone() const { return m_currentZone; }
    // The last position received; none while none was obtained.
    std::optional<GeoPosition> currentPosition() const { return m_position; }
    // The zone list, in the order of the answer.
    QList<std::shared_ptr<const FolarioZone>> zones() const;

    // Dispatched whenever currentZone changes.
    Signal<> folarioZoneChanged;
    // Dispatched on every position received.
    Signal<> currentPositionChanged;
    // Dispatched when a zone-list load has ended (answer or failure) and the
    // list has been rebuilt.
    Signal<> zonesLoaded;

    // Fetches the zone list, refreshes the cache from a 2xx answer that reads
    // as a JSON object, rebuilds the zone list from the cache, sets
    // AP::isUsingFolarioZone and registers the zones. Returns at once.
    void loadZones();
    // Asks once for the device position (nothing on desktop or without location).
    void getCurrentPosition();
    // Asks for the position and enters the first geofence that contains it.
    void checkIfInsideZone();

    // Whether a page markup with this zone function and markup group is shown
    // now: zones affect markups only while AP::isUsingFolarioZone is true; a
    // markup is in its zone when there is a current zone and the markup has
    // no group or the current zone's markup group.
    bool isMarkupShown(const QString& zoneFunction, const QString& markupGroup) const;

    // The zones of a stored zone list (its "locations" array), at most
    // MAX_ZONES; entries that are not objects are skipped.
    static QList<std::shared_ptr<const FolarioZone>> zonesOf(const QVariantMap& zoneData);

    // The zone-list address for a user name (percent-encoded).
    static QUrl zoneListUrl(const QString& host, const QString& username);
    // "immediate" 0, "near" 1, "far" 2 (any case), any other text 99.
    static int proximityRank(const QString& proximity);
    // Haversine distance in metres over the mean Earth radius.
    static double distanceMetres(double lat1, double lon1, double lat2, double lon2);

    // The beacon readings held per beacon key (uuid-major-minor, upper case).
    const QHash<QString, BeaconAccuracy>& beaconAccuracies() const { return m_beaconAccuracies; }
    QString currentBeacon() const { return m_currentBeacon; }

private:
    void onZoneListAnswer(const HttpResult& result);
    void rebuildFromCache();
    void startRegistration();
    void registerNextZone();
    void onMonitoringStarted(const QString& regionId);

    void onGeofenceEntered(const QString& regionId);
    void onGeofenceLeft(const QString& regionId);
    void onRanging(const QList<BeaconReading>& beacons);
    void onBeaconRegionLeft(const QString& regionId);
    void onPosition(const GeoPosition& p);
    void containmentTest();

    std::shared_ptr<const FolarioZone> zoneByUuid(const QString& uuid) const;
    std::shared_ptr<const FolarioZone> zoneByIdentifier(const QString& identifier) const;
    void enterCheck(const std::shared_ptr<const FolarioZone>& zone);
    void zoneChangeCheck(const std::shared_ptr<const FolarioZone>& candidate);
    void setCurrentZone(const std::shared_ptr<const FolarioZone>& zone);
    static void notify(const QString& message);

    ZonePlatform m_platform;
    QPointer<HttpRequest> m_request;
    QList<std::shared_ptr<const FolarioZone>> m_allZones;
    std::shared_ptr<const FolarioZone> m_currentZone;
    std::optional<GeoPosition> m_position;
    int m_zoneIndex = -1;
    bool m_registering = false;
    bool m_inRegisterCall = false;
    bool m_startedDuringCall = false;
    bool m_waitingForFix = false;
    bool m_containmentAttached = false;
    QString m_currentBeacon;
    QHash<QString, BeaconAccuracy> m_beaconAccuracies;
    QList<QString> m_beaconOrder;  // keys in the order first heard (ties go to the first)
};
