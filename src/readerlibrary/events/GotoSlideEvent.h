#pragma once
// Asks the full-screen gallery to show a slide.
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class GotoSlideEvent : public Event {
public:
    static inline const QString GOTO_SLIDE = QStringLiteral("gotoSlide");

    int slideIndex = 0;  // from 0

    GotoSlideEvent(const QString& type, int slideIndex, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable), slideIndex(slideIndex) {}
    READER_EVENT_CLONE(GotoSlideEvent)

    QString toString() const {
        return EventText::format("GotoSlideEvent", *this, {EventText::field("slideIndex", slideIndex)});
    }
};
