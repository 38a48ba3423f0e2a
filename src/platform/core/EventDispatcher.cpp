#include "platform/core/EventDispatcher.h"
#include <algorithm>

namespace {
const char* const kDispatcherName = "__eventDispatcher";
}

EventDispatcher::EventDispatcher(QObject* owner) : QObject(owner) { setObjectName(kDispatcherName); }

EventDispatcher* EventDispatcher::find(const QObject* target) {
    if (!target) return nullptr;
    return target->findChild<EventDispatcher*>(kDispatcherName, Qt::FindDirectChildrenOnly);
}

EventDispatcher* EventDispatcher::of(QObject* target) {
    if (auto* d = find(target)) return d;
    return new EventDispatcher(target);
}

int EventDispatcher::addEventListener(const QString& type, Listener listener, QObject* context, int priority) {
    Entry e{m_nextId++, type, std::move(listener), context, context != nullptr, priority};
    auto pos = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& x) { return x.priority < priority; });
    m_entries.insert(pos, std::move(e));
    return m_entries.isEmpty() ? 0 : m_nextId - 1;
}

void EventDispatcher::removeEventListener(int id) {
    m_entries.removeIf([id](const Entry& e) { return e.id == id; });
}

void EventDispatcher::removeEventListeners(const QString& type, const QObject* context) {
    m_entries.removeIf([&](const Entry& e) { return e.type == type && e.context == context; });
}

bool EventDispatcher::hasEventListener(const QString& type) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.type == type && (!e.hasContext || e.context); });
}

void EventDispatcher::notify(Event& event) {
    // Work on a snapshot of ids so that listeners can change the list.
    QList<int> ids;
    for (const Entry& e : m_entries)
        if (e.type == event.type()) ids.append(e.id);
    for (int id : ids) {
        if (event.isImmediatePropagationStopped()) break;
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end()) continue;
        if (it->hasContext && !it->context) {  // its context is gone
            m_entries.erase(it);
            continue;
        }
        Listener l = it->listener;  // the listener may remove itself
        QPointer<EventDispatcher> self(this);  // or delete the object it listens on
        l(event);
        if (!self) return;
    }
}

bool EventDispatcher::dispatch(QObject* target, Event& event) {
    event.m_target = target;
    // A listener may delete the node it listens on: the next node is taken
    // before the listeners run and followed only while it is alive.
    QPointer<QObject> node = target;
    while (node) {
        QPointer<QObject> next = node->parent();
        event.m_currentTarget = node;
        if (auto* d = find(node)) d->notify(event);
        if (!event.bubbles() || event.isPropagationStopped()) break;
        node = next;
    }
    event.m_currentTarget = nullptr;
    return !event.isDefaultPrevented();
}
