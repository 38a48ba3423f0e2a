#pragma once
// The close notice of a popup: whether it ended with a commit, and its data.
#include "platform/core/Event.h"
#include <QVariant>

class PopUpEvent : public Event {
public:
    static inline const QString OPEN = QStringLiteral("open");
    static inline const QString CLOSE = QStringLiteral("close");

    bool commit = false;
    QVariant data;

    PopUpEvent(const QString& type, bool commit = false, QVariant data = {})
        : Event(type, false, false), commit(commit), data(std::move(data)) {}
    READER_EVENT_CLONE(PopUpEvent)
};
