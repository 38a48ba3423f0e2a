#include "readerlibrary/pubViewing/Pubview.h"
#include <QKeyEvent>
#include <QPointer>
#include "platform/core/Log.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/MarkupLayer.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include "readerlibrary/pubstore/Pubstore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("Pubview");
}

Pubview::Pubview(QWidget* parent) : View(parent), m_strip(new PageGroup(this)) {
    m_strip->pagePool()->addLayerMaker(std::make_unique<MarkupLayerMaker>());
    setTitle(QStringLiteral("Viewer"));
    setTabBarVisible(false);
    setFocusPolicy(Qt::StrongFocus);
    m_strip->setGeometry(rect());
}

Pubview::~Pubview() = default;

std::shared_ptr<PublicationModel> Pubview::pub() const {
    return data().value<std::shared_ptr<PublicationModel>>();
}

void Pubview::dataChanged() {
    AP::i()->viewingPublication = true;
    // Without a catalogue service yet there is nothing to spare; automatic
    // deletion deletes nothing while a viewer is open on an issue it was not told of.
    if (Pubstore* store = Pubstore::existing()) store->setOpenPub(pub());
    const auto model = pub();
    if (!model || (m_publication && m_publication->pubmodel() == model)) return;
    m_strip->unloadAll();
    m_strip->emptyPools();
    m_publication = Publication::create(model);
    QPointer<Pubview> self(this);
    m_publication->init.addOnce(
        [self] {
            if (self) self->onInit();
        },
        this);
    m_publication->loadFailed.addOnce(
        [self](const QString& text) {
            if (self) self->onLoadFailed(text);
        },
        this);
    m_publication->initialize();
}

void Pubview::onInit() {
    const auto& p = m_publication;
    m_strip->setArabic(p->isArabic);
    // Resume at the last page read when it names a page of the issue.
    SectionPtr section = p->sections.first();
    int page = 1;
    const QString last = p->lastPageViewed();
    const int colon = int(last.indexOf(QLatin1Char(':')));
    if (colon > 0) {
        if (SectionPtr s = p->getSection(last.left(colon))) {
            section = s;
            page = std::max(1, last.mid(colon + 1).toInt());
        }
    }
    p->setCurrentSection(section);
    m_strip->changeSection(section, page);
    m_strip->setFocus();
}

void Pubview::onLoadFailed(const QString& text) {
    Log::warn(TAG, QStringLiteral("the issue cannot be opened; closing the viewer"));
    C::showAlert(text, RM::s(QStringLiteral("general.error")));
    if (ViewNavigator* nav = navigator()) nav->popView();
}

void Pubview::resizeEvent(QResizeEvent* e) {
    View::resizeEvent(e);
    m_strip->setGeometry(rect());
}

void Pubview::keyPressEvent(QKeyEvent* e) {
    if (m_strip->zoomed() || m_strip->elementCount() == 0) {
        View::keyPressEvent(e);
        return;
    }
    // The arrows follow the reading direction of the screen: right shows what lies to the right.
    const int forward = m_strip->isArabic() ? -1 : 1;
    if (e->key() == Qt::Key_Right)
        m_strip->turnTo(m_strip->currentIndex() + forward);
    else if (e->key() == Qt::Key_Left)
        m_strip->turnTo(m_strip->currentIndex() - forward);
    else
        View::keyPressEvent(e);
}

void Pubview::removedFromStage() {
    AP::i()->viewingPublication = false;
    // Only this viewer's issue is cleared: another viewer may have opened since.
    Pubstore* store = Pubstore::existing();
    if (store && store->openPub() == pub()) store->setOpenPub(nullptr);
}
