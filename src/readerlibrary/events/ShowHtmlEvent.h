#pragma once
// An HTML markup asks the viewer to show its page.
#include "platform/core/Event.h"
#include <memory>

class MarkupModel;

class ShowHtmlEvent : public Event {
public:
    static inline const QString SHOW = QStringLiteral("SHOW");

    std::shared_ptr<MarkupModel> markup;

    explicit ShowHtmlEvent(std::shared_ptr<MarkupModel> markup, const QString& type = SHOW, bool bubbles = true,
                           bool cancelable = false)
        : Event(type, bubbles, cancelable), markup(std::move(markup)) {}
    // Nobody forwards this request, but a copy must still keep its markup.
    READER_EVENT_CLONE(ShowHtmlEvent)
};
