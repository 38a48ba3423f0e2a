#pragma once
// The app bar's search text changed. Does not bubble: only the holder of the
// bar hears it.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class SearchQueryEvent : public Event {
public:
    static inline const QString QUERY_CHANGED = QStringLiteral("queryChanged");

    QString query;

    explicit SearchQueryEvent(const QString& type, const QString& query = QString(""), bool bubbles = false,
                              bool cancelable = false)
        : Event(type, bubbles, cancelable), query(query) {}
    READER_EVENT_CLONE(SearchQueryEvent)

    QString toString() const {
        return EventText::format("SearchQueryEvent", *this, {EventText::field("query", query)});
    }
};
