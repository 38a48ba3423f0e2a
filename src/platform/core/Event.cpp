#include "platform/core/Event.h"

Event::Event(QString type, bool bubbles, bool cancelable)
    : m_type(std::move(type)), m_bubbles(bubbles), m_cancelable(cancelable) {}

// A copy keeps type and payload but none of the dispatch state.
Event::Event(const Event& other)
    : m_type(other.m_type), m_bubbles(other.m_bubbles), m_cancelable(other.m_cancelable) {}

std::shared_ptr<Event> Event::clone() const { return std::shared_ptr<Event>(new Event(*this)); }
