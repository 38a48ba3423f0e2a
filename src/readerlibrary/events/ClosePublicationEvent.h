#pragma once
// Asks the viewer to close the open issue.
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class ClosePublicationEvent : public Event {
public:
    static inline const QString CLOSE_PUB = QStringLiteral("closePublication");

    explicit ClosePublicationEvent(const QString& type, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable) {}
    READER_EVENT_CLONE(ClosePublicationEvent)

    QString toString() const { return EventText::format("ClosePublicationEvent", *this); }
};
