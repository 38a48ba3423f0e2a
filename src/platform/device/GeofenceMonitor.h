#pragma once
// Geofences: circular regions that the device's position is checked
// against. startMonitoring() answers whether the region was accepted; an
// accepted region reports monitoringStarted (after the call returns), then
// entered when a position lies inside it (distance below the radius) and
// left when a later one lies outside. The position geofence monitor does
// this over a PositionSource, which it keeps running while it monitors.
//
//   PositionGeofenceMonitor fences(source);
//   fences.entered.add([](const QString& id) { ... });
//   fences.startMonitoring("harbour", 54.32, 10.14, 300);
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include "platform/core/Signal.h"
#include "platform/device/PositionSource.h"

class GeofenceMonitor {
public:
    virtual ~GeofenceMonitor() = default;
    virtual bool isSupported() const = 0;
    // Monitors the circle of radiusMetres around (latitude, longitude) under
    // identifier, replacing a region of that identifier. False when refused.
    virtual bool startMonitoring(const QString& identifier, double latitude, double longitude,
                                 double radiusMetres) = 0;
    virtual void stopMonitoring(const QString& identifier) = 0;
    virtual QStringList monitoredRegions() const = 0;

    Signal<const QString&> monitoringStarted;
    Signal<const QString&> monitoringStopped;
    Signal<const QString&> entered;
    Signal<const QString&> left;
};

class PositionGeofenceMonitor : public QObject, public GeofenceMonitor {
    Q_OBJECT
public:
    // source is not owned and must outlive the monitor.
    explicit PositionGeofenceMonitor(PositionSource* source, QObject* parent = nullptr);
    ~PositionGeofenceMonitor() override;

    bool isSupported() const override { return m_source && m_source->isSupported(); }
    bool startMonitoring(const QString& identifier, double latitude, double longitude,
                         double radiusMetres) override;
    void stopMonitoring(const QString& identifier) override;
    QStringList monitoredRegions() const override { return m_order; }

    // Great-circle distance in metres (haversine, mean Earth radius 6371000 m).
    static double distanceMetres(double lat1, double lon1, double lat2, double lon2);

private:
    struct Region {
        double latitude = 0;
        double longitude = 0;
        double radius = 0;
        int inside = -1;  // -1 unknown, 0 outside, 1 inside
    };
    void onPosition(const GeoPosition& p);

    PositionSource* m_source = nullptr;
    int m_listener = 0;
    QHash<QString, Region> m_regions;
    QStringList m_order;
};
