/*
 * Loads the zone list, registers its zones with the platform and keeps the current zone up to date
 * from what the platform reports. Each load ends in rebuildFromCache, which replaces the list from
 * the store and starts a registration that moves from zone to zone as the services confirm them.
 * After the last zone a position is requested, to find a geofence the device is already in.
 * Geofence reports and that test set the zone through enterCheck and setCurrentZone, beacon
 * reports through zoneChangeCheck; both ways share m_currentZone, which also decides whether
 * markups are shown.
 */
#include "readerlibrary/zones/FolarioZoneManager.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("FolarioZoneManager");
FolarioZoneManager* g_instance = nullptr;
// Remembers the manager that i() created, so that resetForTests deletes that one and not a manager
// owned by a caller.
FolarioZoneManager* g_madeByI = nullptr;

LocalStore* zoneStore() { return LocalStore::named(FolarioZoneManager::STORE); }

// Counts from the first call, so only differences between two values have a meaning.
qint64 steadyMs() {
    static QElapsedTimer t;
    if (!t.isValid()) t.start();
    return t.elapsed();
}
}  // namespace

// Leaves the geofence monitor and the clock null; the manager's constructor fills them in.
ZonePlatform ZonePlatform::forThisDevice() {
    ZonePlatform p;
    if (Runtime::isAndroid())
        p.position = QtPositionSource::createDefault();
    else
        p.position = std::make_unique<UnavailablePositionSource>();
    p.beacons = std::make_unique<DesktopBeaconService>();
    return p;
}

FolarioZoneManager* FolarioZoneManager::i() {
    // The constructor enters the new manager in g_instance, which is why the return below is valid
    // without assigning it here.
    if (!g_instance) g_madeByI = new FolarioZoneManager();
    return g_instance;
}

FolarioZoneManager* FolarioZoneManager::existing() { return g_instance; }
void FolarioZoneManager::setInstance(FolarioZoneManager* manager) { g_instance = manager; }

void FolarioZoneManager::resetForTests() {
    // The destructor also clears g_instance if it still points to this manager; another installed
    // manager stays in place.
    delete g_madeByI;
    g_madeByI = nullptr;
}

FolarioZoneManager::FolarioZoneManager(ZonePlatform platform, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)) {
    // The first manager created becomes the installed one; later ones do not displace it.
    if (!g_instance) g_instance = this;
    // The position source has to be filled in first, because the default geofence monitor is built
    // on its raw pointer.
    if (!m_platform.position) m_platform.position = std::make_unique<UnavailablePositionSource>();
    if (!m_platform.geofences)
        m_platform.geofences = std::make_unique<PositionGeofenceMonitor>(m_platform.position.get());
    if (!m_platform.beacons) m_platform.beacons = std::make_unique<DesktopBeaconService>();
    if (!m_platform.clockMs) m_platform.clockMs = steadyMs;

    m_platform.position->positionUpdated.add([this](const GeoPosition& p) { onPosition(p); }, this);
    if (!Runtime::isAndroid()) return;
    BeaconService* beacons = m_platform.beacons.get();
    if (beacons->isSupported()) {
        beacons->monitoringStarted.add([this](const QString& id) { onMonitoringStarted(id); }, this);
        beacons->regionEntered.add(
            [](const QString& id) { Log::info(TAG, QStringLiteral("Entered beacon region ") + id); }, this);
        beacons->regionLeft.add([this](const QString& id) { onBeaconRegionLeft(id); }, this);
        beacons->rangingUpdate.add([this](const QList<BeaconReading>& b) { onRanging(b); }, this);
    } else {
        Log::info(TAG, QStringLiteral("Beacons: ") + beacons->unsupportedReason());
    }
    GeofenceMonitor* fences = m_platform.geofences.get();
    // Geofences depend on positions, so their reports are connected under the same condition that
    // registerNextZone tests before it starts a geofence.
    if (m_platform.position->isSupported()) {
        fences->monitoringStarted.add([this](const QString& id) { onMonitoringStarted(id); }, this);
        fences->monitoringStopped.add(
            [](const QString& id) { Log::info(TAG, QStringLiteral("Stopped monitoring ") + id); }, this);
        fences->entered.add([this](const QString& id) { onGeofenceEntered(id); }, this);
        fences->left.add([this](const QString& id) { onGeofenceLeft(id); }, this);
        getCurrentPosition();
    }
}

FolarioZoneManager::~FolarioZoneManager() {
    if (g_instance == this) g_instance = nullptr;
    if (g_madeByI == this) g_madeByI = nullptr;
    if (m_request) m_request->deleteLater();
    // The monitor uses the position source: it goes first.
    m_platform.geofences.reset();
}

QList<std::shared_ptr<const FolarioZone>> FolarioZoneManager::zones() const { return m_allZones; }

// ---- the zone list ------------------------------------------------------------

QUrl FolarioZoneManager::zoneListUrl(const QString& host, const QString& username) {
    // Encoding keeps characters with a meaning in a query from changing it: "a+b" becomes "a%2Bb".
    const QString user = QString::fromLatin1(QUrl::toPercentEncoding(username));
    return QUrl(
        host + QStringLiteral("/fencer/list.php?customer_email=") + user + QStringLiteral("&beacons=true"),
        QUrl::StrictMode);
}

void FolarioZoneManager::loadZones() {
    const QUrl url = zoneListUrl(AP::i()->host, LastLoginStore::username());
    // The request object is made once and reused, so its finished signal is connected a single
    // time.
    if (!m_request) {
        m_request = new HttpRequest(this);
        m_request->setCachePolicy(HttpRequest::CachePolicy::AllowCache);
        m_request->setIdleTimeout(30'000);
        m_request->setDeadline(60'000);
        m_request->setMaxBodySize(MAX_ANSWER_BYTES);
        connect(m_request, &HttpRequest::finished, this, &FolarioZoneManager::onZoneListAnswer);
    }
    // Without a usable address nothing is sent. The list is rebuilt at once, so zonesLoaded is
    // dispatched before loadZones returns.
    if (!url.isValid() ||
        !(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        Log::warn(TAG, QStringLiteral("No zone list address; the cached list is used"));
        rebuildFromCache();
        return;
    }
    m_request->get(url);
}

void FolarioZoneManager::onZoneListAnswer(const HttpResult& result) {
    if (result.ok()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(result.body, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            // Only an answer that parsed as an object replaces the stored list, so a failed or
            // garbled one leaves the last good list in the cache.
            zoneStore()->setValue(KEY_ZONE_DATA, doc.object().toVariantMap());
            zoneStore()->flush();
        } else {
            Log::warn(TAG, QStringLiteral("The zone list is not readable; the cached list is used"));
        }
    } else {
        Log::warn(TAG, QStringLiteral("The zone list could not be loaded (%1 %2); the cached list is used")
                           .arg(result.status)
                           .arg(result.errorText));
    }
    rebuildFromCache();
}

QList<std::shared_ptr<const FolarioZone>> FolarioZoneManager::zonesOf(const QVariantMap& zoneData) {
    QList<std::shared_ptr<const FolarioZone>> list;
    const QJsonArray locations = QJsonObject::fromVariantMap(zoneData).value(QLatin1String("locations")).toArray();
    for (const QJsonValue& v : locations) {
        // The limit counts zones kept, so skipped entries do not use it up. A missing "locations"
        // member gives an empty array and so an empty list.
        if (list.size() >= MAX_ZONES) break;
        if (v.isObject()) list.append(std::make_shared<const FolarioZone>(v.toObject()));
    }
    return list;
}

void FolarioZoneManager::rebuildFromCache() {
    const QVariant cached = zoneStore()->value(KEY_ZONE_DATA);
    // With nothing stored, the list already in memory stays as it is.
    if (cached.isValid()) m_allZones = zonesOf(cached.toMap());
    AP::i()->isUsingFolarioZone = !m_allZones.isEmpty();
    // Registration starts before zonesLoaded is dispatched, so listeners may run while services
    // have yet to confirm zones.
    if (!m_allZones.isEmpty()) startRegistration();
    zonesLoaded.dispatch();
}

// ---- registration -------------------------------------------------------------

void FolarioZoneManager::startRegistration() {
    // Starts one past the end because registerNextZone decrements first: three zones are taken as
    // 2, 1, 0, and -1 ends the run.
    m_zoneIndex = int(m_allZones.size());
    m_registering = true;
    registerNextZone();
}

// Offers zones to the services from the end of the list until one is accepted whose start is still
// to be reported, then returns; onMonitoringStarted calls it again for the next one. m_zoneIndex
// and m_registering carry the progress between these calls.
void FolarioZoneManager::registerNextZone() {
    // A service may report the start from inside its start call: the loop
    // below then goes on instead of being entered again.
    if (m_inRegisterCall) {
        m_startedDuringCall = true;
        return;
    }
    const bool locationSupported = m_platform.position->isSupported();
    const bool beaconsSupported = m_platform.beacons->isSupported();
    m_inRegisterCall = true;
    bool done = false;
    // A zone that is skipped or refused brings no started report: go on at
    // once with the next one rather than leave the rest unregistered.
    while (m_registering) {
        --m_zoneIndex;
        if (m_zoneIndex < 0) {
            m_registering = false;
            done = true;
            break;
        }
        const FolarioZone& zone = *m_allZones.at(m_zoneIndex);
        bool accepted = false;
        // Cleared for each zone, so that a report made during the previous start call is not taken
        // for this one.
        m_startedDuringCall = false;
        if (zone.isGeofence() && locationSupported) {
            accepted =
                m_platform.geofences->startMonitoring(zone.uuid, zone.latitude, zone.longitude, zone.radius);
        } else if (zone.isBeacon() && beaconsSupported) {
            // Each list load registers the zones again, so an earlier watch on the same region is
            // ended before the new one starts.
            m_platform.beacons->stopMonitoring(zone.uuid, zone.uuid);
            accepted = m_platform.beacons->startMonitoring(zone.uuid, zone.uuid);
        } else {
            // The type is neither geofence nor beacon, or the device lacks the service for it.
            continue;
        }
        Log::info(TAG, QStringLiteral("Start monitoring region ") + zone.type + QStringLiteral("(") +
                           zone.uuid + QStringLiteral(") ") +
                           (accepted ? QStringLiteral("SUCCESS") : QStringLiteral("FAILED")));
        // Three outcomes: a refused zone and one already reported as started both let the loop go
        // on, while an accepted zone without a report ends it here.
        if (accepted && !m_startedDuringCall) break;  // the next zone follows the started report
    }
    m_inRegisterCall = false;
    // Runs after the guard is lifted and only when the list is used up, not when the loop stopped
    // to wait for a report.
    if (done) checkIfInsideZone();
}

void FolarioZoneManager::onMonitoringStarted(const QString& regionId) {
    Log::info(TAG, QStringLiteral("Monitoring started: ") + regionId);
    // Reports that come when no registration is under way are only logged.
    if (m_registering) registerNextZone();
}

// ---- geofences ----------------------------------------------------------------

std::shared_ptr<const FolarioZone> FolarioZoneManager::zoneByUuid(const QString& uuid) const {
    // With duplicate uuids the zone that stands first in the list wins.
    for (const auto& z : m_allZones)
        if (z->uuid == uuid) return z;
    return nullptr;
}

std::shared_ptr<const FolarioZone> FolarioZoneManager::zoneByIdentifier(const QString& identifier) const {
    // Zones of an unknown type have an empty identifier, so an empty search text would match one
    // of them.
    if (identifier.isEmpty()) return nullptr;
    for (const auto& z : m_allZones)
        if (z->identifier() == identifier) return z;
    return nullptr;
}

void FolarioZoneManager::onGeofenceEntered(const QString& regionId) {
    Log::info(TAG, QStringLiteral("Entered region ") + regionId);
    if (auto zone = zoneByUuid(regionId)) enterCheck(zone);
}

void FolarioZoneManager::enterCheck(const std::shared_ptr<const FolarioZone>& zone) {
    // The registration's position test and a geofence report can both name the same zone; this
    // keeps the enter message from being posted twice. Comparing uuids also recognises the zone
    // after a reload has made new objects.
    if (m_currentZone && m_currentZone->uuid == zone->uuid) return;
    setCurrentZone(zone);
    if (!zone->enterMessage.isEmpty()) notify(zone->enterMessage);
}

void FolarioZoneManager::onGeofenceLeft(const QString& regionId) {
    Log::info(TAG, QStringLiteral("Left region ") + regionId);
    auto zone = zoneByUuid(regionId);
    if (!zone) return;
    // If another zone has become current in the meantime it stays current; the exit message of the
    // zone left is posted either way.
    if (m_currentZone && m_currentZone->uuid == zone->uuid) setCurrentZone(nullptr);
    if (!zone->exitMessage.isEmpty()) notify(zone->exitMessage);
}

// ---- beacons ------------------------------------------------------------------

int FolarioZoneManager::proximityRank(const QString& proximity) {
    // A lower rank is closer. A zone whose minimum proximity is an unknown text ranks 99 and so
    // accepts every reading.
    const QString p = proximity.toLower();
    if (p == QLatin1String("immediate")) return 0;
    if (p == QLatin1String("near")) return 1;
    if (p == QLatin1String("far")) return 2;
    return 99;
}

// Works in two passes: the first files each usable reading under its beacon's key, the second
// compares the averages of all beacons heard recently, including those absent from this report.
void FolarioZoneManager::onRanging(const QList<BeaconReading>& beacons) {
    const qint64 now = m_platform.clockMs();
    for (const BeaconReading& b : beacons) {
        const QString zoneId = (b.uuid + QLatin1Char('-') + QString::number(b.major)).toUpper();
        auto zone = zoneByIdentifier(zoneId);
        // A zone with minimum "near" (1) drops a "far" reading (2 > 1), while one with "FAR" takes
        // both.
        if (!zone || proximityRank(b.proximity) > proximityRank(zone->minimumProximity)) continue;
        // One NaN or infinite reading would spoil the beacon's mean for as long as it stayed in
        // the window.
        if (!std::isfinite(b.accuracy)) continue;
        const QString key = (zoneId + QLatin1Char('-') + QString::number(b.minor)).toUpper();
        auto it = m_beaconAccuracies.find(key);
        if (it == m_beaconAccuracies.end()) {
            it = m_beaconAccuracies.insert(key, BeaconAccuracy(b.accuracy, now));
            m_beaconOrder.append(key);
        }
        // This also runs for a window just created, so the first reading weighs double: 2.0
        // followed by 5.0 holds 5, 2, 2 with a mean of 3.0.
        it->add(b.accuracy, now);
    }
    QString closest;
    double best = 0;
    for (const QString& key : m_beaconOrder) {
        const BeaconAccuracy& a = m_beaconAccuracies[key];
        // An old beacon keeps its readings but is passed over until it is heard again; an age of
        // exactly 15000 ms still counts.
        if (now - a.updated() > BEACON_FRESH_MS) continue;
        // The empty test lets the first fresh beacon in whatever its mean, since best starts at 0.
        // After that a mean of 2.5 beats 3.0.
        if (closest.isEmpty() || a.accuracy() < best) {
            closest = key;
            best = a.accuracy();
        }
    }
    // When no beacon is fresh, the current beacon and zone are kept; silence alone does not end a
    // zone.
    if (closest.isEmpty() || closest == m_currentBeacon) return;
    m_currentBeacon = closest;
    Log::info(TAG, QStringLiteral("Closest beacon changed: ") + closest);
    // Cutting at the last dash removes the minor number, so "AB-7-12" looks up zone "AB-7". A
    // change between two beacons of one zone therefore goes no further than zoneChangeCheck.
    zoneChangeCheck(zoneByIdentifier(closest.left(closest.lastIndexOf(QLatin1Char('-')))));
}

void FolarioZoneManager::onBeaconRegionLeft(const QString& regionId) {
    Log::info(TAG, QStringLiteral("Left beacon region ") + regionId);
    // Forget the closest beacon, so that hearing it again enters its zone again.
    m_currentBeacon.clear();
    zoneChangeCheck(nullptr);
}

void FolarioZoneManager::zoneChangeCheck(const std::shared_ptr<const FolarioZone>& candidate) {
    // Covers the same object and the case where both are null.
    if (candidate == m_currentZone) return;
    // A reload makes new objects for the same zones, so the identifiers are compared as well;
    // otherwise the enter message would be posted again.
    if (candidate && m_currentZone && candidate->identifier() == m_currentZone->identifier()) return;
    // The exit message is posted only when no zone follows. Going straight from one zone to
    // another posts just the new zone's enter message.
    if (!candidate && m_currentZone && !m_currentZone->exitMessage.isEmpty())
        notify(m_currentZone->exitMessage);
    m_currentZone = candidate;
    Log::info(
        TAG, QStringLiteral("Current zone: ") + (candidate ? candidate->toString() : QStringLiteral("none")));
    if (candidate && !candidate->enterMessage.isEmpty()) notify(candidate->enterMessage);
    folarioZoneChanged.dispatch();
}

void FolarioZoneManager::setCurrentZone(const std::shared_ptr<const FolarioZone>& zone) {
    // Stored before the dispatch, so that listeners asking for currentZone get the new one. No
    // check for a real change is made here; the callers do that.
    m_currentZone = zone;
    Log::info(TAG, QStringLiteral("Current zone: ") + (zone ? zone->toString() : QStringLiteral("none")));
    folarioZoneChanged.dispatch();
}

void FolarioZoneManager::notify(const QString& message) {
    C::showNotification(message, RM::s(QStringLiteral("notifications.zoneMessage")));
}

// ---- position -----------------------------------------------------------------

void FolarioZoneManager::getCurrentPosition() {
    if (Runtime::isDesktop() || !m_platform.position->isSupported()) return;
    if (m_waitingForFix) return;  // the pending fix answers this call too
    // Set before start, because onPosition discards a position that arrives while the flag is
    // down, and a source may report from inside the call.
    m_waitingForFix = true;
    m_platform.position->start();
}

void FolarioZoneManager::onPosition(const GeoPosition& p) {
    if (!m_waitingForFix) return;
    m_waitingForFix = false;
    // One request takes one position. The flag is already down when listeners are told, so a
    // listener may ask for another.
    m_platform.position->stop();
    m_position = p;
    Log::info(
        TAG,
        QStringLiteral("location updated: [%1,%2]").arg(p.latitude, 0, 'g', 10).arg(p.longitude, 0, 'g', 10));
    currentPositionChanged.dispatch();
}

void FolarioZoneManager::checkIfInsideZone() {
    if (Runtime::isDesktop() || !m_platform.position->isSupported()) return;
    Log::info(TAG, QStringLiteral("Checking whether the device is inside a zone"));
    // The listener is attached once and stays, so each later position, whoever asked for it, is
    // tested against the geofences too.
    if (!m_containmentAttached) {
        m_containmentAttached = true;
        currentPositionChanged.add([this] { containmentTest(); }, this);
    }
    getCurrentPosition();
}

double FolarioZoneManager::distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    // The same great circle as the geofence monitor's, so that a zone and its
    // geofence never disagree on who is inside.
    return PositionGeofenceMonitor::distanceMetres(lat1, lon1, lat2, lon2);
}

void FolarioZoneManager::containmentTest() {
    if (!m_position) return;
    if (m_allZones.isEmpty()) {
        Log::info(TAG, QStringLiteral("No zones to check."));
        return;
    }
    for (const auto& z : m_allZones) {
        if (!z->isGeofence()) continue;
        // The distance has to be smaller than the radius: with radius 100, 99.9 m is inside and
        // 100 m is not, and a radius of 0 contains nothing. The first match in list order wins.
        // Finding none leaves the current zone unchanged, as leaving is handled by the geofence
        // reports.
        if (z->radius >
            distanceMetres(m_position->latitude, m_position->longitude, z->latitude, z->longitude)) {
            enterCheck(z);
            return;
        }
    }
}

// ---- markups ------------------------------------------------------------------

bool FolarioZoneManager::isMarkupShown(const QString& zoneFunction, const QString& markupGroup) const {
    if (!AP::i()->isUsingFolarioZone) return true;
    // For a markup of group "A" in a zone whose group is "B" this is false, so "enableInZone"
    // hides it and "disableInZone" shows it. Having no current zone gives the same result, even
    // for a markup without a group.
    const bool inZone =
        m_currentZone && (markupGroup.isEmpty() || markupGroup == m_currentZone->markupGroup());
    if (zoneFunction == ZoneAction::FUNCTION_ENABLE_IN_ZONE) return inZone;
    if (zoneFunction == ZoneAction::FUNCTION_DISABLE_IN_ZONE) return !inZone;
    // "none" and unknown functions leave the markup visible.
    return true;
}
