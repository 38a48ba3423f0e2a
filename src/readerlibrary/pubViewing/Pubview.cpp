/*
 * Runs the reading screen of one issue, from loading it to leaving it. dataChanged makes the
 * Publication, startLoading hooks up its signals, and onInit leads to onGotoSectionPage, where an
 * address becomes a section and page on the strip; links, pickers, keys and returning screens get
 * there through gotoPage. Single turns go through scrollToThere and cross into a neighbouring
 * section at the ends. m_closing makes late callbacks do nothing, m_webviewInView decides whether
 * the HTML panel or the viewer has the keys, and m_pageLeftForPush tells activated() to bring a
 * page back to life.
 */
#include "readerlibrary/pubViewing/Pubview.h"
#include <QJsonObject>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/Callout.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/components/DemoConfirm.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/AnnotationEvent.h"
#include "readerlibrary/events/ClosePublicationEvent.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoUrlEvent.h"
#include "readerlibrary/events/OpenTableOfContentsEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowHtmlEvent.h"
#include "readerlibrary/events/ShowPageTextEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/annExport/AnnImport.h"
#include "readerlibrary/pubViewing/MarkupLayer.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/annotation/AnnotationController.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationMode.h"
#include "readerlibrary/pubViewing/media/MusicControls.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/html/HtmlView.h"
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/navigation/HtmlPanelContent.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/PublicationVersionPicker.h"
#include "readerlibrary/pubViewing/navigation/SectionSidebar.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCallout.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailDrawer.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("Pubview");

// A plain layer that paints one colour and reports taps.
class TapLayer : public QWidget {
public:
    TapLayer(QWidget* parent, QColor colour, std::function<void()> onTap)
        : QWidget(parent), m_colour(colour), m_onTap(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }
    // Accepting the press makes Qt send the release here too, and keeps the press from passing on
    // to the parent.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (m_onTap && rect().contains(e->position().toPoint())) m_onTap();
    }

private:
    QColor m_colour;
    std::function<void()> m_onTap;
};

QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
}  // namespace

Pubview::Pubview(QWidget* parent, SwfWorkerManager* previews)
    : View(parent),
      // The one place the viewer reaches the application's objects: its context lends them to its parts.
      m_context(new ViewerContext(AP::i(), previews ? previews : SwfWorkerManager::instance(), this)),
      m_strip(new PageGroup(*m_context, this)) {
    m_strip->pagePool()->addLayerMaker(std::make_unique<MarkupLayerMaker>());
    setTitle(QStringLiteral("Pubview"));
    setTabBarVisible(false);
    setFocusPolicy(Qt::StrongFocus);
    buildLayout();
    addRequestListeners();
    // An importer made while the viewer is open is heard as well.
    m_context->ap()->annotationImporterMade.add([this](AnnImport* importer) { listenToImporter(importer); }, this);
}

// m_closing goes up first: closing the popups below can run their handlers, and those of the
// version and resume questions look at it before they touch the viewer.
Pubview::~Pubview() {
    m_closing = true;
    cancelLoading();
    removeKeyHandler();
    if (m_demoTimer) m_demoTimer->stop();
    if (m_resumePopup) m_resumePopup->close(false);
    if (m_versionPicker) m_versionPicker->close(false);
    delete m_demoPopup;
    // The parts go before the context they were lent.
    QList<QPointer<QObject>> parts;
    // The children are copied into guarded pointers, since deleting one can delete others and
    // changes the list that children() refers to; an entry that is null by then does no harm.
    for (QObject* child : children())
        if (child != m_context) parts.append(child);
    for (const QPointer<QObject>& part : parts) delete part.data();
    delete m_context;
}

// Passes the news to the annotation parts, which are looked up among the children because
// buildLayout keeps no pointer to them.
void Pubview::annotationsImported() {
    if (!pub() || m_closing) return;
    for (AnnotationMode* mode : findChildren<AnnotationMode*>()) mode->controller()->annotationImported();
}

// May be called again with the same importer, as dataChanged does when it is given an issue: the
// unique connection ignores the repeat. Qt supports this for member functions but not for lambdas,
// so the slot has to stay a method.
void Pubview::listenToImporter(AnnImport* importer) {
    if (!importer) return;
    connect(importer, &AnnImport::imported, this, &Pubview::annotationsImported, Qt::UniqueConnection);
}

std::shared_ptr<PublicationModel> Pubview::pub() const {
    return data().value<std::shared_ptr<PublicationModel>>();
}

// ---- layout ----

void Pubview::buildLayout() {
    // Child widgets appear together with their parent unless they are hidden beforehand, hence the
    // hide() after the parts that open later. The bar comes before the music controls because they
    // are built on it; the strip exists since the constructor.
    m_navbar = new NavBar2(*m_context, this);
    m_navbar->setPageGroup(m_strip);
    m_overlay = new TapLayer(this, QColor(0, 0, 0, 110), [this] { onOverlayTapped(); });
    m_overlay->hide();
    m_sidebar = new SectionSidebar(this);
    m_sidebar->hide();
    m_panelBackdrop = new TapLayer(this, QColor(0, 0, 0, 150), [this] { closeHtmlPanel(); });
    m_panelBackdrop->hide();
    m_panelFrame = new QWidget(this);
    m_panelFrame->hide();
    setThumbnailCallout(new ThumbnailCallout(this));
    ViewerContext::lend(m_thumbnailCallout, m_context);  // it moves to the stage when opened
    m_thumbnailCallout->hide();
    // Once opened the callout lives on the stage; it goes with the viewer, and the issue's pages with it.
    connect(this, &QObject::destroyed, m_thumbnailCallout.data(), &QObject::deleteLater);
    setThumbnailDrawer(new ThumbnailDrawer(this));
    m_thumbnailDrawer->hide();
    new AnnotationMode(this, m_strip, [this] { return pub(); });  // the annotation bar and the pages' layers
    m_music = new MusicControls(this, m_navbar, [this] { return m_publication; },
                                [this](const QString& a) { gotoPage(a); }, *m_context->musicPlayer());
    // The pages leave the audio bar its room while it shows.
    connect(m_music, &MusicControls::audioBarShownChanged, this, [this] {
        layoutChildren();
        m_strip->refit();
    });

    connect(m_navbar, &NavBar2::backPressed, this, &Pubview::closeView);
    connect(m_navbar, &NavBar2::helpPressed, this, [this] {
        ShowHelpEvent e(ShowHelpEvent::SHOW_HELP, true);
        EventDispatcher::dispatch(this, e);
    });
    connect(m_navbar, &NavBar2::pageLeftClicked, this, [this] { turnLeft(); });
    connect(m_navbar, &NavBar2::pageRightClicked, this, [this] { turnRight(); });
    connect(m_navbar, &NavBar2::tocClicked, this, &Pubview::onTocClicked);
    connect(m_navbar, &NavBar2::sectionSidebarClicked, this, &Pubview::toggleSectionSidebar);
    connect(m_navbar, &NavBar2::thumbnailsClicked, this, &Pubview::onThumbnailsClicked);
    if (C::isDesktop()) {
        connect(m_navbar, &NavBar2::toFullscreen, this, [this] { window()->showFullScreen(); });
        connect(m_navbar, &NavBar2::toNormalScreen, this, [this] { window()->showNormal(); });
    }
    // This build has no share sheet with a generic share: sharing does nothing.

    connect(m_strip, &PageGroup::turnFinished, this, &Pubview::onTurnFinished);
    connect(m_strip, &PageGroup::currentPageChanged, this, [this] { checkMarkupToggleButtonEnablement(); });
    connect(m_strip, &PageGroup::onFirstPage, this, [this] {
        // Tried once per viewer, even if showSectionSidebar then declines, for instance because
        // the issue has a single section.
        if (m_sidebarAutoShown) return;
        m_sidebarAutoShown = true;
        showSectionSidebar();
    });
    connect(m_strip, &PageGroup::tapped, this, [this] {
        if (!m_scrolling) toggleNavbar();
    });
    // The alternate toggle: a swipe up hides the bar, a swipe down shows it.
    connect(m_strip, &PageGroup::verticalSwipe, this, [this](int offset) {
        if (!m_context->flags().alternateNavBarToggle || C::isDesktop() || m_strip->zoomed() || m_strip->zooming()) return;
        if (offset < 0)
            hideNavbar();
        else
            showNavbar();
    });
    layoutChildren();
}

// Places the parts from the viewer's present size. A bar that is pushed up (y below 0) keeps its
// place, so a resize does not pull a hidden or sliding bar back. With a height of 800, a desktop
// bar of 50 and an audio bar of 60, the strip lies at y 50 and is 690 high.
void Pubview::layoutChildren() {
    const int barH = m_navbar->height();
    m_navbar->setGeometry(0, m_navbar->y() < 0 ? m_navbar->y() : 0, width(), barH);
    // On desktop the strip lies below the always-shown bar; elsewhere the bar lies over it.
    const int top = C::isDesktop() ? barH : 0;
    const int bottom = m_music ? m_music->audioBarRoom() : 0;
    m_strip->setGeometry(0, top, width(), std::max(0, height() - top - bottom));
    m_overlay->setGeometry(m_strip->geometry());
    const QRect shown = sidebarShownRect();
    // A sidebar that is not fully out is parked just beyond the left edge, from where
    // showSectionSidebar slides it in.
    m_sidebar->setGeometry(sidebarShown() ? 0 : -shown.width(), shown.y(), shown.width(), shown.height());
    m_panelBackdrop->setGeometry(rect());
    if (!m_webviewInView) parkHtmlPanel();
    if (!C::isDesktop() && periodicalFlag(QStringLiteral("hide_toolbars_initially"))) hideNavbar();
    m_navbar->raise();
    m_navbar->setHideFitWidthButton(height() > width());
}

// The sidebar keeps its own width unless the viewer is narrower: 300 becomes 250 in a viewer 250
// wide, but a viewer of 80 still gives 120.
QRect Pubview::sidebarShownRect() const {
    const QRect s = m_strip->geometry();
    return QRect(0, s.y(), std::min(m_sidebar->width(), std::max(120, width())), s.height());
}

void Pubview::resizeEvent(QResizeEvent* e) {
    View::resizeEvent(e);
    layoutChildren();
    if (m_thumbnailCallout && m_thumbnailCallout->isOpen()) {
        // The page picker follows the new screen: closed, then opened again.
        QPointer<Popup> callout = m_thumbnailCallout;
        callout->close(false);
        // Opening waits for the next turn of the event loop, after this resize has been dealt
        // with. The null button makes the callout anchor at the navigation bar.
        QTimer::singleShot(0, this, [this, callout] {
            if (callout && !callout->isOpen()) onThumbnailsClicked(nullptr);
        });
    }
}

// No start value is given, so the slide begins where the widget is. The animation belongs to the
// widget and goes with it, and it deletes itself when it stops; `done` runs when the target is
// reached, not when the slide is broken off.
void Pubview::slide(QWidget* w, const QPoint& to, std::function<void()> done) {
    auto* a = new QPropertyAnimation(w, "pos", w);
    a->setDuration(SLIDE_MS);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setEndValue(to);
    if (done) connect(a, &QPropertyAnimation::finished, this, std::move(done));
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- requests ----

void Pubview::addRequestListeners() {
    // Requests are heard as events on the viewer itself. Where a handler stops the event, nobody
    // further up gets to answer it a second time; the page jumps let it travel on.
    listen(
        this, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
        [this](Event& e) {
            auto& request = static_cast<GotoPageEvent&>(e);
            gotoPage(request.pageAddress(), true);
        },
        this);
    // The viewer answers the links and galleries of its pages itself: the
    // screens they open lie over it in its navigator.
    listen(
        this, GotoUrlEvent::GOTOURL,
        [this](Event& e) {
            e.stopPropagation();
            showUrl(static_cast<GotoUrlEvent&>(e).url, false);
        },
        this);
    listen(
        this, ShowPageTextEvent::SHOWPAGETEXT,
        [this](Event& e) {
            e.stopPropagation();
            auto& request = static_cast<ShowPageTextEvent&>(e);
            // Kept for handleReturnedObject, which needs the page for the reading-time report when
            // the text screen comes back.
            m_currentPageTextPageModel = request.page;
            showUrl(request.url, true);
        },
        this);
    listen(
        this, ShowHtmlEvent::SHOW,
        [this](Event& e) {
            auto markup = static_cast<ShowHtmlEvent&>(e).markup;
            if (C::isDesktop()) {
                openHtmlPanel(markup);
            } else if (ViewNavigator* nav = navigator(); nav && markup && m_publication) {
                // Android shows the bundle full screen; its page request or "exit" comes back on return.
                const auto slideshow = m_publication->assetMap.value(markup->slideShowClickAssetRef);
                auto* bundle = new HtmlView;
                ViewerContext::lend(bundle, m_context);  // for the pickers the bundle opens
                nav->pushView(bundle,
                              QVariantMap{{QStringLiteral("markup"), QVariant::fromValue(markup)},
                                          {QStringLiteral("pub"), QVariant::fromValue(m_publication)},
                                          {QStringLiteral("slideshowAsset"), QVariant::fromValue(slideshow)}},
                              QString(), ViewTransition::slideUpCover());
            }
        },
        this);
    listen(
        this, SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN,
        [this](Event& e) {
            e.stopPropagation();
            if (C::isAndroid()) prepareForPush();
            m_markupsNeedRedraw = true;
            auto& request = static_cast<SlideshowFullscreenEvent&>(e);
            SSView::pushOnto(navigator(), m_publication && m_publication->isArabic, request.asset, request.slide);
        },
        this);
    listen(
        this, OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS, [this](Event&) { onTocClicked(); }, this);
    listen(
        this, ClosePublicationEvent::CLOSE_PUB, [this](Event&) { closeView(); }, this);
    listen(
        this, AnnotationEvent::DELETE_CURRENT,
        [this](Event&) {
            if (m_strip->getCurrentPageContainer()) m_strip->deleteCurrentAnnotations();
        },
        this);
    listen(
        this, C::SHOW_SECTION_SIDEBAR, [this](Event&) { showSectionSidebar(); }, this);
    if (!C::isDesktop()) {
        listen(
            this, C::HIDE_NAVBAR,
            [this](Event&) {
                if (m_navbar->isVisible()) hideNavbar();
            },
            this);
        listen(
            this, C::TOGGLE_NAVBAR,
            [this](Event&) {
                if (!m_scrolling) toggleNavbar();
            },
            this);
    }
}

// An empty address is logged and dropped, a telephone link is handed to the system, and other
// addresses open in a view over the viewer. On Android prepareForPush comes just before the push,
// so that the page left behind is prepared and activated() knows it has to be revived.
void Pubview::showUrl(const QString& url, bool isPageText) {
    if (url.isEmpty()) {
        Log::warn(TAG, QStringLiteral("a link without an address"));
        return;
    }
    // A phone number goes to the system; the page stays as it is.
    if (url.startsWith(QLatin1String("tel"))) {
        WebScreen::openExternally(this, QUrl(url), {QStringLiteral("tel")}, TAG);
        return;
    }
    if (C::isAndroid()) prepareForPush();
    UrlView::pushOnto(navigator(), url, isPageText);
}

// ---- life ----

void Pubview::dataChanged() {
    // The same issue may be given again. If its model or id matches the publication at hand, that
    // publication is left as it is, though the shared state set on the way is set again.
    const auto model = pub();
    if (!model) return;
    AP* ap = m_context->ap();
    ap->viewingPublication = true;
    listenToImporter(ap->annImport);
    // Without a catalogue service yet there is nothing to spare; automatic
    // deletion deletes nothing while a viewer is open on an issue it was not told of.
    if (Pubstore* store = Pubstore::existing()) store->setOpenPub(model);
    if (m_publication && m_publication->pubmodel() &&
        (m_publication->pubmodel() == model || m_publication->pubmodel()->id() == model->id()))
        return;
    // The old loading is cancelled while m_publication still points at it. The strip lets go of
    // its pages before the pools are emptied, and the flags are read before the new publication
    // reaches the context and the bar. Loading starts last, when both of them know it.
    cancelLoading();
    m_strip->unloadAll();
    m_strip->emptyPools();
    m_context->readFlags();
    m_publication = Publication::create(model);
    m_publication->setPreviewQueue(m_context->previews());
    m_context->setPublication(m_publication);
    m_navbar->setPub(m_publication);
    startLoading();
}

// The listeners are in place before initialize(), so an answer given at once is not missed. They
// fire once and are owned by this viewer, which lets cancelLoading remove the ones that have not
// fired.
void Pubview::startLoading() {
    if (!m_publication || m_publication->initialized) return;
    QPointer<Pubview> self(this);
    m_publication->setVersionChooser(
        [self](const QList<IssueVersion>& versions, std::function<void(int)> answer) {
            // With the viewer gone the question is still answered: -1 means no version.
            if (self)
                self->chooseVersion(versions, std::move(answer));
            else
                answer(-1);
        });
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
    m_publication->firstSpreadReady.addOnce(
        [self] {
            if (self) self->showFirstSpreadAhead();
        },
        this);
    m_publication->noVersionSelected.addOnce(
        [self] {
            if (self) self->cleanup();
        },
        this);
    m_loadingStarted = true;
    m_publication->initialize();
}

// Withdraws what startLoading set up, and can be called with nothing loading. The listeners go by
// their owner, so no late signal reaches a viewer that is closing or has moved on to another
// issue.
void Pubview::cancelLoading() {
    if (!m_publication) return;
    m_strip->dropAhead();
    m_publication->cancelLoading();
    m_publication->init.removeAll(this);
    m_publication->loadFailed.removeAll(this);
    m_publication->firstSpreadReady.removeAll(this);
    m_publication->noVersionSelected.removeAll(this);
    m_publication->setVersionChooser({});
    // The picker closes without answering: no version is opened any more.
    if (QPointer<Popup> picker = m_versionPicker) {
        // Cleared before close(), because the handler in chooseVersion answers only while
        // m_versionPicker is still its own picker.
        m_versionPicker = nullptr;
        picker->close(false);
    }
}

// The answer comes later, from the picker's closed signal: the chosen number on commit, -1 on
// cancel. m_versionPicker is set before opening and doubles as the sign that the question still
// stands.
void Pubview::chooseVersion(const QList<IssueVersion>& versions, std::function<void(int)> answer) {
    auto* picker = new PublicationVersionPicker;
    picker->setVersions(versions);
    m_versionPicker = picker;
    QPointer<Pubview> self(this);
    picker->closed.add([self, picker, answer](bool commit, const QVariant& data) {
        // A screen that closed meanwhile wants no version any more.
        if (!self || self->m_closing || self->m_versionPicker != picker) return;
        self->m_versionPicker = nullptr;
        answer(commit ? data.toInt() : -1);
    });
    picker->open(nullptr, true);
    PopUpManager::centerPopUp(picker);
}

void Pubview::showFirstSpreadAhead() {
    // An issue read before opens where the reader left it (after a
    // question), not at its first spread.
    if (m_closing || !m_publication || m_publication->initialized ||
        !m_publication->lastPageViewed().isEmpty())
        return;
    m_strip->setArabic(m_publication->firstSpreadRightToLeft());
    m_strip->showAhead(m_publication->firstSpreadAhead());
}

// The early spread is dropped before the real pages are laid out, and the bar gets the publication
// a second time now that the issue is loaded.
void Pubview::onInit() {
    m_strip->dropAhead();
    m_strip->setArabic(m_publication->isArabic);
    m_navbar->setPub(m_publication);
    assignSectionAndPage();
}

void Pubview::onLoadFailed(const QString& text) {
    m_strip->dropAhead();
    Log::warn(TAG, QStringLiteral("the issue cannot be opened; closing the viewer"));
    C::showAlert(text, RM::s(QStringLiteral("general.error")));
    cleanup();
}

// A remembered page leads to the question first, and the jump then happens in the dialog's
// handler; the flag keeps the question to once per viewer. Otherwise the address is the first
// readable section's name with page 1, such as "News:1".
void Pubview::assignSectionAndPage() {
    m_strip->emptyPools();
    const QString last = m_publication->lastPageViewed();
    if (!m_askedAboutResuming && !last.isEmpty()) {
        askAboutResuming();
        return;
    }
    onGotoSectionPage(m_publication->firstReadableSection()->name + QStringLiteral(":1"), false);
    C::hideLoading();
}

void Pubview::askAboutResuming() {
    m_askedAboutResuming = true;
    auto* dialog = new SimpleConfirm;
    dialog->useDarkTheme.set(true);
    dialog->titleText.set(RM::s(QStringLiteral("publication.resumeReadingDialog.title")));
    dialog->messageText.set(RM::s(QStringLiteral("publication.resumeReadingDialog.message")));
    dialog->cancelText.set(RM::s(QStringLiteral("publication.resumeReadingDialog.startOverButton")));
    dialog->confirmText.set(RM::s(QStringLiteral("publication.resumeReadingDialog.resumeButton")));
    dialog->setFixedWidth(std::min(SimpleConfirm::MAX_WIDTH, int(width() * 0.95)));
    m_resumePopup = dialog;
    QPointer<Pubview> self(this);
    dialog->closed.add([self](bool commit, const QVariant&) {
        // When the viewer closes with the question still open, this return keeps the dialog from
        // counting as "start over", which would wipe the remembered page below.
        if (!self || self->m_closing || !self->m_publication) return;
        const auto& p = self->m_publication;
        C::showLoading();
        if (commit) {
            const QString address = p->lastPageViewed();
            // An address such as "News:4" is cut at the colon to find the section. If the issue no
            // longer has it, onGotoSectionPage opens the first page, as long as no section is on
            // the strip yet.
            if (SectionPtr s = p->getSection(address.section(QLatin1Char(':'), 0, 0)))
                p->setCurrentSection(s);
            self->onGotoSectionPage(address, true);
            C::hideLoading();
        } else {
            p->setLastPageViewed(QString());
            self->onGotoSectionPage(p->firstReadableSection()->name + QStringLiteral(":1"), false);
            QTimer::singleShot(0, self, [] { C::hideLoading(); });
        }
    });
    dialog->open(nullptr, true);
    PopUpManager::centerPopUp(dialog);
}

void Pubview::gotoPage(const QString& address, bool recordJumpBack) {
    onGotoSectionPage(address, recordJumpBack);
}

// Turns an address of the form section:page into a page on the strip. Nothing happens before the
// issue is loaded or when no request can be made from the address. A name the issue does not have
// is treated in two ways: with a section on the strip the number is used in the current section,
// so "Gone:3" asked for in News goes to page 3 of News; with none, the issue opens at its first
// page.
void Pubview::onGotoSectionPage(const QString& address, bool recordJumpBack) {
    if (!m_publication || !m_publication->initialized || !m_publication->firstReadableSection()) return;
    auto request = GotoPageEvent::create(address);
    if (!request) return;
    const auto& p = m_publication;
    SectionPtr section = p->getSection(request->sectionName());
    // The number is a double and may be NaN or infinite, so it is tested before it is cast to int.
    // An unknown section counts as readable here, which is what lets it through the test below.
    const double number = request->pageNumber();
    const bool usable = std::isfinite(number) && number >= 1;
    const bool readable = !section || !section->pages.isEmpty();
    // A go-to to no page (a page number below 1 or not a number, or a section
    // without pages) leaves the strip, the current section and the jump-back
    // target where they were.
    if (m_strip->section() && (!usable || !readable)) {
        Log::info(TAG, QStringLiteral("go-to %1 names no page; nothing changes").arg(address));
        C::hideLoading();
        return;
    }
    // Stored before the strip changes, since afterwards the strip no longer names the page the
    // reader came from.
    if (recordJumpBack && m_strip->section() && m_strip->currentPage() >= 1)
        m_navbar->setJumpBack(m_strip->section(), m_strip->currentPage());
    m_strip->unzoom(m_strip->getCurrentPageContainer(), false);
    if (section && readable) p->setCurrentSection(section);
    if (!p->currentSection() || !m_strip->section()) {
        if (!section || !readable) {
            // A section the issue no longer has (another version, an old
            // address) or one without pages: with no page shown yet, the
            // issue opens at its start.
            Log::info(TAG, QStringLiteral("no page in section %1 of this issue; opening its first page")
                               .arg(request->sectionName()));
            p->setCurrentSection(p->firstReadableSection());
            m_strip->changeSection(p->firstReadableSection(), 1);
        } else {
            // The cap at a million keeps the cast to int within range for a page number such as
            // 1e20.
            m_strip->changeSection(section, usable ? int(std::min(number, 1e6)) : 1);
        }
    } else {
        m_strip->changeSection(p->currentSection(), int(std::min(number, 1e6)));
    }
    p->currentSpread = m_strip->currentSpread();
    // An open sidebar follows the reader into another section.
    if (m_sidebar->isVisible()) m_sidebar->markCurrentSection();
    C::hideLoading();
    checkMarkupToggleButtonEnablement();
}

void Pubview::checkMarkupToggleButtonEnablement() {
    IPageContainer* c = m_strip->getCurrentPageContainer();
    if (c && m_navbar->markupToggle) m_navbar->markupToggle->setVisible(c->hasMarkups());
}

// ---- page turns ----

bool Pubview::canTurnForward() const {
    // The position counts in pixels from the first element. With three elements 800 wide, position
    // 800 gives 1600 < 1601 and may go on, while position 1600 gives 2400 < 1601 and is the end.
    // The extra 1 is what lets the step onto the last element through.
    const double W = m_strip->viewport()->width();
    const double P = m_strip->scrollPosition();
    const double C = m_strip->elementCount() * W;
    return W > 0 && P + std::ceil(W) < C - W + 1;
}

bool Pubview::canTurnBack() const {
    const double W = m_strip->viewport()->width();
    return W > 0 && m_strip->elementCount() > 0 && m_strip->scrollPosition() >= std::floor(W);
}

// Left and right are sides of the screen; in a right-to-left issue left is forward. True means the
// section has a page on that side, even if scrollToThere drops the turn because another is still
// running. The demonstration timer relies on this to tell the section's end.
bool Pubview::pageLeft() {
    const bool forward = m_publication && m_publication->isArabic;
    if (forward ? !canTurnForward() : !canTurnBack()) return false;
    scrollToThere(forward ? 1 : -1);
    return true;
}

bool Pubview::pageRight() {
    const bool forward = !(m_publication && m_publication->isArabic);
    if (forward ? !canTurnForward() : !canTurnBack()) return false;
    scrollToThere(forward ? 1 : -1);
    return true;
}

bool Pubview::turnLeft() {
    if (pageLeft()) return true;
    return turnIntoNeighbourSection(m_publication && m_publication->isArabic);
}

bool Pubview::turnRight() {
    if (pageRight()) return true;
    return turnIntoNeighbourSection(!(m_publication && m_publication->isArabic));
}

bool Pubview::turnIntoNeighbourSection(bool forward) {
    // The strip holds one section; past its first or last page the turn
    // shows the neighbouring section that has pages, at its first page going
    // forward and at its last going back. A turn, not a jump: no jump-back.
    if (!m_publication || !m_publication->initialized || m_strip->turnAnimating()) return false;
    const SectionPtr current = m_publication->currentSection();
    const QList<SectionPtr>& sections = m_publication->sections;
    const qsizetype at = current ? sections.indexOf(current) : -1;
    if (at < 0) return false;
    // Sections without pages are passed over. With A of three pages, B empty and C of five, going
    // forward from A asks for "C:1" and going back from C asks for "A:3".
    for (qsizetype i = at + (forward ? 1 : -1); i >= 0 && i < sections.size(); i += forward ? 1 : -1) {
        const SectionPtr& next = sections[i];
        if (next->pages.isEmpty()) continue;
        const int page = forward ? 1 : int(next->pages.size());
        gotoPage(next->name + QLatin1Char(':') + QString::number(page), false);
        return true;
    }
    return false;
}

void Pubview::scrollToThere(int direction) {
    // A turn asked for while one animates is dropped, not queued. After it
    // only the bar's buttons rest (they take no taps for a moment); keys and
    // the other callers may turn again at once.
    if (m_strip->turnAnimating() || direction == 0) return;
    m_strip->prepareForAnimation();
    m_strip->unzoom(m_strip->getCurrentPageContainer(), false);
    if (m_publication) m_publication->currentSpread = m_strip->currentSpread();
    // Until the rest after the turn is over, this keeps taps from toggling the bar. The serial
    // number marks this turn for the timer in onTurnFinished.
    m_scrolling = true;
    ++m_turnSerial;
    for (NavbarButton* b : {m_navbar->pageLeftBtn, m_navbar->pageRightBtn})
        if (b) b->setTakesTaps(false);
    m_strip->turnTo(m_strip->currentIndex() + direction, true);
}

void Pubview::onTurnFinished() {
    checkMarkupToggleButtonEnablement();
    if (m_publication) m_publication->currentSpread = m_strip->currentSpread();
    // If turn 5 ends and turn 6 starts within the rest time, the timer carrying 5 finds 6 and
    // leaves; the one from turn 6 then frees the buttons and m_scrolling.
    const int serial = m_turnSerial;
    QTimer::singleShot(BUTTON_REST_MS, this, [this, serial] {
        // A turn started meanwhile keeps the buttons at rest until its own end.
        if (serial != m_turnSerial) return;
        for (NavbarButton* b : {m_navbar->pageLeftBtn, m_navbar->pageRightBtn})
            if (b) b->setTakesTaps(true);
        m_scrolling = false;
    });
}

// ---- closing ----

void Pubview::closeView() {
    // The way out for the back button, Escape and close requests. cancelLoading is called here
    // because cleanup does not take the loading listeners away itself.
    if (m_closing) return;
    m_context->previews()->stopWorker();
    // Closing works at any time: an issue still loading stops loading.
    if (!m_publication || !m_publication->initialized) cancelLoading();
    cleanup();
}

// Runs once; the flag set at the start also silences the version and resume handlers that the
// closes below can call. closeHtmlPanel then neither takes the keys back nor makes the page
// current again.
void Pubview::cleanup() {
    if (m_closing) return;
    m_closing = true;
    if (m_versionPicker) m_versionPicker->close(false);
    if (m_resumePopup) m_resumePopup->close(false);
    if (m_thumbnailCallout && m_thumbnailCallout->isOpen()) m_thumbnailCallout->close(false);
    m_navbar->closeZoomCallout();
    closeHtmlPanel();
    m_strip->unloadAll();
    endDemoMode();
    // Comes after the thumbnail callout is closed, because that callout's handler installs the key
    // filter again.
    removeKeyHandler();
    m_strip->emptyPools();
    m_context->previews()->stopWorker();
    m_navbar->disconnect(this);
    m_context->ap()->viewingPublication = false;
    C::hideLoading();
    // Popped only when this viewer is the active view; with another view above it, or after
    // someone else has popped it, the navigator is left alone.
    if (ViewNavigator* nav = navigator())
        if (nav->activeView() == this) nav->popView();
}

// ---- stage, activation, keys ----

void Pubview::addedToStage() {
    if (m_closing) return;
    installKeyHandler();
    // Only a device turns the stage; a desktop window keeps its shape.
    if (C::isDesktop()) return;
    if (auto* app = TabbedViewNavigatorApplication::instance()) {
        // A periodical can force portrait. Without the flag the stage is opened to any
        // orientation, which also undoes a lock set by an earlier viewer.
        const bool portrait = periodicalFlag(QStringLiteral("force_portrait"));
        app->setAutoOrients(!portrait);
        app->setAspectRatio(portrait ? TabbedViewNavigatorApplication::AspectRatio::Portrait
                                     : TabbedViewNavigatorApplication::AspectRatio::Any);
        if (portrait) m_strip->relayout();
    }
}

// The flags are looked up by periodical id and must hold the text "true": a JSON boolean true does
// not count. Before a publication is set, or for a model without a periodical id, the answer is
// false.
bool Pubview::periodicalFlag(const QString& key) const {
    const auto model = m_publication ? m_publication->pubmodel() : nullptr;
    if (!model || model->periodical_id().isEmpty()) return false;
    const QJsonValue entry = m_context->flags().periodicalProps.value(model->periodical_id());
    return entry.isObject() && entry.toObject().value(key) == QJsonValue(QStringLiteral("true"));
}

void Pubview::activated() {
    if (m_closing) return;
    installKeyHandler();
    // A page prepared for the push of a screen (preview, no markups) is live
    // again: its markups, and on desktop its vector page.
    const bool pageLeft = m_pageLeftForPush;
    m_pageLeftForPush = false;
    if (m_publication && m_publication->initialized && (m_markupsNeedRedraw || pageLeft))
        if (IPageContainer* c = m_strip->getCurrentPageContainer()) {
            c->showmarkups();
            if (pageLeft && C::isDesktop()) c->showvector();
        }
    // The returned request may turn to another page or close the viewer, so the page container is
    // fetched anew further down instead of being kept from above.
    handleReturnedObject();
    // A width noted by deactivated() that differs from the present one means the viewer was
    // resized while another screen lay over it.
    if (m_outgoingWidth >= 0 && width() != m_outgoingWidth) m_strip->relayout();
    if (!m_webviewInView) parkHtmlPanel();
    if (!C::isDesktop() && periodicalFlag(QStringLiteral("hide_toolbars_initially"))) hideNavbar();
    if (m_webviewInView && m_panelContent) m_panelContent->inView();
    if (IPageContainer* c = m_strip->getCurrentPageContainer()) {
        c->unfreezeWebViews();
        if (m_strip->zoomed() || m_strip->inFitWidth()) c->showvector();
    }
    setFocus();
}

// The counterpart of activated(): web views are frozen while another screen is in front, and the
// width is noted so that a resize in between is noticed on return.
void Pubview::deactivated() {
    if (IPageContainer* c = m_strip->getCurrentPageContainer()) c->freezeWebViews();
    if (m_thumbnailCallout && m_thumbnailCallout->isOpen()) m_thumbnailCallout->close(false);
    m_outgoingWidth = width();
}

// A screen that was pushed over the viewer can hand back one object on leaving. A page request
// jumps, a map with pageTextViewDuration becomes an analytics report, the text "exit" closes the
// viewer and a text such as "News:3" jumps as well; other objects are ignored.
void Pubview::handleReturnedObject() {
    ViewNavigator* nav = navigator();
    if (!nav || !nav->poppedViewReturnedObject()) return;
    const QVariant returned = nav->poppedViewReturnedObject()->object;
    if (returned.canConvert<std::shared_ptr<GotoPageEvent>>()) {
        if (auto request = returned.value<std::shared_ptr<GotoPageEvent>>())
            gotoPage(request->pageAddress(), true);
    } else if (returned.userType() == QMetaType::QVariantMap &&
               returned.toMap().contains(QStringLiteral("pageTextViewDuration"))) {
        // The in-app browser showed a page's text for that long.
        const PageModelPtr page = m_currentPageTextPageModel;
        AnalyticsPage a;
        // The page or its section may be gone by now; the report then goes out with those fields
        // at their defaults.
        if (page) {
            if (auto section = page->section.lock()) a.sectionName = section->name;
            a.pageInSection = page->pageInSection;
            a.pageInPub = page->pageInPub;
        }
        if (m_publication) {
            if (m_publication->pubmodel()) a.pubguid = m_publication->pubmodel()->guid();
            a.issueName = m_publication->name();
            a.currentVersion = m_publication->currentVersion;
        }
        AnalyticsEvent::pageTextViewed(
            a, qint64(returned.toMap().value(QStringLiteral("pageTextViewDuration")).toDouble()));
    } else if (returned.userType() == QMetaType::QString) {
        const QString text = returned.toString();
        if (text == QLatin1String("exit")) {
            cleanup();
        } else if (text.contains(QLatin1Char(':')) && GotoPageEvent::create(text)) {
            gotoPage(text, true);
        }
    }
}

void Pubview::removedFromStage() {
    // Popped (by closing, or by whoever pops the screen): the viewer is closed.
    removeKeyHandler();
    m_context->ap()->inFullscreenVideo.set(false);
    // Already set when cleanup did the popping; otherwise someone else popped the view and the
    // rest of the closing is done here.
    if (!m_closing) {
        if (!m_publication || !m_publication->initialized) cancelLoading();
        endDemoMode();
        m_closing = true;
    }
    m_context->ap()->viewingPublication = false;
    // Only this viewer's issue is cleared: another viewer may have opened since.
    Pubstore* store = Pubstore::existing();
    if (store && store->openPub() == pub()) store->setOpenPub(nullptr);
}

void Pubview::installKeyHandler() {
    // While the HTML panel is open the keys are its own; closeHtmlPanel clears the flag and calls
    // this again.
    if (m_webviewInView) return;
    // Installed last, the handler sees each key before the focused control.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    m_keysInstalled = true;
}

void Pubview::removeKeyHandler() {
    if (qApp) qApp->removeEventFilter(this);
    m_keysInstalled = false;
}

// The filter sits on the application and so sees the events of other objects too. Qt gives a key
// press to the window object before the widget, and only the one for the widget is handled here.
// Answering true ends the event, so a focused control does not get it as well.
bool Pubview::eventFilter(QObject* watched, QEvent* e) {
    if (m_keysInstalled && e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        if (handleKey(static_cast<QKeyEvent*>(e))) return true;
    }
    return View::eventFilter(watched, e);
}

bool Pubview::handleKey(QKeyEvent* e) {
    if (m_closing || !isActive() || !isVisible()) return false;
    // Keys typed into a dialog are the dialog's; only the callouts of this
    // screen leave the keys to it.
    for (Popup* popup : PopUpManager::popUps()) {
        if (!popup->isOpen()) continue;
        if (popup == m_thumbnailCallout || popup == m_navbar->zoomCallout()) continue;
        return false;
    }
    const auto mods = e->modifiers();
    if (e->key() == Qt::Key_D && (mods & Qt::ShiftModifier) &&
        (mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        onDemoKey();
        return true;
    }
    switch (e->key()) {
        case Qt::Key_Escape:
            // Escape undoes one layer per press: page callout, zoom callout, full screen, then the
            // viewer itself. On a zoomed page the key is taken and nothing closes.
            if (m_strip->zoomed()) return true;
            if (m_thumbnailCallout && m_thumbnailCallout->isOpen()) {
                m_thumbnailCallout->close(false);
                return true;
            }
            if (m_navbar->zoomCallout()) {
                m_navbar->closeZoomCallout();
                return true;
            }
            if (window()->isFullScreen()) {
                window()->showNormal();
                return true;
            }
            closeView();
            return true;
        // The arrows follow the screen, so Left goes back in a left-to-right issue and forward in
        // a right-to-left one; Page Down and Space follow the reading direction instead.
        case Qt::Key_Left:
        case Qt::Key_Up:
            turnLeft();
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            turnRight();
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            turnInReadingDirection(true);
            return true;
        case Qt::Key_PageUp:
            turnInReadingDirection(false);
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            gotoIssueEnd(e->key() == Qt::Key_End);
            return true;
        default:
            return false;
    }
}

void Pubview::turnInReadingDirection(bool forward) {
    // Forward is to the left in a right-to-left issue.
    const bool rtl = m_publication && m_publication->isArabic;
    // Forward in a left-to-right issue and back in a right-to-left one are both a turn to the
    // right.
    if (forward != rtl)
        turnRight();
    else
        turnLeft();
}

void Pubview::gotoIssueEnd(bool last) {
    if (!m_publication || !m_publication->initialized || !m_publication->firstReadableSection()) return;
    const SectionPtr section =
        last ? m_publication->lastReadableSection() : m_publication->firstReadableSection();
    // The last page number is the section's page count, so a last section Sport with 12 pages is
    // asked for as "Sport:12". The jump is recorded, so the reader can jump back from it.
    const int page = last ? std::max<int>(1, int(section->pages.size())) : 1;
    gotoPage(section->name + QLatin1Char(':') + QString::number(page), true);
}

// Answers true also when nothing is closed, so the key counts as handled. During a full-screen
// video the viewer stays open.
bool Pubview::backKeyPressed() {
    if (isActive() && !m_context->ap()->inFullscreenVideo.get()) closeView();
    return true;
}

// ---- demonstration mode ----

bool Pubview::inDemoMode() const { return m_context->ap()->inDemoMode.get(); }

void Pubview::onDemoKey() {
    if (inDemoMode()) {
        auto* ended = new SimpleConfirm;
        ended->messageText.set(localized(QStringLiteral("demoMode.ended"), tr("Demonstration mode ended.")));
        ended->cancelBtn->hide();
        ended->open(nullptr, true);
        PopUpManager::centerPopUp(ended);
        endDemoMode();
        return;
    }
    if (!m_demoPopup) {
        m_demoPopup = new DemoConfirm;
        // The dialog is kept and used again, so its closed handler is added once; the destructor
        // deletes it.
        m_demoPopup->setDeleteOnClose(false);
        m_demoPopup->closed.add(
            [this](bool commit, const QVariant& data) {
                if (commit) doDemoMode(data.toString());
            },
            this);
    }
    if (m_demoPopup->isOpen()) return;
    m_demoPopup->open(nullptr, true);
    PopUpManager::centerPopUp(m_demoPopup);
}

bool Pubview::doDemoMode(const QString& delayText) {
    bool ok = false;
    const QString text = delayText.trimmed();
    // The text " 12 " gives 12 and, if that lies within the limits, an interval of 12000 ms.
    // "12.5", "0x10" and an empty text do not parse and are refused like a number outside the
    // limits.
    const int seconds = text.toInt(&ok, 10);
    if (!ok || seconds < MIN_DEMO_DELAY || seconds > MAX_DEMO_DELAY) {
        // A zero or unreadable delay would turn pages with no pause at all.
        Log::info(TAG, QStringLiteral("demonstration delay refused"));
        C::showAlert(tr("The delay must be a whole number of seconds from %1 to %2.")
                         .arg(MIN_DEMO_DELAY)
                         .arg(MAX_DEMO_DELAY),
                     tr("Demonstration mode"));
        return false;
    }
    // Ends a running demonstration first, so that two timers never turn pages together. It also
    // clears the shared flag, which is why inDemoMode is set afterwards.
    endDemoMode();
    m_demoTimer = new QTimer(this);
    m_demoTimer->setInterval(seconds * 1000);
    connect(m_demoTimer, &QTimer::timeout, this, &Pubview::demoTimerTick);
    m_demoTimer->start();
    m_context->ap()->inDemoMode.set(true);
    return true;
}

void Pubview::demoTimerTick() {
    const bool rtl = m_publication && m_publication->isArabic;
    // pageLeft and pageRight stay in the section, unlike turnLeft and turnRight, so after the last
    // page the demonstration starts over at page 1 of the same section.
    const bool turned = rtl ? pageLeft() : pageRight();
    if (!turned && m_publication && m_publication->currentSection())
        gotoPage(m_publication->currentSection()->name + QStringLiteral(":1"), true);
}

void Pubview::endDemoMode() {
    if (m_demoTimer) {
        m_demoTimer->stop();
        m_demoTimer->deleteLater();
        m_demoTimer = nullptr;
    }
    m_context->ap()->inDemoMode.set(false);
}

// ---- navigation bar, panels ----

void Pubview::toggleNavbar() {
    if (m_scrolling || m_strip->zoomed() || C::isDesktop()) return;
    // In annotation mode a visible bar goes to showNavbar, which returns at once, so a tap does
    // not take the bar away.
    if (m_navbar->isVisible() && !m_context->ap()->inAnnotationMode())
        hideNavbar();
    else
        showNavbar();
}

void Pubview::hideNavbar() {
    if (!m_navbar->isVisible()) return;
    slide(m_navbar, QPoint(0, -m_navbar->height()), [this] { m_navbar->hide(); });
}

void Pubview::showNavbar() {
    if (m_navbar->isVisible()) return;
    m_navbar->move(0, -m_navbar->height());
    m_navbar->show();
    m_navbar->raise();
    slide(m_navbar, QPoint(0, 0));
}

void Pubview::onTocClicked() {
    if (m_context->flags().sectionSidebarEnabled) {
        toggleSectionSidebar();
        return;
    }
    prepareForPush();
    pushTableOfContents();
}

void Pubview::prepareForPush() {
    // Prepares the page before a screen covers it and leaves the note that makes activated() show
    // its markups, and on desktop its vector page, again.
    m_strip->prepareForAnimation();
    m_pageLeftForPush = true;
}

void Pubview::pushTableOfContents() {
    ViewNavigator* nav = navigator();
    if (!nav || !m_publication || !m_publication->initialized) return;
    auto* toc = new TocView;
    ViewerContext::lend(toc, m_context);  // its entries draw through the viewer's thumbnail cache
    nav->pushView(toc, QVariant::fromValue(m_publication), {}, ViewTransition::slideUpCover());
}

// During a slide x is below 0, so a sidebar on its way in or out does not count as shown.
bool Pubview::sidebarShown() const { return m_sidebar->isVisible() && m_sidebar->x() == 0; }

void Pubview::toggleSectionSidebar() {
    if (sidebarShown())
        hideSectionSidebar();
    else
        showSectionSidebar();
}

void Pubview::showSectionSidebar() {
    if (inDemoMode() || !m_publication || m_publication->sections.size() < 2) return;
    m_sidebar->setPub(nullptr);
    m_sidebar->setPub(m_publication);
    const QRect r = sidebarShownRect();
    if (!m_sidebar->isVisible()) m_sidebar->setGeometry(-r.width(), r.y(), r.width(), r.height());
    m_sidebar->show();
    m_overlay->show();
    m_overlay->raise();
    m_sidebar->raise();
    m_navbar->raise();
    m_showOverlay = true;
    if (C::isAndroid()) hideNavbar();
    slide(m_sidebar, QPoint(0, r.y()));
}

void Pubview::hideSectionSidebar() {
    if (!m_sidebar->isVisible()) return;
    // The overlay goes with it, unless the thumbnail drawer still lies over the page.
    if (!m_thumbnailDrawer || !m_thumbnailDrawer->isVisible()) {
        m_showOverlay = false;
        m_overlay->hide();
    }
    slide(m_sidebar, QPoint(-m_sidebar->width(), m_sidebar->y()), [this] {
        if (m_sidebar->x() < 0) m_sidebar->hide();
    });
}

void Pubview::onThumbnailsClicked(QWidget* button) {
    // The pickers show the section on screen, the drawer as wide as the viewer.
    const SectionPtr current = m_publication ? m_publication->currentSection() : nullptr;
    if (auto* callout = qobject_cast<ThumbnailCallout*>(m_thumbnailCallout.data()))
        callout->setSection(current);
    if (auto* drawer = qobject_cast<ThumbnailDrawer*>(m_thumbnailDrawer.data())) {
        drawer->setSection(current);
        drawer->resize(width(), ThumbnailDrawer::DRAWER_HEIGHT);
    }
    // One of two pickers opens, by flag: the callout, or the drawer that slides up from the bottom
    // edge and goes away on a second click.
    if (m_context->flags().usePagePickerSlider && m_thumbnailCallout) {
        m_thumbnailCallout->setFixedWidth(int(width() * 0.95));
        QPointer<Pubview> self(this);
        // Added on each opening and used once, so handlers do not pile up. The choice comes either
        // as a page request or as an address text.
        m_thumbnailCallout->closed.addOnce(
            [self](bool commit, const QVariant& data) {
                if (!self) return;
                if (commit) {
                    if (auto request = data.value<std::shared_ptr<GotoPageEvent>>())
                        self->gotoPage(request->pageAddress(), true);
                    else if (data.userType() == QMetaType::QString)
                        self->gotoPage(data.toString(), true);
                }
                // Registered again, so that the keys come here first once more.
                self->installKeyHandler();
            },
            this);
        if (auto* callout = qobject_cast<Callout*>(m_thumbnailCallout.data()))
            callout->openAnchored(button ? button : m_navbar, true);
        else
            m_thumbnailCallout->open(nullptr, true);
        return;
    }
    if (!m_thumbnailDrawer) return;
    if (m_thumbnailDrawer->isVisible() && m_thumbnailDrawer->y() < height()) {
        hideThumbnailDrawer();
    } else {
        // setParent hides a widget whose parent changes, so show() has to follow. The drawer
        // starts just below the bottom edge; with a viewer 800 high and a drawer of 160 it slides
        // to y 640.
        m_thumbnailDrawer->setParent(this);
        m_thumbnailDrawer->move(0, height());
        m_thumbnailDrawer->show();
        m_overlay->show();
        m_overlay->raise();
        m_thumbnailDrawer->raise();
        m_showOverlay = true;
        slide(m_thumbnailDrawer, QPoint(0, height() - m_thumbnailDrawer->height()));
    }
}

void Pubview::hideThumbnailDrawer() {
    if (!m_thumbnailDrawer || !m_thumbnailDrawer->isVisible()) return;
    // The overlay goes with it, unless the section sidebar still lies over the page.
    if (!sidebarShown()) {
        m_showOverlay = false;
        m_overlay->hide();
    }
    QPointer<QWidget> drawer = m_thumbnailDrawer;
    slide(m_thumbnailDrawer, QPoint(0, height()), [drawer] {
        if (drawer) drawer->hide();
    });
}

void Pubview::onOverlayTapped() {
    // The overlay is hidden here first, because hideSectionSidebar leaves it standing while the
    // drawer is still visible.
    m_showOverlay = false;
    m_overlay->hide();
    hideSectionSidebar();
    hideThumbnailDrawer();
}

// ---- desktop HTML panel ----

void Pubview::parkHtmlPanel() { m_panelFrame->move((width() - m_panelFrame->width()) / 2, height()); }

void Pubview::openHtmlPanel(const std::shared_ptr<MarkupModel>& markup) {
    if (m_webviewInView || !m_publication) return;
    if (!m_htmlPanelFactory) {
        Log::warn(TAG, QStringLiteral("no HTML panel in this build; the markup is not shown"));
        return;
    }
    removeKeyHandler();
    delete m_panelContent;
    m_panelContent = m_htmlPanelFactory(m_panelFrame);
    if (!m_panelContent) {
        // m_webviewInView is still false here, so installKeyHandler does give the keys back.
        installKeyHandler();
        return;
    }
    const double contentWidth = m_strip->getContentWidth() > 0 ? m_strip->getContentWidth() : width();
    // The panel takes 95 percent of the content width, or of half of it with kolwenStyle: a
    // content width of 1000 gives 950 or 475. The resize below keeps it from being wider than the
    // viewer.
    const int w = int((m_context->flags().kolwenStyle ? contentWidth / 2 : contentWidth) * 0.95);
    const int h = int(m_strip->height() * 0.95);
    m_panelFrame->resize(std::min(w, width()), h);
    m_panelContent->setGeometry(m_panelFrame->rect());
    // Parked below the screen while it loads; the backdrop is shown right away, so a tap on it can
    // already call the panel off.
    parkHtmlPanel();
    m_webviewInView = true;
    m_panelBackdrop->show();
    m_panelBackdrop->raise();
    m_panelFrame->show();
    m_panelFrame->raise();
    // Connected before load(), so an answer given at once is heard. If that answer has already
    // closed the panel, the close below finds m_webviewInView false and does nothing.
    connect(m_panelContent, &HtmlPanelContent::loadFinished, this, &Pubview::onHtmlPanelLoaded);
    connect(m_panelContent, &HtmlPanelContent::closeMe, this, &Pubview::closeHtmlPanel);
    if (!m_panelContent->load(
            markup, m_publication->pubFolder,
            markup ? m_publication->assetMap.value(markup->slideShowClickAssetRef) : nullptr)) {
        // Nothing to show: the panel closes at once and the keys come back.
        Log::warn(TAG, QStringLiteral("the HTML markup has no page to show"));
        closeHtmlPanel();
    }
}

void Pubview::onHtmlPanelLoaded(bool ok) {
    if (!m_webviewInView) return;
    if (!ok) {
        Log::warn(TAG, QStringLiteral("the HTML markup could not be loaded"));
        C::showAlert(localized(QStringLiteral("publication.contentNotOpened"), tr("This content could not be opened.")),
                     RM::s(QStringLiteral("general.error")));
        closeHtmlPanel();
        return;
    }
    m_strip->prepareForAnimation();
    const QRect s = m_strip->geometry();
    // Centred on the strip: a strip at y 50, 800 high, and a panel of 760 give y 70.
    const QPoint up(m_panelFrame->x(), s.y() + (s.height() - m_panelFrame->height()) / 2);
    QPointer<HtmlPanelContent> content = m_panelContent;
    slide(m_panelFrame, up, [content] {
        if (content) content->inView();
    });
}

void Pubview::closeHtmlPanel() {
    if (!m_webviewInView) return;
    m_strip->prepareForAnimation();
    QPointer<HtmlPanelContent> content = m_panelContent;
    // The member is cleared at once, but the content is deleted only after the slide, so it does
    // not vanish while still in view.
    m_panelContent = nullptr;
    m_panelBackdrop->hide();
    // Has to be false before installKeyHandler, which otherwise returns without doing anything.
    m_webviewInView = false;
    if (!m_closing) installKeyHandler();
    slide(m_panelFrame, QPoint(m_panelFrame->x(), height()), [this, content] {
        m_panelFrame->hide();
        if (content) content->deleteLater();
        // The page was prepared for the animation above and is made current again once the panel
        // is gone; a closing viewer leaves it as it is.
        if (!m_closing) m_strip->setCurrent();
    });
}
