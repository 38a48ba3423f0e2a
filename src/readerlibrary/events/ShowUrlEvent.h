#pragma once
// Asks the shell to open a URL in the in-app browser.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class ShowUrlEvent : public Event {
public:
    static inline const QString SHOW_URL = QStringLiteral("showUrl");

    QString url;
    bool isPageText = false;  // the URL is the text version of a page

    ShowUrlEvent(const QString& type, const QString& url, bool isPageText = false, bool bubbles = true,
                 bool cancelable = false)
        : Event(type, bubbles, cancelable), url(url), isPageText(isPageText) {}
    READER_EVENT_CLONE(ShowUrlEvent)

    QString toString() const { return EventText::format("ShowUrlEvent", *this, {EventText::field("url", url)}); }
};
