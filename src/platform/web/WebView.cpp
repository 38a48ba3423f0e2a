#include "platform/web/WebView.h"
#include <QDir>
#include <QFileInfo>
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
    // Pages cannot open windows of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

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
    const QFileInfo info(folder);
    m_root = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

bool WebView::isInsideRoot(const QString& path) const {
    if (m_root.isEmpty() || path.isEmpty()) return false;
    QFileInfo info(path);
    QString resolved;
    if (info.exists()) {
        resolved = info.canonicalFilePath();
    } else {
        // A file that does not exist yet: its nearest existing folder decides.
        QString dir = QDir::cleanPath(info.absoluteFilePath());
        QString rest;
        while (!dir.isEmpty() && !QFileInfo::exists(dir)) {
            const int slash = dir.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0) return false;
            rest = dir.mid(slash) + rest;
            dir = dir.left(slash);
        }
        resolved = QFileInfo(dir).canonicalFilePath() + rest;
    }
    return resolved == m_root || resolved.startsWith(m_root + QLatin1Char('/'));
}

bool WebView::isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebView::mayLoad(const QUrl& url) const {
    if (isWebScheme(url.scheme())) return true;
    if (url.isLocalFile()) return url.host().isEmpty() && isInsideRoot(url.toLocalFile());
    return false;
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
    if (!programmatic) {
        WebNavigation n;
        n.url = url;
        n.userInitiated = type == QWebEnginePage::NavigationTypeLinkClicked ||
                          type == QWebEnginePage::NavigationTypeFormSubmitted;
        n.historyStep = type == QWebEnginePage::NavigationTypeBackForward;
        emit locationChanging(&n);
        if (n.isCancelled()) return false;
    }
    if (mayLoad(url)) return true;
    if (url.isLocalFile()) {
        noteBlocked(url);
        return false;
    }
    if (url.scheme() == QLatin1String("about") && programmatic) return true;
    emit foreignScheme(url);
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
