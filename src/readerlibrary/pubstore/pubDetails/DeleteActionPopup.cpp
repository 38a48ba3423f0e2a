/*
 * Offers two ways of deleting an issue and sees the longer one through to its end. Deleting the
 * media alone is one call followed by closing. Deleting the whole issue subscribes to the issue's
 * success notice and failure signal, starts the deletion, and then waits for onPubDeleted or
 * onDeleteFailed. Either handler drops both subscriptions, ends the busy state and disposes of the
 * popup.
 */
#include "readerlibrary/pubstore/pubDetails/DeleteActionPopup.h"
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("DeleteActionPopup");
// Keeps the low 24 bits and pads to six digits: 0x00FF gives "#0000ff".
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }
}  // namespace

DeleteActionPopup::DeleteActionPopup(QWidget* parent) : GenericPopupContainer(parent) {
    setObjectName(QStringLiteral("deleteActionPopup"));
    setMinimumWidth(Density::px(MIN_WIDTH));
    auto* column = new QVBoxLayout(this);
    const int pad = Density::px(16);
    column->setContentsMargins(pad, pad, pad, Density::px(8));
    column->setSpacing(Density::px(8));
    titleLbl = new QLabel(RM::s(QStringLiteral("store.delete.title")), this);
    titleLbl->setObjectName(QStringLiteral("titleLbl"));
    titleLbl->setWordWrap(true);
    QFont tf = titleLbl->font();
    tf.setPixelSize(Density::px(18));
    tf.setBold(true);
    titleLbl->setFont(tf);
    titleLbl->setStyleSheet(QStringLiteral("color:%1;").arg(hex(Colors::MAIN_TEXT_COLOR)));
    column->addWidget(titleLbl);
    column->addSpacing(Density::px(4));

    deleteMediaBtn = new MaterialButton(this);
    deleteMediaBtn->setObjectName(QStringLiteral("deleteMediaBtn"));
    deleteMediaBtn->setCaption(RM::s(QStringLiteral("store.delete.media")));
    column->addWidget(deleteMediaBtn);
    deletePublicationBtn = new MaterialButton(this);
    deletePublicationBtn->setObjectName(QStringLiteral("deletePublicationBtn"));
    deletePublicationBtn->setCaption(RM::s(QStringLiteral("store.delete.publication")));
    column->addWidget(deletePublicationBtn);

    spinner = new Spinner(this);
    spinner->setObjectName(QStringLiteral("spinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    C::hide(spinner);

    // As wide as its longest choice, at least the minimum width.
    setMinimumWidth(qMax(Density::px(MIN_WIDTH), column->minimumSize().width()));

    connect(deleteMediaBtn, &MaterialButton::clicked, this, &DeleteActionPopup::deleteMedia);
    connect(deletePublicationBtn, &MaterialButton::clicked, this, &DeleteActionPopup::deletePublication);
}

// The popup can go while a deletion is still being waited for, so its subscriptions are taken off
// the issue if that still exists. After a handler has run, m_watched is empty and nothing is left
// to do.
DeleteActionPopup::~DeleteActionPopup() {
    if (auto p = m_watched.lock()) {
        EventDispatcher::of(p.get())->removeEventListeners(PubEvent::PUB_DELETED, this);
        if (m_failedId) p->deleteFailed.remove(m_failedId);
    }
}

void DeleteActionPopup::deleteMedia() {
    // While the whole issue is being deleted, a request for its media alone is dropped too.
    if (m_busy || !pub) return;
    pub->deleteOnDemandContentOnly();
    close(false);
}

void DeleteActionPopup::deletePublication() {
    // A second tap while the deletion runs changes nothing: the files go once.
    if (m_busy || !pub) return;
    m_busy = true;
    C::show(spinner);
    spinner->spin.set(true);
    deleteMediaBtn->setDisabled(true);
    deletePublicationBtn->setDisabled(true);
    // The popup outlives a press outside until the notice came, so that the
    // copy still reaches the application.
    setDeleteOnClose(false);
    // Set before the deletion starts, because onPubDeleted returns at once when it is empty, and
    // the notice may come during the call.
    m_watched = pub;
    // Subscribed before the call: an issue without files announces during it.
    listen(
        pub.get(), PubEvent::PUB_DELETED, [this](Event&) { onPubDeleted(); }, this);
    // The id is kept so that this one callback can be removed again; 0 means none is registered.
    m_failedId = pub->deleteFailed.add([this] { onDeleteFailed(); }, this);
    pub->deleteFromDevice();
}

void DeleteActionPopup::onPubDeleted() {
    // The local pointer keeps the issue alive to the end of the handler, also after m_watched is
    // reset. A further notice finds m_watched empty and does nothing.
    auto p = m_watched.lock();
    if (!p) return;
    EventDispatcher::of(p.get())->removeEventListeners(PubEvent::PUB_DELETED, this);
    if (m_failedId) p->deleteFailed.remove(m_failedId);
    m_failedId = 0;
    m_watched.reset();
    // A new event is sent because the application object is another target than the issue; without
    // a stage there is nobody to tell.
    PubEvent copy(p, PubEvent::PUB_DELETED);
    if (QWidget* app = PopUpManager::stage()) EventDispatcher::dispatch(app, copy);
    m_busy = false;
    spinner->spin.set(false);
    C::hide(spinner);
    // A press outside may have closed the popup already, in which case only its disposal remains.
    if (isOpen()) close(true, DELETED);
    // Closing no longer deletes the popup, so it is done here. It is deferred because this handler
    // may be running inside deletePublication, which still has to return.
    deleteLater();
}

void DeleteActionPopup::onDeleteFailed() {
    // The issue may be gone by now; the busy state, the alert and the disposal are handled all the
    // same.
    auto p = m_watched.lock();
    if (p) {
        EventDispatcher::of(p.get())->removeEventListeners(PubEvent::PUB_DELETED, this);
        p->deleteFailed.remove(m_failedId);
    }
    m_failedId = 0;
    m_watched.reset();
    m_busy = false;
    spinner->spin.set(false);
    C::hide(spinner);
    Log::warn(TAG, QStringLiteral("the issue could not be deleted"));
    C::showAlert(RM::s(QStringLiteral("store.delete.failed")), RM::s(QStringLiteral("general.error")));
    // Closes without commit, so the opener can tell this from a finished deletion.
    if (isOpen()) close(false);
    deleteLater();
}

void DeleteActionPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get() & 0xFFFFFF));
}
