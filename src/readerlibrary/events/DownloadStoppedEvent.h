#pragma once
// An issue downloader stopped, at its end or when it was stopped.
#include "platform/core/Event.h"

class DownloadStoppedEvent : public Event {
public:
    static inline const QString STOPPED = QStringLiteral("stopped");

    explicit DownloadStoppedEvent(const QString& type, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable) {}
    READER_EVENT_CLONE(DownloadStoppedEvent)
};
