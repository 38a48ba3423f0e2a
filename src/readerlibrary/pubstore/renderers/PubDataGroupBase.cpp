/*
 * Turns each issue request into a PubEvent dispatched from the grid itself; the public methods
 * differ only in the event type they pass to dispatchPub.
 */
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"

#include "readerlibrary/events/PubEvent.h"

PubDataGroupBase::PubDataGroupBase(QWidget* parent) : DataGroup(parent) {}

void PubDataGroupBase::dispatchPub(const PublicationModelPtr& pub, const QString& type) {
    // The event lives on the stack, so listeners must not keep a reference to it.
    PubEvent e(pub, type, true, false);
    EventDispatcher::dispatch(this, e);
}

void PubDataGroupBase::dispatchPubDetails(const PublicationModelPtr& pub) {
    dispatchPub(pub, PubEvent::SHOW_PUB_DETAILS);
}
void PubDataGroupBase::dispatchViewPub(const PublicationModelPtr& pub) { dispatchPub(pub, PubEvent::VIEW); }
void PubDataGroupBase::dispatchDeletePub(const PublicationModelPtr& pub) {
    dispatchPub(pub, PubEvent::DELETE_PUB);
}
void PubDataGroupBase::dispatchClearDownloadedContent(const PublicationModelPtr& pub) {
    dispatchPub(pub, PubEvent::CLEAR_ON_DEMAND);
}
