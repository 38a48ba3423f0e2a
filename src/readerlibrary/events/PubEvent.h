/*
 * Tells listeners which issue a request or notice concerns. One class serves several event types,
 * so a listener learns from the type what is wanted and from the shared pointer which issue is
 * meant.
 */
#pragma once
// A request or notice about one issue of the catalogue.
#include "platform/core/Event.h"
#include "readerlibrary/events/EventText.h"
#include <memory>

class PublicationModel;

class PubEvent : public Event {
public:
    static inline const QString SHOW_PUB_DETAILS = QStringLiteral("showPublicationDetails");
    static inline const QString VIEW = QStringLiteral("viewPublication");
    static inline const QString DOWNLOAD_PUB = QStringLiteral("downloadPublication");
    static inline const QString DELETE_PUB = QStringLiteral("deletePublication");
    static inline const QString PUB_DELETED = QStringLiteral("pubDeleted");
    static inline const QString CLEAR_ON_DEMAND = QStringLiteral("clearDownloadedContent");
    static inline const QString CREATE_PUBLICATION_SUCCESS = QStringLiteral("createPublicationSuccess");
    static inline const QString CREATE_PUBLICATION_ERROR = QStringLiteral("createPublicationError");

    // Shared ownership keeps the issue alive while the event exists, even if its other owners let
    // go of it.
    std::shared_ptr<PublicationModel> pub;

    // The issue comes before the type here, the reverse of PickerEvent's order.
    PubEvent(std::shared_ptr<PublicationModel> pub, const QString& type, bool bubbles = true, bool cancelable = false)
        : Event(type, bubbles, cancelable), pub(std::move(pub)) {}
    READER_EVENT_CLONE(PubEvent)

    QString toString() const {
        return EventText::format("PubEvent", *this, {EventText::object("pub", pub.get(), "PublicationModel")});
    }
};
