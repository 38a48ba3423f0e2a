#pragma once
// A web screen asks the shell to hand an address to the system (the system
// browser or the handler of its scheme). Bubbles up to the application
// object, whose handler alone talks to the system.
#include <QUrl>
#include "platform/core/Event.h"

class OpenExternalEvent : public Event {
public:
    static inline const QString OPEN_EXTERNAL = QStringLiteral("openExternal");

    QUrl url;

    explicit OpenExternalEvent(const QUrl& url, const QString& type = OPEN_EXTERNAL, bool bubbles = true,
                               bool cancelable = false)
        : Event(type, bubbles, cancelable), url(url) {}
    READER_EVENT_CLONE(OpenExternalEvent)
};
