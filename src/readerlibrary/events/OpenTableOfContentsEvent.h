#pragma once
// Asks the viewer to open the table of contents.
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class OpenTableOfContentsEvent : public Event {
public:
    static inline const QString OPEN_TABLE_OF_CONTENTS = QStringLiteral("openTableOfContents");

    explicit OpenTableOfContentsEvent(const QString& type, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable) {}
    READER_EVENT_CLONE(OpenTableOfContentsEvent)

    QString toString() const { return EventText::format("OpenTableOfContentsEvent", *this); }
};
