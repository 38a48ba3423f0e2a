#pragma once
// Hands results from a pool thread back to the thread that started the work.
//
// A relay is made on the calling thread; the pool thread calls post() with
// functions that then run, in order, on the calling thread. Nothing runs once
// the context (if one was given) is gone. finish() posts the last function
// and frees the relay after it ran. The pool thread touches only the relay's
// queued calls, never the context.
#include "platform/core/Log.h"
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>

class AsyncRelay {
public:
    explicit AsyncRelay(QObject* context) : m_receiver(new QObject), m_context(context), m_hadContext(context) {}

    // Any thread.
    void post(std::function<void()> fn) { queue(std::move(fn), false); }
    void finish(std::function<void()> fn) { queue(std::move(fn), true); }

    // Starts work on the global pool with a fresh relay; work must call finish() once.
    static void run(QObject* context, std::function<void(AsyncRelay&)> work) {
        auto* relay = new AsyncRelay(context);
        QThreadPool::globalInstance()->start([relay, work = std::move(work)] { work(*relay); });
    }

private:
    void queue(std::function<void()> fn, bool last) {
        QMetaObject::invokeMethod(
            m_receiver,
            [this, fn = std::move(fn), last] {
                if (!m_hadContext || m_context) Log::guarded(fn);
                if (last) {
                    delete m_receiver;
                    delete this;
                }
            },
            Qt::QueuedConnection);
    }
    QObject* m_receiver;          // lives on the calling thread
    QPointer<QObject> m_context;  // read on the calling thread only
    bool m_hadContext;
};
