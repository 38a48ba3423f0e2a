/*
 * Carries the newly selected container to the listeners, sharing its ownership, and by default
 * bubbles and cannot be cancelled.
 */
#pragma once
// The store's picker selected another container.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"
#include <memory>

class ContainerBase;

class PickerEvent : public Event {
public:
    static inline const QString PICKER_SELECTION_CHANGED = QStringLiteral("PICKER_SELECTION_CHANGED");

    std::shared_ptr<ContainerBase> container;  // the selected container

    // In the initializer the parameter hides the member of the same name, so the move empties the
    // parameter; the body must not read it.
    PickerEvent(const QString& type, std::shared_ptr<ContainerBase> container, bool bubbles = true,
                bool cancelable = false)
        : Event(type, bubbles, cancelable), container(std::move(container)) {}
    READER_EVENT_CLONE(PickerEvent)

    QString toString() const {
        return EventText::format("PickerEvent", *this,
                                 {EventText::object("container", container.get(), "ContainerBase")});
    }
};
