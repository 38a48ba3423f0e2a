/*
 * Wraps a QTimer with a tick count that survives stop() and is cleared by reset(). A timeout
 * raises the count, dispatches tick and, once a non-zero repeat count is reached, stops and
 * dispatches complete. once() and every() return started timers built on these two signals.
 */
#include "platform/core/Timer.h"
#include "platform/core/Log.h"
#include <QPointer>
#include <QTimer>

Timer::Timer(int delayMs, int repeatCount, QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_delay(qMax(0, delayMs)), m_repeatCount(qMax(0, repeatCount)) {
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(m_delay);
    connect(m_timer, &QTimer::timeout, this, &Timer::onTimeout);
}

Timer::~Timer() = default;

void Timer::start() {
    if (m_repeatCount > 0 && m_count >= m_repeatCount) return;  // already complete: reset() first
    m_timer->start();
}

void Timer::stop() { m_timer->stop(); }

void Timer::reset() {
    m_timer->stop();
    m_count = 0;
}

bool Timer::running() const { return m_timer->isActive(); }

void Timer::setDelay(int ms) {
    m_delay = qMax(0, ms);
    m_timer->setInterval(m_delay);
}

void Timer::onTimeout() {
    ++m_count;
    const bool last = m_repeatCount > 0 && m_count >= m_repeatCount;
    // Stopped before tick goes out, so a listener that calls reset() and start() is not undone
    // afterwards.
    if (last) m_timer->stop();
    QPointer<Timer> self(this);  // a listener may delete the timer
    Log::guarded([&] { tick.dispatch(); });
    if (last && self) Log::guarded([&] { complete.dispatch(); });
}

Timer* Timer::once(int delayMs, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(delayMs, 1, context);
    t->complete.add([t, fn = std::move(fn)] {
        // Scheduled before fn runs, so the timer is freed even if fn throws.
        t->deleteLater();
        fn();
    });
    t->start();
    return t;
}

Timer* Timer::every(int intervalMs, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(intervalMs, 0, context);
    t->tick.add(std::move(fn));
    t->start();
    return t;
}
