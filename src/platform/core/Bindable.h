#pragma once
// A bindable property: a value held for an owner object that announces each
// real change as an event dispatched on the owner (see EventDispatcher.h).
//
// A property with a named change event announces a plain Event of that type
// ("inMarkupModeChange"); one without announces a PropertyChangeEvent of type
// "propertyChange" that names the property, as screen bindings expect.
// Setting a value equal to the current one stores and announces nothing.
//
// Derived properties announce before the property they are derived from.
// A setter with derived values therefore stores first, updates the derived
// properties (each announcing its own change) and announces its own last:
//
//   void AP::setInMarkupMode(bool v) {
//       if (!m_inMarkupMode.store(v)) return;           // no real change
//       m_toolbarColor.set(v ? 0xA85190 : 0x343434);    // announces first
//       m_inMarkupMode.announce();                      // main event last
//   }
//
// Change events are dispatched synchronously inside the setter; a listener
// reads the new value.
#include "platform/core/EventDispatcher.h"
#include <QString>
#include <QVariant>
#include <utility>

// The event of a bindable property without an event name of its own.
class PropertyChangeEvent : public Event {
public:
    static inline const QString Type = QStringLiteral("propertyChange");
    PropertyChangeEvent(QString property, QVariant oldValue, QVariant newValue)
        : Event(Type), m_property(std::move(property)), m_oldValue(std::move(oldValue)),
          m_newValue(std::move(newValue)) {}
    READER_EVENT_CLONE(PropertyChangeEvent)

    const QString& property() const { return m_property; }
    const QVariant& oldValue() const { return m_oldValue; }
    const QVariant& newValue() const { return m_newValue; }

private:
    QString m_property;
    QVariant m_oldValue;
    QVariant m_newValue;
};

namespace BindableDetail {
template <typename T>
QVariant toVariant(const T& v) {
    if constexpr (requires { QVariant::fromValue(v); })
        return QVariant::fromValue(v);
    else
        return {};
}
}  // namespace BindableDetail

template <typename T>
class Bindable {
public:
    // owner: the object on which change events are dispatched (not owned).
    // property: the property's name. eventName: the named change event, or
    // empty for a "propertyChange" notice naming the property.
    Bindable(QObject* owner, QString property, QString eventName = {}, T initial = T{})
        : m_owner(owner), m_property(std::move(property)), m_eventName(std::move(eventName)),
          m_value(std::move(initial)), m_previous(m_value) {}

    Bindable(const Bindable&) = delete;
    Bindable& operator=(const Bindable&) = delete;

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

    // Stores and announces a real change; returns whether the value changed.
    bool set(const T& v) {
        if (!store(v)) return false;
        announce();
        return true;
    }

    // Stores a real change without announcing it yet; returns whether the
    // value changed. Follow with announce() once derived values are set.
    bool store(const T& v) {
        if (m_value == v) return false;
        m_previous = std::exchange(m_value, v);
        return true;
    }

    // Announces the last stored change.
    void announce() {
        if (!m_owner) return;
        if (m_eventName.isEmpty()) {
            PropertyChangeEvent e(m_property, BindableDetail::toVariant(m_previous),
                                  BindableDetail::toVariant(m_value));
            EventDispatcher::dispatch(m_owner, e);
        } else {
            Event e(m_eventName);
            EventDispatcher::dispatch(m_owner, e);
        }
    }

    // The type of event announced on a change.
    QString changeEventType() const { return m_eventName.isEmpty() ? PropertyChangeEvent::Type : m_eventName; }
    const QString& property() const { return m_property; }

private:
    QObject* m_owner;
    QString m_property;
    QString m_eventName;
    T m_value;
    T m_previous;
};
