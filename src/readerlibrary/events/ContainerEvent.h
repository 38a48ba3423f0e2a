#pragma once
// Asks the shell to open a store container (category, genre, picker).
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class ContainerEvent : public Event {
public:
    static inline const QString SHOW_CONTAINER = QStringLiteral("SHOW_CONTAINER");

    int containerId = 0;  // entity id of the container to open

    ContainerEvent(const QString& type, int containerId, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable), containerId(containerId) {}
    READER_EVENT_CLONE(ContainerEvent)

    QString toString() const {
        return EventText::format("ContainerEvent", *this, {EventText::field("containerId", containerId)});
    }
};
