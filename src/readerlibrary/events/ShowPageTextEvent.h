#pragma once
// A page asks the viewer to show the text version of the page.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"
#include <memory>

class PageModel;

class ShowPageTextEvent : public Event {
public:
    static inline const QString SHOWPAGETEXT = QStringLiteral("SHOWPAGETEXT");

    std::shared_ptr<PageModel> page;
    QString url;  // file URL of the page's text file

    ShowPageTextEvent(std::shared_ptr<PageModel> page, const QString& url, const QString& type = SHOWPAGETEXT,
                      bool bubbles = true, bool cancelable = false)
        : Event(type, bubbles, cancelable), page(std::move(page)), url(url) {}
    READER_EVENT_CLONE(ShowPageTextEvent)

    QString toString() const {
        return EventText::format("ShowPageTextEvent", *this, {EventText::field("url", url)});
    }
};
