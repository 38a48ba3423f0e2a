#pragma once
// Asks the shell to show the help pages.
// Does not bubble by default; the senders pass bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class ShowHelpEvent : public Event {
public:
    static inline const QString SHOW_HELP = QStringLiteral("showHelp");

    explicit ShowHelpEvent(const QString& type, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable) {}
    READER_EVENT_CLONE(ShowHelpEvent)

    QString toString() const { return EventText::format("ShowHelpEvent", *this); }
};
