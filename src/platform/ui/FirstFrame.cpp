#include "platform/ui/FirstFrame.h"
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include "platform/ui/GuardedApplication.h"

namespace {

struct HeldWork {
    QPointer<QObject> context;
    std::function<void()> fn;
};

bool g_held = false;
int g_hold = 0;  // counts the holds: a release meant for an earlier one does nothing

void releaseHold(int hold) {
    if (hold == g_hold) FirstFrame::release();
}
QList<HeldWork>& heldWork() {
    static QList<HeldWork> work;
    return work;
}

// Sees the watched window's first exposure: the window paints its first
// frame while that event is handled, so the work is released from the event
// loop right after it.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* window, int hold) : QObject(window), m_hold(hold) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [hold = m_hold] { releaseHold(hold); });
            deleteLater();
        }
        return false;
    }

private:
    int m_hold;
};

}  // namespace

void FirstFrame::hold() {
    if (g_held) return;
    g_held = true;
    ++g_hold;
}

bool FirstFrame::isHeld() { return g_held; }

void FirstFrame::watch(QWidget* window) {
    if (!g_held || !window) return;
    window->winId();  // the native window, made now if it is not shown yet
    if (QWindow* handle = window->windowHandle()) new ExposeWatch(handle, g_hold);
    QTimer::singleShot(FALLBACK_MS, qApp, [hold = g_hold] { releaseHold(hold); });
}

void FirstFrame::later(QObject* context, std::function<void()> fn) {
    if (!g_held) {
        fn();
        return;
    }
    heldWork().append({context, std::move(fn)});
}

void FirstFrame::release() {
    if (!g_held) return;
    g_held = false;
    // Work handed in while the held work runs (nothing is held any more)
    // runs at once.
    const QList<HeldWork> work = std::exchange(heldWork(), {});
    for (const HeldWork& w : work)
        if (w.context) GuardedApplication::runGuarded(w.fn);
}
