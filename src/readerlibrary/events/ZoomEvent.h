#pragma once
// The zoom callout reports the zoom factor while it changes and when it ends.
// Does not bubble by default; the sender passes bubbling explicitly.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"

class ZoomEvent : public Event {
public:
    static inline const QString ZOOM = QStringLiteral("ZOOM");
    static inline const QString ZOOM_FINISHED = QStringLiteral("ZOOM_FINISHED");

    double zoomValue = 0;

    ZoomEvent(const QString& type, double zoomValue, bool bubbles = false, bool cancelable = false)
        : Event(type, bubbles, cancelable), zoomValue(zoomValue) {}
    READER_EVENT_CLONE(ZoomEvent)

    QString toString() const {
        return EventText::format("ZoomEvent", *this, {EventText::field("zoomValue", zoomValue)});
    }
};
