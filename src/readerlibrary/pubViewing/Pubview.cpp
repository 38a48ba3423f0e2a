#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubstore/Pubstore.h"
#include "readerlibrary/utils/AP.h"

Pubview::Pubview(QWidget* parent) : PlaceholderScreen(QStringLiteral("Viewer"), parent) { setTabBarVisible(false); }

std::shared_ptr<PublicationModel> Pubview::pub() const { return data().value<std::shared_ptr<PublicationModel>>(); }

void Pubview::dataChanged() {
    AP::i()->viewingPublication = true;
    // Without a catalogue service yet there is nothing to spare; automatic
    // deletion deletes nothing while a viewer is open on an issue it was not told of.
    if (Pubstore* store = Pubstore::existing()) store->setOpenPub(pub());
}

void Pubview::removedFromStage() {
    AP::i()->viewingPublication = false;
    // Only this viewer's issue is cleared: another viewer may have opened since.
    Pubstore* store = Pubstore::existing();
    if (store && store->openPub() == pub()) store->setOpenPub(nullptr);
}
