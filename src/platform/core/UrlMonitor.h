#pragma once
// Watches whether one address answers. A check is a HEAD request (no cache);
// the address counts as available when a complete HTTP answer arrives whose
// status is 2xx or 3xx, or 405/501 (the server is there but declines HEAD).
// status() is emitted after the first check of each start() and after every
// later check whose result differs from the previous one.
//
//   auto* m = new UrlMonitor(QUrl(url), this);
//   connect(m, &UrlMonitor::status, this, [m](bool up) { ... m->available() ... });
//   m->start();
#include <QObject>
#include <QUrl>

class HttpRequest;
class QTimer;

class UrlMonitor : public QObject {
    Q_OBJECT
public:
    explicit UrlMonitor(const QUrl& url, QObject* parent = nullptr);

    QUrl url() const { return m_url; }
    bool available() const { return m_available; }
    bool isRunning() const { return m_running; }

    // Checks at once, then every pollInterval ms while running (0, the
    // default: only the check at start and those asked for with checkNow()).
    void start();
    void stop();
    void checkNow();

    void setPollInterval(int ms) { m_pollIntervalMs = ms; }
    int pollInterval() const { return m_pollIntervalMs; }
    // Idle time-out of one check; default 10000 ms.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    void status(bool available);

private:
    void onResult(bool available);

    QUrl m_url;
    HttpRequest* m_request = nullptr;
    QTimer* m_poll = nullptr;
    bool m_available = false;
    bool m_running = false;
    bool m_reported = false;
    int m_pollIntervalMs = 0;
    int m_timeoutMs = 10000;
};
