#pragma once
// Beacon regions: monitoring the region of a beacon proximity UUID and
// ranging the beacons heard in it. A Linux desktop has no beacon service:
// the desktop service reports that beacons are not supported and accepts
// nothing. The scripted service accepts regions and lets a test deliver the
// service's reports.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include "platform/core/Signal.h"

struct BeaconReading {
    QString uuid;
    int major = 0;
    int minor = 0;
    QString proximity;    // "immediate", "near", "far" or "unknown"
    double accuracy = 0;  // estimated distance in metres; smaller is closer
};

class BeaconService {
public:
    virtual ~BeaconService() = default;
    virtual bool isSupported() const = 0;
    // Why the service is not there (empty when supported).
    virtual QString unsupportedReason() const { return {}; }
    // Monitors every beacon of proximityUuid under regionId; false when refused.
    virtual bool startMonitoring(const QString& proximityUuid, const QString& regionId) = 0;
    virtual void stopMonitoring(const QString& proximityUuid, const QString& regionId) = 0;

    Signal<const QString&> monitoringStarted;  // region id
    Signal<const QString&> regionEntered;      // region id
    Signal<const QString&> regionLeft;         // region id
    Signal<const QList<BeaconReading>&> rangingUpdate;
};

class DesktopBeaconService : public BeaconService {
public:
    bool isSupported() const override { return false; }
    QString unsupportedReason() const override { return QStringLiteral("not supported"); }
    bool startMonitoring(const QString&, const QString&) override { return false; }
    void stopMonitoring(const QString&, const QString&) override {}
};

// Accepts every region (unless refuse names its id) and records the calls.
// With reportStarted (the default) an accepted region reports
// monitoringStarted once the call has returned; the test sends the other
// reports through the signals.
class ScriptedBeaconService : public BeaconService {
public:
    bool isSupported() const override { return true; }
    bool startMonitoring(const QString& proximityUuid, const QString& regionId) override {
        calls.append(QStringLiteral("start ") + proximityUuid + QLatin1Char(' ') + regionId);
        if (refuse.contains(regionId)) return false;
        monitored.append(regionId);
        if (reportStarted) {
            const QString id = regionId;
            QMetaObject::invokeMethod(
                &m_context, [this, id] { monitoringStarted.dispatch(id); }, Qt::QueuedConnection);
        }
        return true;
    }
    void stopMonitoring(const QString& proximityUuid, const QString& regionId) override {
        calls.append(QStringLiteral("stop ") + proximityUuid + QLatin1Char(' ') + regionId);
        monitored.removeAll(regionId);
    }

    bool reportStarted = true;
    QStringList refuse;
    QStringList monitored;
    QStringList calls;

private:
    QObject m_context;  // queued reports go with the service
};
