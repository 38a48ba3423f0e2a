#pragma once
// Asks the viewer to delete the annotations of the current page.
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class AnnotationEvent : public Event {
public:
    static inline const QString DELETE_CURRENT = QStringLiteral("deleteCurrentAnnotations");

    explicit AnnotationEvent(const QString& type, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable) {}
    READER_EVENT_CLONE(AnnotationEvent)

    QString toString() const { return EventText::format("AnnotationEvent", *this); }
};
