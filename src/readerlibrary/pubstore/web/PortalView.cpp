/*
 * Shows a web page under an app bar and switches between an online state, where the page is on
 * screen, and an offline one, where it is taken off. Each activation, and each network change
 * while active, starts a probe; its answer goes through setState, which attaches or detaches the
 * web view and loads the address again on a return to online. Every navigation of the page passes
 * onLocationChanging first, which lets it go on, hands it to the system or refuses it. The state
 * starts as Online, so a first good probe changes nothing and has to start a missing load itself.
 * The bar can be replaced at run time, so code must reach it through navbar and not keep a
 * pointer.
 */
#include "readerlibrary/pubstore/web/PortalView.h"
#include <QPainter>
#include <QWebEngineHistory>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/UrlMonitor.h"
#include "platform/web/WebView.h"
#include "readerlibrary/assets/AssetMovies.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

PortalView::PortalView(QWidget* parent) : BaseView(parent) {
    m_view = new WebView(this);
    bmi = new WebSnapshot(this);
    kolwenOfflineSwf = new KolwenOfflineScreen(this);
    kolwenOfflineSwf->hide();
    connect(m_view, &WebView::locationChanging, this, &PortalView::onLocationChanging);
    connect(m_view, &WebView::outsideLink, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::portalSchemes(), TAG); });
    // These handlers read navbar when the signal arrives, not when they are connected. That is why
    // they can be set up before the first bar exists, and why they still reach the right bar after
    // makeNavbar has swapped it.
    connect(m_view, &WebView::locationChanged, this, [this](const QUrl&) { navbar->showSpinner.set(true); });
    connect(m_view, &WebView::loadCompleted, this, [this](const QUrl&) { navbar->showSpinner.set(false); });
    connect(m_view, &WebView::loadFailed, this, [this](const QUrl&) {
        navbar->showSpinner.set(false);
        if (m_view->history()->canGoBack()) m_view->back();
    });
    // Has to come after the web view and the offline picture are made, because makeNavbar ends in
    // setViewport, which places both.
    makeNavbar();
    // The portal tab is made at start, before the account's theme is
    // applied: its bar is made again in the theme's colours then.
    AccountConfig::applied().add([this](AP*) { applyTheme(); }, this);
}

// Makes the first bar and also replaces an existing one. Everything set on the bar has to be set
// here again, since a new bar starts without the title, buttons and listeners of the old one.
void PortalView::makeNavbar() {
    AppBar* old = navbar;
    navbar = new AppBar(this);
    navbar->title.set(RM::s(QStringLiteral("main.tab.portal")));
    navbar->showReloadButton.set(true);
    navbar->showExternalLink.set(true);
    listen(
        navbar, AppBar::RELOAD_BUTTON_CLICKED,
        [this](Event& e) {
            e.stopPropagation();
            // A detached view is not reloaded; when the state returns to Online, setState loads
            // the address afresh anyway.
            if (m_view->isAttached()) m_view->reload();
        },
        this);
    listen(
        navbar, AppBar::EXTERNAL_LINK_CLICKED,
        [this](Event& e) {
            e.stopPropagation();
            WebScreen::openExternally(this, m_view->url(), {QStringLiteral("http"), QStringLiteral("https")},
                                      TAG);
        },
        this);
    if (old) {
        // The back button of the customer look is offered again after the next link.
        m_backListener = -1;
        // A page may be loading while the bar is swapped, so the spinner's state is carried over.
        // The listener id dropped just above belonged to the old bar; resetBackButton would
        // otherwise try to remove it from the new one.
        navbar->showSpinner.set(old->showSpinner.get());
        old->deleteLater();
    }
    navbar->show();
    setViewport();
}

// Called on every activation as well as when the theme is applied, so it rebuilds the bar only if
// its colour differs from the current one. A bar with the Kolwen background does not follow the
// theme colour and is kept.
void PortalView::applyTheme() {
    // The bar takes its colours when it is made.
    if (!navbar->usesKolwenBackground() && navbar->backgroundColor() != Colors::BACKGROUND_COLOR.get())
        makeNavbar();
    update();
}

PortalView::~PortalView() {
    if (m_networkListener >= 0) Runtime::networkChange().remove(m_networkListener);
}

// The result can be empty while the app properties hold no portal URL; loadAddress treats that as
// "not yet" and not as an error.
QString PortalView::address() const {
    const QString d = data().toString();
    if (d.isEmpty()) return AP::i()->portalUrl.get();
    if (d == QStringLiteral("secondPortalUrl")) return AP::i()->secondPortalUrl;
    return d;
}

void PortalView::dataChanged() { loadAddress(); }

void PortalView::loadAddress() {
    const QUrl url(address());
    // No address yet: the app properties have not come; the tab's probe loads it later.
    if (url.isEmpty()) return;
    if (!WebView::isWebScheme(url.scheme())) {
        Log::warn(TAG, QStringLiteral("The portal address is not a web address"));
        return;
    }
    m_view->load(url);
}

void PortalView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QRgb(Colors::BACKGROUND_COLOR.get())));
}

// The viewport is set before attaching, here as in thaw and setState, so that the view appears at
// its current place and size.
void PortalView::addedToStageHandler() {
    BaseView::addedToStageHandler();
    if (m_state == State::Online) {
        setViewport();
        m_view->attach();
    }
}

// Undoes the freeze made by deactivated, then probes again, since the connection may have changed
// while nobody listened. The check on m_networkListener keeps a second activation in a row from
// adding a second listener.
void PortalView::activated() {
    BaseView::activated();
    applyTheme();
    if (m_state == State::Online && !m_view->isAttached()) thaw();
    if (m_networkListener < 0)
        m_networkListener = Runtime::networkChange().add([this] { checkOnlineStatus(); }, this);
    checkOnlineStatus();
}

void PortalView::deactivated() {
    BaseView::deactivated();
    freeze();
    if (m_networkListener >= 0) Runtime::networkChange().remove(m_networkListener);
    m_networkListener = -1;
}

// Starts a fresh probe in place of a running one. Each probe serves for one answer: the handler
// stops and discards it on its first status.
void PortalView::checkOnlineStatus() {
    if (m_probe) m_probe->deleteLater();
    m_probe = new UrlMonitor(QUrl(address()), this);
    // The handler holds its own guarded pointer because m_probe may already name a newer probe
    // when an answer arrives. It must stop the probe that answered, and do nothing if that one is
    // gone.
    QPointer<UrlMonitor> probe = m_probe;
    connect(m_probe, &UrlMonitor::status, this, [this, probe](bool up) {
        if (!probe) return;
        probe->stop();
        probe->deleteLater();
        // Read before setState changes it. On a step from Offline to Online setState loads the
        // page itself; without this flag the check below could load it a second time.
        const bool wasOnline = m_state == State::Online;
        setState(up ? State::Online : State::Offline);
        // The screen is made with its tab at start, before the app properties
        // name the portal: the first probe that finds it reachable loads it.
        if (up && wasOnline && m_view->url().isEmpty()) loadAddress();
    });
    m_probe->start();
}

// Acts on real changes only, so repeated probes with the same answer neither reload the page nor
// emit stateChanged.
void PortalView::setState(State s) {
    if (s == m_state) return;
    m_state = s;
    Log::info(TAG, s == State::Online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    kolwenOfflineSwf->hide();
    if (s == State::Offline) {
        // A still picture left from a freeze would otherwise go on covering the empty screen or
        // the offline picture.
        bmi->thaw();
        m_view->detach();
        navbar->showSpinner.set(false);
        // The customer look shows its offline picture; otherwise the screen stays empty below the bar.
        if (AP::i()->isKolwenStyle()) {
            kolwenOfflineSwf->show();
            kolwenOfflineSwf->raise();
        }
    } else {
        bmi->thaw();
        m_view->attach();
        setViewport();
        if (WebView::isWebScheme(QUrl(address()).scheme())) loadAddress();
    }
    emit stateChanged(s);
}

// Gives the bar its preferred height and the web view the rest. The height is held at zero or more
// for a widget shorter than its bar. The offline picture is centred in the same area: with a
// widget of 800 by 850 and a bar of 50, the area's centre is (399, 449) and the picture's corner
// lands at (243, 249).
void PortalView::setViewport() {
    navbar->setGeometry(0, 0, width(), navbar->sizeHint().height());
    const int top = navbar->height();
    const QRect area(0, top, width(), qMax(0, height() - top));
    m_view->setViewport(area);
    const QSize movie(312, 400);
    kolwenOfflineSwf->setGeometry(QRect(area.center() - QPoint(movie.width() / 2, movie.height() / 2), movie));
}

void PortalView::resizeEvent(QResizeEvent*) { setViewport(); }

// Decides on a navigation before it happens. The order matters: other schemes are settled first,
// then history steps, then bookmark links, and only a navigation that stays in the view touches
// the back button.
void PortalView::onLocationChanging(WebNavigation* n) {
    if (!n->url.scheme().startsWith(QStringLiteral("http"))) {
        WebScreen::openTapped(this, *n, WebScreen::portalSchemes(), TAG);
        // Cancelled whether or not the system was asked to open it, so the view never tries such a
        // scheme itself.
        n->cancel();
        return;
    }
    // A step in the history is no page leaving: the back button was settled by the step itself.
    if (n->historyStep) {
        navbar->showSpinner.set(true);
        return;
    }
    const AP* ap = AP::i();
    // The path must be tested for being empty, because every string contains the empty string and
    // each link would then leave the view.
    if (ap->isKolwenStyle() && !ap->portalBookmarkPath.isEmpty() && n->url.toString().contains(ap->portalBookmarkPath)) {
        WebScreen::openExternally(this, n->url, {QStringLiteral("http"), QStringLiteral("https")}, TAG);
        n->cancel();
        return;
    }
    // Removes the listener of the previous link first; otherwise each further link would add one
    // more and the id of the earlier one would be lost.
    resetBackButton();
    if (ap->isKolwenStyle() && offersBackButton(n->url)) {
        navbar->showBackButton.set(true);
        m_backListener = listen(
            navbar, AppBar::NAVBUTTON_CLICKED,
            [this](Event& e) {
                e.stopPropagation();
                e.preventDefault();
                if (!m_view->history()->canGoBack()) return;
                // The button is cleared here because the step back arrives in onLocationChanging
                // as a history step, which returns before it reaches resetBackButton.
                resetBackButton();
                m_view->back();
            },
            this);
    }
    navbar->showSpinner.set(true);
}

// An unset fragment counts as not found, so if either is empty every page gets the button. With
// the fragments "shop" and "app", an address holding only "shop" gets it, and one holding both
// does not.
bool PortalView::offersBackButton(const QUrl& url) {
    const AP* ap = AP::i();
    const QString address = url.toString();
    const bool ownSite = !ap->portalOwnSiteFragment.isEmpty() && address.contains(ap->portalOwnSiteFragment);
    const bool secondSite =
        !ap->portalSecondSiteFragment.isEmpty() && address.contains(ap->portalSecondSiteFragment);
    return !(ownSite && secondSite);
}

void PortalView::resetBackButton() {
    navbar->showBackButton.set(false);
    if (m_backListener >= 0) EventDispatcher::of(navbar)->removeEventListener(m_backListener);
    m_backListener = -1;
}

// Returns true only when a step back was made. A detached view is left alone, as its history is
// not on screen.
bool PortalView::backKeyPressed() {
    if (m_view->isAttached() && m_view->history()->canGoBack()) {
        m_view->back();
        return true;
    }
    return false;
}

void PortalView::freeze() { bmi->freeze(m_view); }

// Does nothing off the stage; addedToStageHandler attaches the view when the screen returns there.
// When offline only the picture is dropped and the view stays detached.
void PortalView::thaw() {
    if (!isOnStage()) return;
    bmi->thaw();
    if (m_state == State::Online) {
        setViewport();
        m_view->attach();
    }
}
