#pragma once
// Timers on the UI thread's event loop.
//
// Timer fires `tick` every `delay` ms, `repeatCount` times (0 = until
// stopped), then `complete` once. It is a QTimer underneath, so QTest::qWait
// drives it in tests.
//
//   auto* t = new Timer(5000, 1, this);      // one-shot
//   t->complete.add([this] { endSession(); });
//   t->start();
//
//   Timer::once(100, this, [this] { startMoves(); });   // fire-and-forget
//
// Several `once` calls may be pending at the same time; each runs once. With
// a context, the callback is dropped when the context is destroyed first.
#include "platform/core/Signal.h"
#include <QObject>
#include <functional>

class QTimer;

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(int delayMs, int repeatCount = 0, QObject* parent = nullptr);
    ~Timer() override;

    void start();   // starts, or restarts the current period; the count goes on
    void stop();    // stops; start() resumes the count
    void reset();   // stops and sets the count back to 0
    bool running() const;

    int delay() const { return m_delay; }
    void setDelay(int ms);
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    // Ticks since the last reset.
    int currentCount() const { return m_count; }

    Signal<> tick;       // on every period
    Signal<> complete;   // after the last tick of a counted timer

    // Runs fn once, delayMs from now, on this thread. Returns the timer (owned
    // by context, or deleting itself after firing) so that it can be stopped.
    static Timer* once(int delayMs, QObject* context, std::function<void()> fn);
    // Runs fn every intervalMs until the returned timer is stopped or deleted.
    static Timer* every(int intervalMs, QObject* context, std::function<void()> fn);

private:
    void onTimeout();
    QTimer* m_timer;
    int m_delay;
    int m_repeatCount;
    int m_count = 0;
};
