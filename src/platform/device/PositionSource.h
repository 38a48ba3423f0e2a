#pragma once
// The device's position: a source of position updates that several clients
// share. Each start() asks for updates and each stop() gives one request
// back; the source runs while any request is held. The Qt source wraps a
// QGeoPositionInfoSource (the platform's default, or an NMEA log replayed as
// a real source); the unavailable source reports that location is not
// supported here.
//
//   auto src = QtPositionSource::fromNmeaLog("/path/track.nmea");
//   src->positionUpdated.add([](const GeoPosition& p) { ... });
//   src->start();
#include <QObject>
#include <QString>
#include <memory>
#include "platform/core/Signal.h"

class QGeoPositionInfoSource;
class QGeoPositionInfo;

struct GeoPosition {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
};

class PositionSource {
public:
    virtual ~PositionSource() = default;

    virtual bool isSupported() const = 0;
    // Asks for updates (accuracy to ten metres, balanced power use); the
    // first start() starts the source.
    virtual void start() = 0;
    // Gives one start() back; the last one stops the source.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    Signal<const GeoPosition&> positionUpdated;
};

// Where the platform offers no position.
class UnavailablePositionSource : public PositionSource {
public:
    bool isSupported() const override { return false; }
    void start() override {}
    void stop() override {}
    bool isRunning() const override { return false; }
};

class QtPositionSource : public QObject, public PositionSource {
    Q_OBJECT
public:
    // Takes ownership of source; a null source is not supported.
    explicit QtPositionSource(QGeoPositionInfoSource* source, QObject* parent = nullptr);
    ~QtPositionSource() override;

    // The platform's default source; not supported when there is none.
    static std::unique_ptr<QtPositionSource> createDefault();
    // Replays a recorded NMEA log at the pace of its time stamps, as a real
    // source would deliver it. Not supported when the file cannot be opened.
    static std::unique_ptr<QtPositionSource> fromNmeaLog(const QString& path);

    bool isSupported() const override { return m_source != nullptr; }
    void start() override;
    void stop() override;
    bool isRunning() const override { return m_requests > 0 && m_source; }

private:
    void onUpdate(const QGeoPositionInfo& info);

    QGeoPositionInfoSource* m_source = nullptr;
    int m_requests = 0;
};
