/*
 * Gives a zone test a clean state and services that it drives by hand. setUp moves the reader onto
 * a new storage folder and installs recording notifications; tearDown resets the shared manager,
 * settings, stores and platform. The position source and the geofence monitor keep a record of
 * what they were asked, and tests send reports by dispatching on their inherited signals.
 */
#pragma once
// Set-up of the zone tests: a fresh storage folder and stores, recorded
// notifications, and platform services the tests drive.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/BeaconService.h"
#include "platform/device/GeofenceMonitor.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/PositionSource.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"

// A position source whose fixes the test hands in.
class FedPositionSource : public PositionSource {
public:
    bool isSupported() const override { return supported; }
    // running counts open requests, so two starts need two stops. starts only grows, which lets a
    // test prove that no position was asked for at all.
    void start() override {
        ++starts;
        ++running;
    }
    void stop() override {
        if (running > 0) --running;
    }
    bool isRunning() const override { return running > 0; }
    // Sends the fix even when the source is not running, so a test can check that unwanted
    // positions are ignored.
    void feed(double lat, double lon) { positionUpdated.dispatch(GeoPosition{lat, lon}); }
    bool supported = true;
    int starts = 0;
    int running = 0;
};

// A geofence monitor that records the regions asked for; the test sends its
// reports. Accepted regions report monitoringStarted at once when autoStart.
class RecordingGeofences : public GeofenceMonitor {
public:
    bool isSupported() const override { return true; }
    // A refused region stays in asked but does not enter regions. With autoStart the started
    // report is sent before this call returns, so the listener must cope with being called from
    // inside it.
    bool startMonitoring(const QString& id, double lat, double lon, double radius) override {
        asked.append(id);
        if (refuse.contains(id)) return false;
        regions.append(id);
        Q_UNUSED(lat)
        Q_UNUSED(lon)
        Q_UNUSED(radius)
        if (autoStart) monitoringStarted.dispatch(id);
        return true;
    }
    void stopMonitoring(const QString& id) override { regions.removeAll(id); }
    QStringList monitoredRegions() const override { return regions; }
    QStringList asked;
    QStringList regions;
    QStringList refuse;
    bool autoStart = true;
};

struct ZonesFixture {
    std::unique_ptr<QTemporaryDir> storage;
    // Not owned: LocalNotifications holds the object once setUp has handed it over.
    RecordingLocalNotifications* notes = nullptr;

    void setUp() {
        // Clears leftovers first, so setUp also works when no tearDown came before it. The old
        // folder goes when storage is replaced.
        tearDown();
        storage = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(storage->path(), qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app");
        auto n = std::make_unique<RecordingLocalNotifications>();
        notes = n.get();
        LocalNotifications::setInstance(std::move(n));
    }
    void tearDown() {
        FolarioZoneManager::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        Runtime::resetForTests();
    }
    QStringList postedBodies() const {
        QStringList out;
        for (const auto& n : notes->posted) out.append(n.body);
        return out;
    }
};

// major is written as text, and uuid also serves as the name. An empty minimumProximity is left
// out altogether, so that the record's own default applies.
inline QJsonObject zoneJson(const QString& type, const QString& uuid, int major = 0,
                            const QString& enter = {}, const QString& exit = {},
                            const QString& minimumProximity = {}) {
    QJsonObject o{{"type", type}, {"uuid", uuid},           {"major", QString::number(major)},
                  {"name", uuid}, {"enter_message", enter}, {"exit_message", exit}};
    if (!minimumProximity.isEmpty()) o.insert("minimumProximity", minimumProximity);
    return o;
}
