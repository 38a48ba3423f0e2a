#include "platform/web/WebView.h"
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include "platform/core/Log.h"

namespace {
const QString TAG = QStringLiteral("WebView");

// Schemes that read nothing from disk or the network of their own accord.
bool isInertScheme(const QString& scheme) {
    return scheme == QLatin1String("about") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("data");
}

// The path with every link resolved. A path that does not exist (yet, or no
// longer) is resolved through its nearest existing folder, so that a folder
// made or replaced later still compares equal to the files found in it.
QString resolvedPath(const QString& path) {
    QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    for (;;) {
        // Empty when the folder does not exist, also when it went a moment ago.
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (canonical == QLatin1String("/")) return rest.isEmpty() ? canonical : rest;
            return canonical + rest;
        }
        const int slash = dir.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || dir == QLatin1String("/")) return {};
        rest = dir.mid(slash) + rest;
        dir = slash == 0 ? QStringLiteral("/") : dir.left(slash);
    }
}

// What a log line may say of an address: its scheme and host, never its
// path or query (mail links carry addresses and texts).
QString describe(const QUrl& url) {
    return url.host().isEmpty() ? url.scheme() : url.scheme() + QStringLiteral("://") + url.host();
}
}  // namespace

// Sees every request of the view's pages (documents, frames, sub-resources,
// fetch and XHR) before the engine opens it.
class WebViewInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit WebViewInterceptor(WebView* view) : QWebEngineUrlRequestInterceptor(view), m_view(view) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (!m_view) {
            info.block(true);
            return;
        }
        if (isInertScheme(url.scheme()) || m_view->mayLoad(url)) return;
        info.block(true);
        m_view->noteBlocked(url);
    }

private:
    QPointer<WebView> m_view;
};

class WebViewPage : public QWebEnginePage {
public:
    explicit WebViewPage(WebView* view) : QWebEnginePage(view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return m_view && m_view->acceptNavigation(url, int(type), isMainFrame);
    }
    // Pages cannot open windows of their own; a tapped link that asks for a
    // new window opens here, under the rules of every other navigation.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (m_view && m_view->hasFreshTap()) return this;
        if (m_view) Log::info(TAG, QStringLiteral("Refused a new window: not after a tap"));
        return nullptr;
    }

private:
    QPointer<WebView> m_view;
};

WebView::WebView(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new WebViewPage(this);
    m_interceptor = new WebViewInterceptor(this);
    page->setUrlRequestInterceptor(m_interceptor);
    QWebEngineSettings* s = page->settings();
    // Every scheme the engine does not load itself comes to
    // acceptNavigationRequest, which refuses it, so the engine never hands it
    // to the desktop; a stricter policy would drop such links unseen.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The engine draws and takes input in child widgets of its own.
    for (QObject* child : children()) watchInput(child);
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& u) { emit locationChanged(u); });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        const QUrl u = url();
        if (ok)
            emit loadCompleted(u);
        else
            emit loadFailed(u);
    });
}

WebView::~WebView() {
    // The page goes before the interceptor it uses; the holder, perhaps being
    // destroyed itself, hears nothing of it.
    blockSignals(true);
    QWebEnginePage* p = page();
    setPage(nullptr);
    delete p;
}

void WebView::setLocalRoot(const QString& folder) {
    if (folder.isEmpty()) {
        m_root.clear();
        return;
    }
    // The folder may not exist yet, or be replaced right now by a copy of
    // the pages: it is resolved without needing it.
    m_root = resolvedPath(folder);
    if (m_root.isEmpty()) m_root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool WebView::isInsideRoot(const QString& path) const {
    if (m_root.isEmpty() || path.isEmpty()) return false;
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty()) return false;
    return resolved == m_root || resolved.startsWith(m_root + QLatin1Char('/'));
}

bool WebView::event(QEvent* e) {
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
        watchInput(static_cast<QChildEvent*>(e)->child());
    return QWebEngineView::event(e);
}

void WebView::watchInput(QObject* child) {
    if (!child || !child->isWidgetType()) return;
    child->removeEventFilter(this);
    child->installEventFilter(this);
}

bool WebView::eventFilter(QObject* watched, QEvent* e) {
    // The end of a press or touch: the engine follows a link on it, so a
    // page's timer has the least time to take the tap for itself.
    bool tap = false;
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        tap = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        break;
    case QEvent::TouchEnd:
        tap = true;
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        tap = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        break;
    }
    default:
        break;
    }
    if (tap) {
        m_lastTap.start();
        m_tapUsed = false;
    }
    return QWebEngineView::eventFilter(watched, e);
}

bool WebView::hasFreshTap() const {
    return !m_tapUsed && m_lastTap.isValid() && m_lastTap.elapsed() <= TAP_VALIDITY_MS;
}

bool WebView::takeTap() {
    if (!hasFreshTap()) return false;
    m_tapUsed = true;
    return true;
}

bool WebView::isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebView::mayLoad(const QUrl& url) const {
    if (isWebScheme(url.scheme())) return true;
    if (url.isLocalFile()) return url.host().isEmpty() && isInsideRoot(url.toLocalFile());
    return false;
}

void WebView::refuse(const QUrl& url, const QString& why) {
    Log::info(TAG, QStringLiteral("Refused %1: %2").arg(describe(url), why));
}

void WebView::noteBlocked(const QUrl& url) {
    Log::info(TAG, QStringLiteral("Blocked %1").arg(url.toDisplayString(QUrl::RemoveQuery)));
    emit requestBlocked(url);
}

bool WebView::acceptNavigation(const QUrl& url, int type, bool isMainFrame) {
    const bool programmatic = type == QWebEnginePage::NavigationTypeTyped;
    if (!isMainFrame) {
        if (mayLoad(url) || url.scheme() == QLatin1String("about")) return true;
        noteBlocked(url);
        return false;
    }
    // The document of loadHtml() is the one data: address a page may show.
    if (programmatic && url.scheme() == QLatin1String("data")) return true;
    // The engine reports a script's navigation as a followed link too: only
    // the reader's own input, just before, makes it the reader's.
    bool tapped = false;
    if (!programmatic) {
        tapped = (type == QWebEnginePage::NavigationTypeLinkClicked ||
                  type == QWebEnginePage::NavigationTypeFormSubmitted) &&
                 takeTap();
        WebNavigation n;
        n.url = url;
        n.userInitiated = tapped;
        n.historyStep = type == QWebEnginePage::NavigationTypeBackForward;
        emit locationChanging(&n);
        if (n.isCancelled()) return false;
    }
    if (mayLoad(url)) {
        if (programmatic || !m_localPagesOnly || !isWebScheme(url.scheme())) return true;
        if (tapped)
            emit outsideLink(url);
        else
            refuse(url, QStringLiteral("a web page is not opened over the page without a tap"));
        return false;
    }
    if (url.isLocalFile()) {
        noteBlocked(url);
        return false;
    }
    if (url.scheme() == QLatin1String("about") && programmatic) return true;
    if (tapped)
        emit outsideLink(url);
    else
        refuse(url, QStringLiteral("not after a tap of the reader"));
    return false;
}

void WebView::attach() {
    show();
    raise();
}

void WebView::detach() { hide(); }

QImage WebView::snapshot() {
    const QSize size = viewport().size().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (isVisible()) {
        QPainter p(&image);
        p.drawPixmap(0, 0, grab());
    }
    return image;
}

void WebView::loadHtml(const QString& html, const QUrl& baseUrl) {
    if (baseUrl.isLocalFile() && !mayLoad(baseUrl)) {
        noteBlocked(baseUrl);
        return;
    }
    setHtml(html, baseUrl);
}
