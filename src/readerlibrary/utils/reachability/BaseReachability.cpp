/*
 * Checks an address with a fresh URL monitor per test and passes its reports on to the flags and
 * the signal.
 */
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include "platform/core/Log.h"
#include "platform/core/UrlMonitor.h"
#include <QUrl>

BaseReachability::BaseReachability(const QString& server_, QObject* parent) : QObject(parent), server(server_) {}

BaseReachability::~BaseReachability() = default;

void BaseReachability::testConnectivity() {
    if (server.isEmpty()) {
        isOnline.set(false);
        return;
    }
    if (m_monitor) {  // only the newest monitor's results count
        m_monitor->stop();
        m_monitor->disconnect(this);
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
    m_monitor = new UrlMonitor(QUrl(server), this);
    connect(m_monitor, &UrlMonitor::status, this, &BaseReachability::onStatus);
    m_monitor->start();
    testing.set(true);
}

void BaseReachability::onStatus() {
    // Drops a report that does not come from the current monitor.
    if (!m_monitor || sender() != m_monitor) return;
    // metaObject() is virtual, so the log names the derived class.
    const QString cls = QString::fromLatin1(metaObject()->className());
    const bool up = m_monitor->available();
    Log::info(cls, cls + QStringLiteral(" Status change. Current status: ") +
                       (up ? QStringLiteral("true") : QStringLiteral("false")));
    // Set before the dispatch, so listeners read the new value; testing is still true while they
    // run.
    isOnline.set(up);
    onlineStatusChanged.dispatch();
    testing.set(false);
}
