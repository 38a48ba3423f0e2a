/*
 * Turns the outcome of HEAD requests into an up or down state. start() leads to checkNow(), whose
 * outcome reaches onResult(); that stores it, re-arms the single-shot poll timer and emits
 * status() for a first result or a change. While m_running is false, checks and results are
 * ignored.
 */
#include "platform/core/UrlMonitor.h"

#include "platform/core/HttpRequest.h"
#include <QTimer>

UrlMonitor::UrlMonitor(const QUrl& url, QObject* parent) : QObject(parent), m_url(url) {
    m_request = new HttpRequest(this);
    m_request->setCachePolicy(HttpRequest::CachePolicy::NoCache);
    connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& r) {
        const bool answered = r.failure == HttpResult::Failure::None;
        const bool up = answered && ((r.status >= 200 && r.status < 400) || r.status == 405 || r.status == 501);
        onResult(up);
    });
    m_poll = new QTimer(this);
    m_poll->setSingleShot(true);
    connect(m_poll, &QTimer::timeout, this, &UrlMonitor::checkNow);
}

void UrlMonitor::start() {
    m_running = true;
    m_reported = false;
    checkNow();
}

void UrlMonitor::stop() {
    m_running = false;  // the aborted check's report is ignored
    m_poll->stop();
    m_request->abort();
}

void UrlMonitor::checkNow() {
    if (!m_running) return;
    // A check asked for by hand replaces the pending poll.
    m_poll->stop();
    if (!m_url.isValid() || m_url.isEmpty()) {
        // Nothing to ask: report unavailable without touching the network.
        QTimer::singleShot(0, this, [this] { if (m_running) onResult(false); });
        return;
    }
    m_request->setIdleTimeout(m_timeoutMs);
    m_request->head(m_url);
}

void UrlMonitor::onResult(bool up) {
    if (!m_running) return;
    const bool changed = up != m_available;
    m_available = up;
    const bool announce = !m_reported || changed;
    m_reported = true;
    // The interval counts from the result: at 1000 ms, with checks taking 300 ms, checks begin
    // about 1300 ms apart.
    if (m_pollIntervalMs > 0) m_poll->start(m_pollIntervalMs);
    if (announce) emit status(up);
}
