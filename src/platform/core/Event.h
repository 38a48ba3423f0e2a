#pragma once
// An event with a type string, dispatched to listeners of a target and, when it
// bubbles, to the listeners of every ancestor in the display tree (the QObject
// parent chain), up to the application object.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class Event {
public:
    explicit Event(QString type, bool bubbles = false, bool cancelable = false);
    virtual ~Event() = default;

    const QString& type() const { return m_type; }
    bool bubbles() const { return m_bubbles; }
    bool cancelable() const { return m_cancelable; }

    // The object the event was dispatched on, and the one whose listeners run now.
    QObject* target() const { return m_target; }
    QObject* currentTarget() const { return m_currentTarget; }

    void stopPropagation() { m_propagationStopped = true; }
    void stopImmediatePropagation() { m_propagationStopped = m_immediateStopped = true; }
    bool isPropagationStopped() const { return m_propagationStopped; }
    bool isImmediatePropagationStopped() const { return m_immediateStopped; }

    void preventDefault() { if (m_cancelable) m_defaultPrevented = true; }
    bool isDefaultPrevented() const { return m_defaultPrevented; }

    // A fresh copy with the same type and payload, ready to be dispatched again.
    virtual std::shared_ptr<Event> clone() const;

protected:
    Event(const Event& other);

private:
    friend class EventDispatcher;
    QString m_type;
    bool m_bubbles;
    bool m_cancelable;
    QPointer<QObject> m_target;
    QPointer<QObject> m_currentTarget;
    bool m_propagationStopped = false;
    bool m_immediateStopped = false;
    bool m_defaultPrevented = false;
};

using EventPtr = std::shared_ptr<Event>;

// Declares clone() for a subclass that is copyable through its copy constructor.
#define READER_EVENT_CLONE(Class) \
    std::shared_ptr<Event> clone() const override { return std::shared_ptr<Event>(new Class(*this)); }
