/*
 * Shows an HTML bundle full screen and carries out the requests its pages make by navigating. Data
 * arrives first, then activation builds a web view and loads the entry page; deactivation leaves a
 * picture behind and drops the web view, so each return builds a fresh one. A request may store a
 * setting, push another view over this one, or set the return object and close. Whoever opened the
 * view learns the outcome from that object: a page to go to, the word "exit", or nothing. Pushes
 * and closes are deferred to the event loop because requests arrive inside a web view signal.
 */
#include "readerlibrary/pubViewing/markup/html/HtmlView.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineHistory>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/customTracking/CustomTracking.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
}  // namespace

HtmlView::HtmlView(QWidget* parent) : View(parent) {
    setTitle(QString());
    setTabBarVisible(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    topbar = new QWidget(this);
    topbar->setAutoFillBackground(true);
    QPalette barPal = topbar->palette();
    barPal.setColor(QPalette::Window, QColor(0x2C3E50));
    topbar->setPalette(barPal);
    auto* row = new QHBoxLayout(topbar);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch();
    closeBtn = new QPushButton(localized(QStringLiteral("general.close"), tr("Close")), topbar);
    closeBtn->setFlat(true);
    closeBtn->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; font-size: 16px; padding: 6px 12px; }"
                       "QPushButton:pressed { color: #3498DB; }"));
    row->addWidget(closeBtn);
    connect(closeBtn, &QPushButton::clicked, this, [this] { close(); });
    bmi = new WebSnapshot(this);
}

HtmlView::~HtmlView() {
    // The indicator is shared by the application, so it is hidden only if this view showed it and
    // no load has ended since.
    if (m_loadingShown) C::hideLoading();
}

void HtmlView::dataChanged() {
    const QVariantMap d = data().toMap();
    // Empty data leaves the current record, publication and flags as they are.
    if (d.isEmpty()) return;
    m_markup = d.value(QStringLiteral("markup")).value<std::shared_ptr<MarkupModel>>();
    m_pub = d.value(QStringLiteral("pub")).value<std::shared_ptr<Publication>>();
    m_slideshowAsset = d.value(QStringLiteral("slideshowAsset")).value<std::shared_ptr<AssetModel>>();
    // Once snapshotAndPush() has set the flag, the picture covers the wait, and data set again on
    // the return brings up no indicator.
    if (!m_skipLoading) {
        C::showLoading();
        m_loadingShown = true;
    }
    m_closeRequested = false;
}

QVariant HtmlView::createReturnObject() { return m_retObj; }

// Arrival on the stage and activation may both be reported, in either order; the check for an
// existing web view in activated() makes the second one harmless.
void HtmlView::addedToStage() { activated(); }

void HtmlView::activated() {
    if (!isOnStage() || m_view) return;
    // Coming back from a view it pushed: a page chosen there goes on to the viewer.
    if (ViewNavigator* nav = navigator()) {
        const auto& returned = nav->poppedViewReturnedObject();
        if (returned && !m_closeRequested) {
            auto gtpe = returned->object.value<std::shared_ptr<GotoPageEvent>>();
            if (gtpe) {
                m_retObj = QVariant::fromValue(gtpe);
                close();
                // Leaves before makeView(), so the bundle is not loaded again just to be closed.
                return;
            }
        }
    }
    makeView();
}

void HtmlView::makeView() {
    // Without data there is nothing to load; a later activation tries again because m_view is
    // still null.
    if (!m_markup || !m_pub) return;
    m_view = new WebView(this);
    m_view->setLocalRoot(m_pub->pubFolder);
    connect(m_view, &WebView::locationChanging, this, &HtmlView::onLocationChanging);
    connect(m_view, &WebView::outsideLink, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::browserSchemes(), TAG); });
    connect(m_view, &WebView::locationChanged, this,
            [](const QUrl& u) { Log::info(TAG, QStringLiteral("location %1").arg(u.fileName())); });
    // Success and failure both end the wait. Clearing the flag keeps the destructor from hiding an
    // indicator that someone else has shown since.
    auto loaded = [this](bool ok) {
        if (!ok) Log::info(TAG, QStringLiteral("load error"));
        if (m_loadingShown) C::hideLoading();
        m_loadingShown = false;
    };
    connect(m_view, &WebView::loadCompleted, this, [loaded](const QUrl&) { loaded(true); });
    connect(m_view, &WebView::loadFailed, this, [loaded](const QUrl&) { loaded(false); });
    setViewport();
    // The still picture goes just before the live view takes its place.
    bmi->thaw();
    m_view->attach();
    const bool landscape = window()->width() > window()->height();
    const QString entry = HtmlBundle::entryUrl(m_markup->getHtmlMarkupUrl(m_pub->pubFolder, landscape),
                                               AP::i()->isKolwenStyle());
    if (entry.isEmpty()) {
        Log::warn(TAG, QStringLiteral("The bundle has no entry page"));
        // No load starts on this path, so no load signal would ever hide the indicator.
        if (m_loadingShown) C::hideLoading();
        m_loadingShown = false;
        return;
    }
    m_view->load(QUrl(entry));
}

void HtmlView::setViewport() {
    // A hidden bar gives its space to the page. With a bar of 44 in a height of 800 the page
    // starts at 44 and is 756 high; a window lower than the bar gives height 0, never a negative
    // one.
    const int top = topbar->isVisible() ? topbar->sizeHint().height() : 0;
    topbar->setGeometry(0, 0, width(), topbar->sizeHint().height());
    if (m_view) m_view->setViewport(QRect(0, top, width(), qMax(0, height() - top)));
}

void HtmlView::resizeEvent(QResizeEvent*) { setViewport(); }

void HtmlView::onLocationChanging(WebNavigation* n) {
    if (!AP::i()->isKolwenStyle()) return;  // the page follows its links itself
    // Cancelled before the address is examined, so every branch below has to open the link or act
    // on it itself.
    n->cancel();
    const QString location = n->url.toString(QUrl::FullyEncoded);
    if (location.contains(QLatin1String("http://"))) {
        // Never read as a request. The page stays live (no picture left in
        // its place) and a tapped address goes to the system browser.
        WebScreen::openTapped(this, *n, WebScreen::browserSchemes(), TAG);
        // An empty name tells listeners that the navigation was no request.
        emit requestHandled(QString());
        return;
    }
    const HtmlBundle::Request r = HtmlBundle::read(location);
    if (!r.valid || r.event.isEmpty()) {
        // No request: a link of the bundle, or one to the outside.
        WebScreen::openTapped(this, *n, WebScreen::browserSchemes(), TAG);
        emit requestHandled(QString());
        return;
    }
    const QString event = r.event;
    Log::info(TAG, QStringLiteral("request %1").arg(event));
    if (event == QLatin1String("fontsize_change")) {
        HtmlBundle::storeFontSize(r);
    } else if (event == QLatin1String("close_click")) {
        // Runs after the web view's signal has returned, since closing leads to the web view being
        // dropped.
        QTimer::singleShot(0, this, [this] { close(); });
    } else if (event == QLatin1String("slideshow_click")) {
        if (m_slideshowAsset) {
            // A missing or non-numeric slide number becomes 0.
            QVariantMap d{{QStringLiteral("markupModel"), QVariant::fromValue(m_markup)},
                          {QStringLiteral("isArabic"), false},
                          {QStringLiteral("asset"), QVariant::fromValue(m_slideshowAsset)},
                          {QStringLiteral("slideNumber"), r.param(QStringLiteral("slide_number")).toInt()}};
            snapshotAndPush(new SSView, d);
        }
    } else if (event == QLatin1String("track")) {
        // Under any other application name or platform the request is accepted but has no effect.
        if (AP::i()->appName == QLatin1String("qv") && C::isAndroid()) {
            BXExtension tracking(QStringLiteral("Tracking"));
            if (CustomTracking* t = tracking.trackerInstance()) t->trackEvent(r.param(QStringLiteral("cp")));
        }
    } else if (event == QLatin1String("goto")) {
        const QString sp = r.param(QStringLiteral("section_page"));
        if (!sp.isEmpty()) {
            const QString current =
                m_pub && m_pub->currentSection() ? m_pub->currentSection()->name : QString();
            // An address that yields no event leaves the bundle open and the return object
            // unchanged.
            if (auto gtpe = GotoPageEvent::create(HtmlBundle::pageAddress(sp, current))) {
                m_retObj = QVariant::fromValue(gtpe);
                QTimer::singleShot(0, this, [this] { close(); });
            }
        }
    } else if (event == QLatin1String("show_thumbnails")) {
        auto* thumbnails = new ThumbnailView;
        ViewerContext::lend(thumbnails, ViewerContext::of(this));  // the viewer's, lent to the bundle
        snapshotAndPush(thumbnails, QVariant::fromValue(m_pub));
    } else if (event == QLatin1String("show_toc")) {
        auto* toc = new TocView;
        ViewerContext::lend(toc, ViewerContext::of(this));
        snapshotAndPush(toc, QVariant::fromValue(m_pub));
    } else if (event == QLatin1String("exit_pub")) {
        // A plain string, where a "goto" stores an event, so the receiver can tell the two apart
        // by type.
        m_retObj = QStringLiteral("exit");
        QTimer::singleShot(0, this, [this] { close(); });
    } else {
        // An unknown event is treated as a tapped link, yet it is still reported below under its
        // own name.
        WebScreen::openTapped(this, *n, WebScreen::browserSchemes(), TAG);
    }
    emit requestHandled(event);
}

void HtmlView::snapshotAndPush(View* next, const QVariant& d) {
    // The picture is taken while the web view is still live, so the bundle stays visible under the
    // view that slides over it.
    freeze();
    // Set before the push, because it concerns the data this view gets when it becomes active
    // again.
    m_skipLoading = true;
    // The push runs after the web view's notification has returned.
    QPointer<View> guard = next;
    // The guard covers a view deleted before the timer fires. With no navigator to take it over,
    // the new view still belongs to this code and is deleted here.
    QTimer::singleShot(0, this, [this, guard, d] {
        if (!guard) return;
        if (ViewNavigator* nav = navigator())
            nav->pushView(guard, d, QString(), ViewTransition::slideUpCover());
        else
            delete guard;
    });
}

void HtmlView::freeze() { bmi->freeze(m_view); }

void HtmlView::thaw() {
    // Off the stage the picture stays, and without a web view there is nothing live to put in its
    // place.
    if (!m_view || !isOnStage()) return;
    bmi->thaw();
    m_view->attach();
}

void HtmlView::deactivated() {
    // The order matters: the picture comes from the live view, which dropView() then gives up. The
    // next activated() finds no web view and loads the bundle from its entry page again.
    freeze();
    dropView();
}

void HtmlView::dropView() {
    if (!m_view) return;
    // Deletion waits for the event loop, and a load that ends before then must not call back into
    // this view.
    m_view->disconnect(this);
    m_view->deleteLater();
    m_view = nullptr;
}

void HtmlView::removedFromStage() { dropView(); }

bool HtmlView::backKeyPressed() {
    // Going back discards a result chosen earlier, so the receiver neither turns to a page nor
    // exits.
    m_retObj = QVariant();
    close();
    return true;
}

// Keys and presses are accepted here so that they do not pass on to the widgets underneath.
void HtmlView::keyPressEvent(QKeyEvent* e) { e->accept(); }
void HtmlView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void HtmlView::close() {
    // Set at once although the pop comes later, so an activation in between does not take up a
    // returned page a second time.
    m_closeRequested = true;
    QTimer::singleShot(0, this, [this] {
        ViewNavigator* nav = navigator();
        // The navigator is asked again when the timer fires. If another view has become active by
        // then, nothing is popped, so repeated closes do not take away the view below.
        if (nav && nav->activeView() == this) nav->popView(ViewTransition::slideDownUncover());
    });
}
