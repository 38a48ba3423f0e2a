/*
 * Shows the owned issues in a grid and keeps it in step with the store. Activation and the delete
 * notices do not change the list themselves: they ask the store to scan, and its ownedPubsUpdated
 * signal leads to onOwnedPubsUpdated, which sorts the issues and hands them to the grid. setupGrid
 * picks tile size, columns and renderers; it also writes the renderers to the shared AP object, so
 * activation runs it again. An application-wide event filter, in place only while the screen is on
 * the stage, catches the import key.
 */
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "platform/ui/ViewNavigator.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/StoreLayout.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/pubstore/renderers/ItemRenderers.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/renderers/StoreGeometry.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("BookshelfView");

// The application object, where the bubbling notices arrive.
QObject* applicationObject() { return PopUpManager::stage(); }
}  // namespace

BookshelfView::BookshelfView(QWidget* parent) : BaseView(parent) {
    setObjectName(QStringLiteral("bookshelfView"));
    m_backgroundColor = AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get();
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    makeAppBar();
    // The periods come with the app properties, which may arrive after the
    // screen was made.
    listen(
        AP::i(), PropertyChangeEvent::Type,
        [this](Event& e) {
            // The notice is the same type for other properties of AP, so the name is compared
            // first.
            if (static_cast<PropertyChangeEvent&>(e).property() == QLatin1String("autoDeleteOptions"))
                updateSettingsButton();
        },
        this);

    pubGroup = new PubDataGroupBase(this);
    pubGroup->setObjectName(QStringLiteral("pubGroup"));
    pubGroup->setCentered(true);
    pubGroup->setUseVirtualLayout(true);
    // Wheel events go to the viewport rather than to the grid widget, so the filter has to sit
    // there.
    pubGroup->viewport()->installEventFilter(this);
    m_layout->addWidget(pubGroup, 1);

    m_ownedId = Pubstore::i()->ownedPubsUpdated.add([this] { onOwnedPubsUpdated(); }, this);
    listenForDeleteRequests();
    // The grid needs its tile size and renderers before the first items arrive from the next call.
    setupGrid();
    onOwnedPubsUpdated();
}

BookshelfView::~BookshelfView() {
    // The store may already be gone at shutdown, so it is looked up with existing() and checked.
    // The listener target is a QPointer for the same reason: it reads null once the application
    // object has died.
    if (auto* store = Pubstore::existing(); store && m_ownedId) store->ownedPubsUpdated.remove(m_ownedId);
    if (m_deletedListenerTarget) {
        EventDispatcher::of(m_deletedListenerTarget)->removeEventListeners(PubEvent::DELETE_PUB, this);
        EventDispatcher::of(m_deletedListenerTarget)->removeEventListeners(PubEvent::PUB_DELETED, this);
    }
    if (m_keysWatched) qApp->removeEventFilter(this);
}

void BookshelfView::makeAppBar() {
    AppBar* old = appBar;
    appBar = new AppBar(this);
    appBar->title.set(RM::s(QStringLiteral("main.tab.library")));
    // The two update calls write to whatever appBar points at, so they must follow the assignment;
    // a replaced bar would otherwise start without its button states.
    updateBackButton();
    m_layout->insertWidget(0, appBar);
    updateSettingsButton();
    if (old) {
        // deleteLater waits for the event loop, so the old bar is hidden at once to keep two bars
        // from showing together.
        old->hide();
        old->deleteLater();
    }
}

void BookshelfView::applyTheme() {
    m_backgroundColor = AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get();
    // The bar takes its colours when it is made: a shelf made before the
    // account's theme was applied (the library tab's, at start) gets a new one.
    if (!appBar->usesKolwenBackground() && appBar->backgroundColor() != Colors::BACKGROUND_COLOR.get())
        makeAppBar();
    update();
}

void BookshelfView::updateBackButton() {
    // The first screen of its navigator (the library tab's own shelf) has
    // nowhere to go back to.
    const ViewNavigator* nav = navigator();
    // Without a navigator the screen does not count as the first one. That can change once the
    // screen is placed, so the button is worked out again on activation and when added to the
    // stage.
    const bool firstScreen = nav && nav->firstView() == this;
    appBar->showBackButton.set((C::isDesktop() || AP::i()->isKolwenStyle()) && !firstScreen);
}

void BookshelfView::updateSettingsButton() {
    // With one option or none there is nothing to choose, so the button stays hidden.
    appBar->showBookshelfSettings.set(AP::i()->autoDeleteOptions.get().size() > 1);
}

// Prefers the parent's width, because the screen's own may not be laid out yet when the
// constructor sets up the grid; a parent without a width falls back to the screen's own.
int BookshelfView::parentWidth() const {
    const QWidget* p = parentWidget();
    const int w = p ? p->width() : width();
    return w > 0 ? w : width();
}

void BookshelfView::setupGrid() {
    const int pw = parentWidth();
    AP* ap = AP::i();
    DataGroup::Factory containers, pubs;
    // The row look needs both flags. A phone without isUsingPhoneRenderer gets small tiles with
    // the tablet renderers, unless C::isDesktop() holds, which is tested first.
    if (ap->isUsingPhoneRenderer && ap->isPhone) {
        m_tileWidth = qMax(1, pw);
        m_tileHeight = StoreGeometry::PHONE_ROW_HEIGHT;
        m_colCount = 1;
        containers = ItemRenderers::phoneContainerRenderer();
        pubs = ItemRenderers::phonePubRenderer();
    } else {
        if (C::isDesktop()) {
            m_tileWidth = StoreGeometry::DESKTOP_TILE_WIDTH;
            m_tileHeight = StoreGeometry::DESKTOP_TILE_HEIGHT;
            containers = ItemRenderers::desktopContainerRenderer();
            pubs = ItemRenderers::desktopPubRenderer();
        } else {
            if (ap->isPhone) {
                m_tileWidth = StoreGeometry::PHONE_TILE_WIDTH;
                m_tileHeight = StoreGeometry::PHONE_TILE_HEIGHT;
            } else {
                m_tileWidth = StoreGeometry::TABLET_TILE_WIDTH;
                m_tileHeight = StoreGeometry::TABLET_TILE_HEIGHT;
            }
            containers = ItemRenderers::tabletContainerRenderer();
            pubs = ItemRenderers::tabletPubRenderer();
        }
        // Whole tiles only: a tablet parent 800 wide gives 800 / 180 = 4 columns, and the
        // remaining 80 pixels stay free.
        m_colCount = pw / m_tileWidth;
    }
    ap->currentContainerRenderer = containers;
    ap->currentPubRenderer = pubs;
    pubGroup->setTileSize(m_tileWidth, m_tileHeight);
    pubGroup->setRequestedColumnCount(qMax(1, m_colCount));
    pubGroup->setRendererFunction(&ItemRenderers::getRenderer);
    pubGroup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StoreLayout::apply(pubGroup);
}

QList<PublicationModelPtr> BookshelfView::sortedForShelf(QList<PublicationModelPtr> pubs) {
    // The comparison below dereferences both pointers, so null entries must go first. The list
    // came by value, so the caller's own order is untouched.
    pubs.removeAll(nullptr);
    // Start times 0, 50, 90, 0 come out as 90, 50, 0, 0. The sort is stable, so issues with equal
    // times keep the store's order and do not swap places between rebuilds.
    std::stable_sort(pubs.begin(), pubs.end(),
                     [](const PublicationModelPtr& a, const PublicationModelPtr& b) {
                         const qint64 ta = a->download_start_time(), tb = b->download_start_time();
                         if ((ta == 0) != (tb == 0)) return tb == 0;  // never started: after all others
                         return ta > tb;
                     });
    return pubs;
}

void BookshelfView::onOwnedPubsUpdated() {
    m_shelf = sortedForShelf(Pubstore::i()->ownedPubs());
    QVariantList items;
    for (const PublicationModelPtr& p : m_shelf) items << StoreItem::of(p);
    // The store may have chosen other renderers meanwhile; the shelf's are
    // those of its own grid set-up.
    pubGroup->setRendererFunction(&ItemRenderers::getRenderer);
    pubGroup->setDataProvider(items);
    Log::info(TAG, QStringLiteral("onOwnedPubsUpdated() %1 issues").arg(m_shelf.size()));
}

// Nothing is redrawn here; the shelf changes when the store announces its owned issues.
void BookshelfView::buildBookshelfPubs() { Pubstore::i()->searchForDownloadedPubs(); }

void BookshelfView::onPubDeleted() { buildBookshelfPubs(); }

void BookshelfView::activated() {
    BaseView::activated();
    // The theme comes first because it may replace the bar, and the grid is set up before the scan
    // so that rebuilt items meet the shelf's own renderers.
    applyTheme();
    updateBackButton();
    setupGrid();
    buildBookshelfPubs();
    if (auto* zones = FolarioZoneManager::existing()) zones->checkIfInsideZone();
}

void BookshelfView::listenForDeleteRequests() {
    // For the screen's life, from the first moment the application is known
    // (the library tab's shelf is made before the application is shown).
    QObject* app = applicationObject();
    // Called from the constructor and again from addedToStage. Without an application object it
    // leaves the flag unset, so the later call can try again; once registered, the flag prevents a
    // second listener and a double scan.
    if (!app || m_deleteRequestsHeard) return;
    m_deleteRequestsHeard = true;
    m_deletedListenerTarget = app;
    listen(
        app, PubEvent::DELETE_PUB, [this](Event&) { onPubDeleted(); }, this);
}

void BookshelfView::addedToStage() {
    BaseView::addedToStage();
    updateBackButton();
    listenForDeleteRequests();
    if (QObject* app = applicationObject()) {
        m_deletedListenerTarget = app;
        // Removing first keeps a repeated call from registering twice. Only this event type is
        // removed, so the DELETE_PUB listener lives on.
        EventDispatcher::of(app)->removeEventListeners(PubEvent::PUB_DELETED, this);
        listen(
            app, PubEvent::PUB_DELETED, [this](Event&) { onPubDeleted(); }, this);
    }
    if (!m_keysWatched) {
        // Filtering at the application catches the key whichever widget has the focus. The flag
        // pairs each installation with one removal, here or in the destructor.
        qApp->installEventFilter(this);
        m_keysWatched = true;
    }
}

void BookshelfView::removedFromStage() {
    BaseView::removedFromStage();
    // DELETE_PUB stays registered, so a shelf off the stage still rescans on such a request. The
    // target pointer is kept because the destructor needs it to remove that listener.
    if (m_deletedListenerTarget)
        EventDispatcher::of(m_deletedListenerTarget)->removeEventListeners(PubEvent::PUB_DELETED, this);
    if (m_keysWatched) {
        qApp->removeEventFilter(this);
        m_keysWatched = false;
    }
}

void BookshelfView::openImportChooser() {
    // One chooser at a time: the dialog deletes itself on closing, which resets this QPointer and
    // allows the next one.
    if (m_dialog) return;
    auto* dialog = new QFileDialog(window(), RM::s(QStringLiteral("bookshelf.import.title")));
    dialog->setObjectName(QStringLiteral("importChooser"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (!folder.isEmpty()) importFolder(folder);
    });
    // open() returns at once, so the chosen folder arrives later through fileSelected; cancelling
    // sends no such signal and nothing is imported.
    dialog->open();
}

bool BookshelfView::importFolder(const QString& folder) {
    const QFileInfo info(folder);
    QString guid;
    if (info.isDir()) {
        const QStringList manifests =
            QDir(info.absoluteFilePath()).entryList({QStringLiteral("*.gzip")}, QDir::Files, QDir::Name);
        // Entries are sorted by name and the first decides: "a.gzip" and "b.gzip" give "a".
        // completeBaseName drops only the last suffix, so "x.y.gzip" gives "x.y". A path that is
        // not a folder leaves the guid empty.
        if (!manifests.isEmpty()) guid = QFileInfo(manifests.first()).completeBaseName();
    }
    if (!IssueFileNames::isSafeGuid(guid)) {
        Log::warn(TAG, QStringLiteral("import refused: the folder holds no issue manifest"));
        C::showAlert(RM::s(QStringLiteral("bookshelf.import.refused")),
                     RM::s(QStringLiteral("bookshelf.import.title")));
        return false;
    }
    Pubstore::i()->addImportedPub(info.absoluteFilePath());
    return true;
}

void BookshelfView::resizeEvent(QResizeEvent* e) {
    BaseView::resizeEvent(e);
    // Tiles keep their size and the column count follows the width: 1000 / 180 gives 5. In the row
    // look the single column stays and the tile width follows instead.
    if (m_tileWidth > 0 && m_colCount >= 1 && !(AP::i()->isUsingPhoneRenderer && AP::i()->isPhone)) {
        m_colCount = qMax(1, width() / m_tileWidth);
        pubGroup->setRequestedColumnCount(m_colCount);
    } else if (AP::i()->isUsingPhoneRenderer && AP::i()->isPhone) {
        m_tileWidth = qMax(1, width());
        pubGroup->setTileSize(m_tileWidth, m_tileHeight);
    }
}

void BookshelfView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(m_backgroundColor & 0xFFFFFF));
}

bool BookshelfView::eventFilter(QObject* o, QEvent* e) {
    // While on the stage the application filter sees this event before the viewport's own filter
    // does. Returning true ends it there, so one wheel step is not applied twice and the grid does
    // not scroll by itself as well.
    if (o == pubGroup->viewport() && e->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(e);
        // A step that would pass either end is dropped, not clamped.
        const double delta = we->angleDelta().y() / 8.0;
        // An angle delta of 120 is 15 degrees, which moves 90 pixels on Windows and 45 elsewhere.
        // From position 60, a 90 pixel step up would reach -30, so the grid stays at 60.
        const int factor = C::isWindows() ? 6 : 3;
        const int next = int(std::lround(pubGroup->verticalScrollPosition() - delta * factor));
        // Negative when the content is shorter than the viewport; no position then passes the test
        // below and the grid stays put.
        const int maxPos = pubGroup->contentSize().height() - pubGroup->viewport()->height();
        if (next >= 0 && next <= maxPos) pubGroup->setVerticalScrollPosition(next);
        return true;
    }
    if (e->type() == QEvent::KeyPress && C::isDesktop() && isOnStage() && isVisible()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = ke->modifiers();
        // Only the key press that reaches the shelf's own window counts, once.
        auto* target = qobject_cast<QWidget*>(o);
        // The application filter also sees keys of other windows, such as dialogs, and the window
        // comparison leaves those alone. Ignoring auto-repeat keeps a held key from asking again.
        if (ke->key() == Qt::Key_O && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier) && target &&
            target->window() == window() && !ke->isAutoRepeat()) {
            openImportChooser();
            return true;
        }
    }
    return BaseView::eventFilter(o, e);
}
