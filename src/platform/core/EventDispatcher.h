#pragma once
// Listener lists attached to any QObject. dispatch() runs the target's
// listeners and, for a bubbling event, those of each parent in turn until one
// stops propagation. Listeners may add or remove listeners while they run.
#include "platform/core/Event.h"
#include <QHash>
#include <QList>
#include <functional>

class EventDispatcher : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(Event&)>;

    // The dispatcher of a target, created on first use as a child of it.
    static EventDispatcher* of(QObject* target);
    // The dispatcher of a target if it has one, else nullptr.
    static EventDispatcher* find(const QObject* target);

    // Adds a listener; higher priority runs first, equal priority in order of
    // adding. With a context, the listener goes when the context is destroyed.
    int addEventListener(const QString& type, Listener listener, QObject* context = nullptr, int priority = 0);
    void removeEventListener(int id);
    // Removes every listener of a type that was added with this context.
    void removeEventListeners(const QString& type, const QObject* context);
    bool hasEventListener(const QString& type) const;

    // Dispatches on target (and its ancestors if the event bubbles).
    // Returns false when a listener prevented the default action.
    static bool dispatch(QObject* target, Event& event);
    static bool dispatch(QObject* target, const EventPtr& event) { return dispatch(target, *event); }

    // Runs this object's own listeners for the event only.
    void notify(Event& event);

private:
    explicit EventDispatcher(QObject* owner);
    struct Entry {
        int id;
        QString type;
        Listener listener;
        QPointer<QObject> context;
        bool hasContext;
        int priority;
    };
    QList<Entry> m_entries;
    int m_nextId = 1;
};

// Shorthands for the common calls.
inline int listen(QObject* target, const QString& type, EventDispatcher::Listener l, QObject* context = nullptr) {
    return EventDispatcher::of(target)->addEventListener(type, std::move(l), context);
}
inline bool dispatchEvent(QObject* target, Event& e) { return EventDispatcher::dispatch(target, e); }
