/*
 * Turns a stream of positions into enter and leave reports for circular regions. The position
 * source runs while at least one region is held: the first region starts it and removing the last
 * one stops it. Each position is compared with the regions in the order they were added, and a
 * report goes out when a region's remembered state changes.
 */
#include "platform/device/GeofenceMonitor.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

PositionGeofenceMonitor::PositionGeofenceMonitor(PositionSource* source, QObject* parent)
    : QObject(parent), m_source(source) {
    if (m_source)
        m_listener = m_source->positionUpdated.add([this](const GeoPosition& p) { onPosition(p); }, this);
}

PositionGeofenceMonitor::~PositionGeofenceMonitor() {
    if (m_source) {
        m_source->positionUpdated.remove(m_listener);
        // With no regions left, stopMonitoring() has already stopped the source.
        if (!m_regions.isEmpty()) m_source->stop();
    }
}

double PositionGeofenceMonitor::distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double R = 6371000.0;
    const double rad = M_PI / 180.0;
    const double dphi = (lat2 - lat1) * rad;
    const double dlambda = (lon2 - lon1) * rad;
    const double a = std::sin(dphi / 2) * std::sin(dphi / 2) + std::cos(lat1 * rad) * std::cos(lat2 * rad) *
                                                                   std::sin(dlambda / 2) *
                                                                   std::sin(dlambda / 2);
    // One degree of latitude on the same meridian gives c = 0.0174533, so about 111195 m.
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return R * c;
}

bool PositionGeofenceMonitor::startMonitoring(const QString& identifier, double latitude, double longitude,
                                              double radiusMetres) {
    // NaN makes every range comparison false, so finiteness is tested separately.
    if (!isSupported() || identifier.isEmpty() || !std::isfinite(latitude) || !std::isfinite(longitude) ||
        !std::isfinite(radiusMetres) || radiusMetres <= 0 || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180)
        return false;
    const bool first = m_regions.isEmpty();
    if (!m_regions.contains(identifier)) m_order.append(identifier);
    // Replacing a region resets its state to unknown but keeps its place in the order; the next
    // position inside reports entered again.
    m_regions.insert(identifier, Region{latitude, longitude, radiusMetres, -1});
    if (first) m_source->start();
    QPointer<PositionGeofenceMonitor> self(this);
    // A region stopped before the event loop runs gets no started report.
    QTimer::singleShot(0, this, [self, identifier] {
        if (self && self->m_regions.contains(identifier)) self->monitoringStarted.dispatch(identifier);
    });
    return true;
}

void PositionGeofenceMonitor::stopMonitoring(const QString& identifier) {
    if (!m_regions.remove(identifier)) return;
    m_order.removeAll(identifier);
    if (m_regions.isEmpty()) m_source->stop();
    monitoringStopped.dispatch(identifier);
}

void PositionGeofenceMonitor::onPosition(const GeoPosition& p) {
    // Reports may change the regions; work on a copy of the order.
    const QStringList ids = m_order;
    for (const QString& id : ids) {
        auto it = m_regions.find(id);
        if (it == m_regions.end()) continue;
        const int inside =
            it->radius > distanceMetres(p.latitude, p.longitude, it->latitude, it->longitude) ? 1 : 0;
        const int before = it->inside;
        // Stored before dispatching, because a listener may change the regions and invalidate the
        // iterator.
        it->inside = inside;
        // With radius 300, distances of 350, 299 and 300 give no report, entered, then left:
        // unknown to outside is silent, and the edge counts as outside.
        if (inside == 1 && before != 1)
            entered.dispatch(id);
        else if (inside == 0 && before == 1)
            left.dispatch(id);
    }
}
