#pragma once
// A page link asks the viewer to open a URL.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class GotoUrlEvent : public Event {
public:
    static inline const QString GOTOURL = QStringLiteral("GotoUrl");

    QString url;

    explicit GotoUrlEvent(const QString& url, const QString& type = GOTOURL, bool bubbles = true,
                          bool cancelable = false)
        : Event(type, bubbles, cancelable), url(url) {}
    // Nobody forwards this request, but a copy must still keep its URL.
    READER_EVENT_CLONE(GotoUrlEvent)
};
