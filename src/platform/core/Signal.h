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
        for (auto& s : m_state->entries)
            if (s->id == id) s->removed = true;
        compact(*m_state);
    }
    // Removes every listener added with this context.
    void removeAll(const QObject* context) {
        for (auto& s : m_state->entries)
            if (s->hasContext && s->context == context) s->removed = true;
        compact(*m_state);
    }
    void removeAll() {
        for (auto& s : m_state->entries) s->removed = true;
        compact(*m_state);
    }
    int numListeners() const {
        const auto& v = m_state->entries;
        return int(std::count_if(v.begin(), v.end(), [](auto& s) { return s->alive(); }));
    }

    void dispatch(Args... args) {
        // The state is shared so that a listener may destroy the signal; the
        // guard restores the depth even when a listener throws.
        auto state = m_state;
        auto snapshot = state->entries;
        struct DepthGuard {
            std::shared_ptr<State> state;
            ~DepthGuard() {
                if (--state->depth == 0) compact(*state);
            }
        };
        ++state->depth;
        DepthGuard guard{state};
        for (auto& s : snapshot) {
            if (!s->alive()) continue;
            if (s->once) s->removed = true;
            auto l = s->listener;
            l(args...);
        }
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
    struct State {
        std::vector<std::shared_ptr<Slot>> entries;
        int depth = 0;
    };
    int insert(Listener l, QObject* context, bool once) {
        int id = m_nextId++;
        m_state->entries.push_back(std::make_shared<Slot>(Slot{id, std::move(l), context, context != nullptr, once}));
        return id;
    }
    static void compact(State& state) {
        if (state.depth > 0) return;
        auto& v = state.entries;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return !s->alive(); }), v.end());
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_nextId = 1;
};
