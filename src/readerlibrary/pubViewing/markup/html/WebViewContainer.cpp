/*
 * Runs one HTML bundle at a time in a web view that fills the container. load() replaces the
 * previous view, captures the application's keys and starts the entry page; loadFinished reports
 * how that went. Requests of the pages arrive in onLocationChanging() as navigations, and
 * closeContainer() releases the keys, leaves a picture in place of the view and emits closeMe().
 */
#include "readerlibrary/pubViewing/markup/html/WebViewContainer.h"
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"

WebViewContainer::WebViewContainer(QWidget* parent) : HtmlPanelContent(parent) {
    img = new WebSnapshot(this);
}

WebViewContainer::~WebViewContainer() {
    if (m_keysCaptured) qApp->removeEventFilter(this);
}

bool WebViewContainer::load(const std::shared_ptr<MarkupModel>& markup, const QString& pubFolder,
                            const std::shared_ptr<AssetModel>& slideshowAsset) {
    m_markup = markup;
    m_slideshowAsset = slideshowAsset;
    // Disconnecting keeps a late load signal of the replaced bundle from being reported as
    // loadFinished for the new one.
    if (swv) {
        swv->disconnect(this);
        swv->deleteLater();
    }
    swv = new WebView(this);
    swv->setLocalRoot(pubFolder);
    // Over the pages only the issue's own pages show; web pages leave for the system after a tap.
    swv->setKeepsToLocalPages(true);
    connect(swv, &WebView::locationChanging, this, &WebViewContainer::onLocationChanging);
    connect(swv, &WebView::outsideLink, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::browserSchemes(), TAG); });
    connect(swv, &WebView::loadCompleted, this, [this](const QUrl&) {
        setViewport();
        emit loadFinished(true);
    });
    connect(swv, &WebView::loadFailed, this, [this](const QUrl&) { emit loadFinished(false); });
    setViewport();
    img->thaw();
    swv->attach();
    if (!m_keysCaptured) {
        qApp->installEventFilter(this);
        m_keysCaptured = true;
    }
    QWidget* top = window();
    // The shape of the whole window decides, not that of the panel: 1280 by 800 asks for the
    // landscape page, while a square window counts as portrait.
    const bool landscape = top && top->width() > top->height();
    const QString entry = markup ? HtmlBundle::entryUrl(markup->getHtmlMarkupUrl(pubFolder, landscape),
                                                        AP::i()->isKolwenStyle())
                                 : QString();
    if (entry.isEmpty()) {
        Log::warn(TAG, QStringLiteral("The bundle has no entry page"));
        return false;
    }
    swv->load(QUrl(entry));
    return true;
}

void WebViewContainer::setViewport() {
    if (swv) swv->setViewport(rect());
}

void WebViewContainer::resizeEvent(QResizeEvent*) { setViewport(); }
void WebViewContainer::moveEvent(QMoveEvent*) { setViewport(); }
// An accepted press does not travel on to the parent widgets below the panel.
void WebViewContainer::mousePressEvent(QMouseEvent* e) { e->accept(); }

bool WebViewContainer::eventFilter(QObject*, QEvent* e) {
    // The filter sits on the application, so it sees the events of other widgets too; only key
    // presses are held back, and releases pass. Closing waits for the event loop because it
    // removes this filter and disposes of the view, which should not happen while the key is being
    // delivered.
    if (!m_keysCaptured || e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Escape) QTimer::singleShot(0, this, [this] { closeContainer(); });
    return true;
}

void WebViewContainer::closeContainer() {
    if (!swv) return;
    if (m_keysCaptured) qApp->removeEventFilter(this);
    m_keysCaptured = false;
    // The picture needs the living view, so it is taken before disposal.
    img->freeze(swv);
    swv->disconnect(this);
    swv->deleteLater();
    // Cleared before closeMe(), so listeners find no open bundle and a second queued close returns
    // at the top.
    swv = nullptr;
    emit closeMe();
}

void WebViewContainer::inView() {
    setViewport();
    img->thaw();
    if (swv) swv->attach();
}

void WebViewContainer::onLocationChanging(WebNavigation* n) {
    if (!AP::i()->isKolwenStyle()) return;
    // Cancelled before the query is read, so even an unreadable request loads nothing; it is
    // reported below with an empty event name.
    n->cancel();
    const HtmlBundle::Request r = HtmlBundle::read(n->url.toString(QUrl::FullyEncoded));
    const QString event = r.valid ? r.event : QString();
    if (event == QLatin1String("fontsize_change")) {
        HtmlBundle::storeFontSize(r);
    } else if (event == QLatin1String("close_click")) {
        QTimer::singleShot(0, this, [this] { closeContainer(); });
    } else if (event == QLatin1String("slideshow_click")) {
        if (m_slideshowAsset) {
            img->freeze(swv);
            const int slide = r.param(QStringLiteral("slide_number")).toInt();
            // The copy keeps this request's asset alive if load() sets another before the timer
            // fires. The view is already frozen by then, and inView() brings it back. A slide
            // number that is not a number is passed on as 0.
            auto asset = m_slideshowAsset;
            QTimer::singleShot(0, this, [this, asset, slide] {
                SlideshowFullscreenEvent e(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, asset, slide);
                EventDispatcher::dispatch(this, e);
            });
        }
    } else if (event == QLatin1String("track")) {
        // Audience measurement is sent on Android only.
    }
    // goto, show_thumbnails, show_toc, exit_pub, other events and plain links: nothing.
    emit requestHandled(event);
}
