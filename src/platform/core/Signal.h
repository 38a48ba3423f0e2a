#pragma once
// An observer list: add, addOnce, remove, dispatch. Listeners added or removed
// during a dispatch take effect from the next dispatch on, except that a
// removed listener is never called again.
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

template <typename... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for remove(). With a context, the listener goes with it.
    int add(Listener l, QObject* context = nullptr) { return insert(std::move(l), context, false); }
    int addOnce(Listener l, QObject* context = nullptr) { return insert(std::move(l), context, true); }
    void remove(int id) {
        for (auto& s : *m_slots)
            if (s->id == id) s->removed = true;
        compact();
    }
    // Removes every listener added with this context.
    void removeAll(const QObject* context) {
        for (auto& s : *m_slots)
            if (s->hasContext && s->context == context) s->removed = true;
        compact();
    }
    void removeAll() {
        for (auto& s : *m_slots) s->removed = true;
        compact();
    }
    int numListeners() const {
        return int(std::count_if(m_slots->begin(), m_slots->end(), [](auto& s) { return s->alive(); }));
    }

    void dispatch(Args... args) {
        auto keep = m_slots;  // the signal may be destroyed by a listener
        auto snapshot = *keep;
        ++m_depth;
        for (auto& s : snapshot) {
            if (!s->alive()) continue;
            if (s->once) s->removed = true;
            auto l = s->listener;
            l(args...);
        }
        --m_depth;
        compact();
    }

private:
    struct Slot {
        int id;
        Listener listener;
        QPointer<QObject> context;
        bool hasContext;
        bool once;
        bool removed = false;
        bool alive() const { return !removed && (!hasContext || context); }
    };
    int insert(Listener l, QObject* context, bool once) {
        int id = m_nextId++;
        m_slots->push_back(std::make_shared<Slot>(Slot{id, std::move(l), context, context != nullptr, once}));
        return id;
    }
    void compact() {
        if (m_depth > 0) return;
        auto& v = *m_slots;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return !s->alive(); }), v.end());
    }
    std::shared_ptr<std::vector<std::shared_ptr<Slot>>> m_slots =
        std::make_shared<std::vector<std::shared_ptr<Slot>>>();
    int m_nextId = 1;
    int m_depth = 0;
};
