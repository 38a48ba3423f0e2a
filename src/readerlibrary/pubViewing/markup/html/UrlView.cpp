/*
 * Shows one address in a web view below an app bar and keeps the screen steady while pages load or
 * fail. addedToStage() makes the view, connects its signals and starts the first load;
 * removedFromStage() disposes of it. A tapped link passes through locationChanging and loadStarted
 * and ends in loadCompleted or onLoadFailed(), with m_tappedLoad, m_holdingPage and m_steppingBack
 * carrying what one signal learned to the next. The picture in bmi stands in for the page during
 * such a load and also while the browser is deactivated.
 */
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include <QLabel>
#include <QPainter>
#include <QWebEngineHistory>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "platform/web/WebView.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

UrlView::UrlView(QWidget* parent) : View(parent) {
    navbar = new AppBar(this);
    navbar->showBackButton.set(true);
    navbar->showSpinner.set(true);
    bmi = new WebSnapshot(this);
    loadNotice = new QLabel(this);
    loadNotice->setAlignment(Qt::AlignCenter);
    loadNotice->setWordWrap(true);
    loadNotice->setTextFormat(Qt::PlainText);
    loadNotice->hide();
    listen(
        navbar, AppBar::NAVBUTTON_CLICKED,
        [this](Event& e) {
            e.stopPropagation();
            close();
        },
        this);
    listen(
        navbar, AppBar::EXTERNAL_LINK_CLICKED,
        [this](Event& e) {
            e.stopPropagation();
            WebScreen::openExternally(this, address(), WebScreen::browserSchemes(), TAG);
        },
        this);
    // The clock starts at construction, before a page is loaded, so the duration from
    // createReturnObject() includes the loading time.
    m_startTime.start();
    Log::info(TAG, QStringLiteral("initialised"));
}

UrlView::~UrlView() = default;

void UrlView::pushOnto(ViewNavigator* navigator, const QString& url, bool isPageText) {
    if (!navigator) {
        Log::warn(TAG, QStringLiteral("no navigator to open the browser on"));
        return;
    }
    // Both contexts given here are known to addedToStage(), so a browser opened this way offers no
    // external link.
    navigator->pushView(new UrlView, url, isPageText ? QStringLiteral("pagetext") : QStringLiteral("help"),
                        ViewTransition::slideUpCover());
}

// fromUserInput() completes the pushed text: a bare host name becomes an http address, an absolute
// path a file URL. The web view is not asked, so links followed later do not change the answer.
QUrl UrlView::address() const { return QUrl::fromUserInput(data().toString()); }

QVariant UrlView::createReturnObject() {
    if (m_context != QStringLiteral("pagetext")) return {};
    return QVariantMap{{QStringLiteral("pageTextViewDuration"), double(m_startTime.elapsed())}};
}

void UrlView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QRgb(Colors::BACKGROUND_COLOR.get())));
}

void UrlView::addedToStage() {
    // The context is read once and kept, because createReturnObject() needs it when the view is
    // popped.
    if (!m_contextKnown && navigator()) {
        m_context = navigator()->context();
        m_contextKnown = true;
        const bool known = m_context == QStringLiteral("pagetext") || m_context == QStringLiteral("help");
        navbar->showExternalLink.set(!known);
    }
    if (m_view) return;
    const QUrl url = address();
    m_view = new WebView(this);
    m_view->setLocalRoot(WebScreen::localRootFor(url));
    // The view stays off the screen until loadCompleted attaches it, which leaves the area free
    // for the notice if the first page fails.
    m_view->detach();
    connect(m_view, &WebView::locationChanging, this, [this](WebNavigation* n) {
        Log::info(TAG, QStringLiteral("location changing"));
        navbar->showSpinner.set(true);
        // Only the reader's own link clears a notice and holds the page: a
        // page's script that keeps navigating changes nothing on the screen.
        if (n->userInitiated) {
            // Noted for loadStarted, which cannot tell by itself whether a tap or a script began
            // the load.
            m_tappedLoad = true;
            if (!m_steppingBack) loadNotice->hide();
        }
    });
    connect(m_view, &WebView::outsideLink, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::browserSchemes(), TAG); });
    connect(m_view, &WebView::locationChanged, this,
            [](const QUrl&) { Log::info(TAG, QStringLiteral("location changed")); });
    connect(m_view, &WebView::titleChanged, this, [this](const QString& t) { navbar->title.set(t); });
    // Takes the picture only for a tapped link on a page that is shown and attached. The first
    // load has no page to hold, and a second tap during a held load keeps the picture already
    // there. The flag is used up at once, so a later load begun by a script is not taken for a
    // tap.
    connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        const bool tapped = m_tappedLoad;
        m_tappedLoad = false;
        if (!tapped || !m_pageShown || m_holdingPage || !m_view->isAttached()) return;
        bmi->freeze(m_view);
        m_holdingPage = true;
    });
    connect(m_view, &WebView::loadCompleted, this, [this](const QUrl&) {
        Log::info(TAG, QStringLiteral("load complete"));
        navbar->showSpinner.set(false);
        m_pageShown = true;
        // onLoadFailed() compares the history with this address to tell whether the shown page was
        // replaced.
        m_shownUrl = m_view->url();
        m_tappedLoad = false;
        // The notice of a failed link stays over the page the browser went back to.
        if (!m_steppingBack) loadNotice->hide();
        // Cleared only after the test above; cleared earlier, the completed step back would hide
        // the notice that explains it.
        m_steppingBack = false;
        if (m_holdingPage) {
            m_holdingPage = false;
            bmi->thaw();
        }
        setViewport();
        // A picture still showing here came from freeze() and not from a held load; the view then
        // stays detached until activated() brings it back.
        if (!bmi->isShowing()) m_view->attach();
        if (loadNotice->isVisible()) loadNotice->raise();
    });
    connect(m_view, &WebView::loadFailed, this, &UrlView::onLoadFailed);
    setViewport();
    // No load starts for a refused file, so no later signal would stop the spinner.
    if (url.isLocalFile() && !m_view->mayLoad(url)) {
        navbar->showSpinner.set(false);
        return;
    }
    if (!WebView::isWebScheme(url.scheme()) && !url.isLocalFile()) {
        // An address the browser cannot show itself.
        navbar->showSpinner.set(false);
        WebScreen::openExternally(this, url, WebScreen::browserSchemes(), TAG);
        return;
    }
    m_view->load(url);
}

void UrlView::setViewport() {
    const int top = navbar->height();
    navbar->setGeometry(0, 0, width(), navbar->sizeHint().height());
    // The view is absent before addedToStage() and after removedFromStage(), and a resize may
    // arrive at either time.
    if (m_view) m_view->setViewport(QRect(0, navbar->height(), width(), qMax(0, height() - top)));
    placeNotice();
}

void UrlView::onLoadFailed(const QUrl& url) {
    Log::info(TAG, QStringLiteral("load error"));
    navbar->showSpinner.set(false);
    m_tappedLoad = false;
    if (!m_view) return;
    QString text = RM::s(QStringLiteral("browser.loadFailed"));
    if (text.isEmpty()) text = QStringLiteral("Could not load this page: %@");
    // The notice is visible to anyone at the screen: a local file gives only its name, and a user
    // name or password in a web address is left out.
    const QString address = url.isLocalFile() ? url.fileName() : url.toDisplayString(QUrl::RemoveUserInfo);
    if (!m_pageShown) {
        // Nothing to show: the notice takes the area.
        loadNotice->setText(text.replace(QStringLiteral("%@"), address));
        loadNotice->show();
        placeNotice();
        return;
    }
    // With page A shown and a tapped link to B failing, the current history item is B, not A, so
    // the browser steps back once. A load stopped before it replaced A leaves the item at A, and
    // the page returns without a notice.
    const bool errorPageInPlace = m_view->history()->currentItem().url() != m_shownUrl;
    if (errorPageInPlace && !m_steppingBack && m_view->history()->canGoBack()) {
        // The engine put its error page in place of the page the reader was
        // reading: back to that page, and say why.
        m_steppingBack = true;
        // The flag is set before back() so that the signals of this load already see it.
        // m_holdingPage is left set: the picture covers the error page until loadCompleted lifts
        // it.
        m_view->back();
        loadNotice->setText(text.replace(QStringLiteral("%@"), address));
        loadNotice->show();
        placeNotice();
        return;
    }
    // A load that was stopped (another link was taken) or a way back that
    // failed too: the view shows what it has.
    m_steppingBack = false;
    // No further load is awaited on this path, so the picture has to be lifted here.
    if (m_holdingPage) {
        m_holdingPage = false;
        bmi->thaw();
        m_view->attach();
    }
    if (errorPageInPlace) {
        loadNotice->setText(text.replace(QStringLiteral("%@"), address));
        loadNotice->show();
        placeNotice();
    }
}

void UrlView::placeNotice() {
    const int top = navbar->height();
    const QRect area(0, top, width(), qMax(0, height() - top));
    // The mask drops the alpha byte and the padding keeps leading zeros, so 0xFF00330A becomes the
    // six digits 00330a that the style sheet needs.
    if (!m_pageShown) {
        // Nothing shown yet: the notice takes the empty area.
        loadNotice->setStyleSheet(QStringLiteral("QLabel { color: #%1; font-size: 17px; padding: 24px; }")
                                      .arg(Colors::MAIN_TEXT_COLOR.get() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        loadNotice->setGeometry(area);
    } else {
        // Over the page that stays: a strip along the bottom.
        loadNotice->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(0, 0, 0, 200); font-size: 15px; padding: 12px; }"));
        // Measured after the style is set, since font size and padding change the height.
        // heightForWidth() gives -1 when the label has no such height, and then the size hint
        // serves; a long text is cut to the area.
        const int h = qMin(area.height(), loadNotice->heightForWidth(area.width()) > 0
                                              ? loadNotice->heightForWidth(area.width())
                                              : loadNotice->sizeHint().height());
        // QRect::bottom() is top + height - 1, hence the + 1: an area from 56 with height 600 has
        // bottom 655, and a strip of 60 starts at 596 and ends flush with the area.
        loadNotice->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
    }
    loadNotice->raise();
}

void UrlView::resizeEvent(QResizeEvent*) { setViewport(); }

bool UrlView::backKeyPressed() {
    if (m_view && m_view->history()->canGoBack()) {
        m_view->back();
        return true;
    }
    // The key counts as handled on both paths, so it does not travel on after closing.
    close();
    return true;
}

void UrlView::close() {
    Log::info(TAG, QStringLiteral("closing"));
    if (ViewNavigator* nav = navigator()) {
        // popView() is not told which view to pop, so a close request arriving while another view
        // is active is dropped.
        if (nav->activeView() == this) nav->popView(ViewTransition::slideDownUncover());
    }
}

void UrlView::freeze() { bmi->freeze(m_view); }

void UrlView::deactivated() { freeze(); }

void UrlView::activated() {
    if (!bmi->isShowing() || !m_view) return;
    bmi->thaw();
    setViewport();
    m_view->attach();
}

void UrlView::removedFromStage() {
    if (!m_view) return;
    // Disconnected first so that no late signal reaches this object, and deleted later because the
    // call may come from within one of the view's own signals. The null pointer lets
    // addedToStage() make a new view.
    m_view->disconnect(this);
    m_view->deleteLater();
    m_view = nullptr;
}
