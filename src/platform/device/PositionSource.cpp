/*
 * Counts start() and stop() requests in front of one Qt position source and passes its valid fixes
 * on through positionUpdated. The factories give the constructor either a source or null; with
 * null the object stays usable, but start() and stop() do nothing and no update arrives.
 */
#include "platform/device/PositionSource.h"

#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include "platform/core/Log.h"

namespace {
const QString TAG = QStringLiteral("PositionSource");
}

QtPositionSource::QtPositionSource(QGeoPositionInfoSource* source, QObject* parent)
    : QObject(parent), m_source(source) {
    if (!m_source) return;
    m_source->setParent(this);
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &QtPositionSource::onUpdate);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [](QGeoPositionInfoSource::Error e) {
        Log::info(TAG, QStringLiteral("source error %1").arg(int(e)));
    });
}

QtPositionSource::~QtPositionSource() = default;

std::unique_ptr<QtPositionSource> QtPositionSource::createDefault() {
    return std::make_unique<QtPositionSource>(QGeoPositionInfoSource::createDefaultSource(nullptr));
}

std::unique_ptr<QtPositionSource> QtPositionSource::fromNmeaLog(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        Log::warn(TAG, QStringLiteral("cannot open the NMEA log ") + path);
        return std::make_unique<QtPositionSource>(nullptr);
    }
    auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // The log file becomes a child of the source, so it lives as long as the source that reads it;
    // release() then leaves Qt the only owner.
    file->setParent(nmea);
    nmea->setDevice(file.release());
    return std::make_unique<QtPositionSource>(nmea);
}

void QtPositionSource::start() {
    if (!m_source) return;
    if (m_requests++ == 0) {
        // about ten metres, at the source's normal interval
        m_source->setUpdateInterval(0);
        m_source->startUpdates();
    }
}

void QtPositionSource::stop() {
    // A stop() without a matching start() is ignored, so the count stays at zero or above: two
    // starts need two stops.
    if (!m_source || m_requests == 0) return;
    if (--m_requests == 0) m_source->stopUpdates();
}

void QtPositionSource::onUpdate(const QGeoPositionInfo& info) {
    // An update that still arrives after the last stop() is dropped.
    if (m_requests == 0 || !info.isValid() || !info.coordinate().isValid()) return;
    positionUpdated.dispatch(GeoPosition{info.coordinate().latitude(), info.coordinate().longitude()});
}
