#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include <QPainter>
#include <QWebEngineHistory>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/web/WebView.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/Colors.h"

UrlView::UrlView(QWidget* parent) : View(parent) {
    navbar = new AppBar(this);
    navbar->showBackButton.set(true);
    navbar->showSpinner.set(true);
    bmi = new WebSnapshot(this);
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
    m_startTime.start();
    Log::info(TAG, QStringLiteral("initialised"));
}

UrlView::~UrlView() = default;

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
    m_view->detach();
    connect(m_view, &WebView::locationChanging, this, [this](WebNavigation* n) {
        Log::info(TAG, QStringLiteral("location changing"));
        navbar->showSpinner.set(true);
    });
    connect(m_view, &WebView::foreignScheme, this,
            [this](const QUrl& u) { WebScreen::openExternally(this, u, WebScreen::browserSchemes(), TAG); });
    connect(m_view, &WebView::locationChanged, this,
            [](const QUrl&) { Log::info(TAG, QStringLiteral("location changed")); });
    connect(m_view, &WebView::titleChanged, this, [this](const QString& t) { navbar->title.set(t); });
    connect(m_view, &WebView::loadCompleted, this, [this](const QUrl&) {
        Log::info(TAG, QStringLiteral("load complete"));
        navbar->showSpinner.set(false);
        setViewport();
        if (!bmi->isShowing()) m_view->attach();
    });
    connect(m_view, &WebView::loadFailed, this, [this](const QUrl&) {
        Log::info(TAG, QStringLiteral("load error"));
        navbar->showSpinner.set(false);
    });
    setViewport();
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
    if (m_view) m_view->setViewport(QRect(0, navbar->height(), width(), qMax(0, height() - top)));
}

void UrlView::resizeEvent(QResizeEvent*) { setViewport(); }

bool UrlView::backKeyPressed() {
    if (m_view && m_view->history()->canGoBack()) {
        m_view->back();
        return true;
    }
    close();
    return true;
}

void UrlView::close() {
    Log::info(TAG, QStringLiteral("closing"));
    if (ViewNavigator* nav = navigator()) {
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
    m_view->disconnect(this);
    m_view->deleteLater();
    m_view = nullptr;
}
