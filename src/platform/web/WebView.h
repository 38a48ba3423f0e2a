#pragma once
// An embedded web view (the system's web engine) with the rules every web
// screen of the reader follows:
//
// - Local files: a page may read files (documents, frames, pictures, style
//   sheets, scripts, fetch and XHR) only inside its local root folder; every
//   other file URL is blocked before the engine opens it. Without a root no
//   local file is readable.
// - Schemes: the engine itself loads only http, https and the local files
//   above. A navigation to any other scheme (mail, telephone, javascript:,
//   data:, unknown ones) never reaches the system from here: it is refused and
//   reported as foreignScheme(), and the screen holding the view decides what
//   to hand to the system (through the shell's open-external request).
// - Navigations that the page starts in its main frame are announced first by
//   locationChanging(), where the holder may cancel them.
//
//   auto* view = new WebView(parent);
//   view->setLocalRoot(issueFolder);
//   connect(view, &WebView::locationChanging, [](WebNavigation* n) { if (...) n->cancel(); });
//   view->load(QUrl::fromLocalFile(issueFolder + "/html/quiz/index.html"));
//
// "On the stage" is the view's visibility: attach() shows it over its parent,
// detach() hides it; it stays loaded while detached.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>

class QWebEngineUrlRequestInterceptor;

// A navigation about to happen.
class WebNavigation {
public:
    QUrl url;
    bool userInitiated = false;  // a followed link or a form
    bool historyStep = false;    // a step back or forward in the history
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // The folder whose files pages may read (empty: none).
    void setLocalRoot(const QString& folder);
    QString localRoot() const { return m_root; }
    // Whether the engine may open this URL: http(s), or a file inside the root.
    bool mayLoad(const QUrl& url) const;
    // Whether a file path lies inside the root (links resolved).
    bool isInsideRoot(const QString& path) const;

    // The placement in the parent's coordinates.
    void setViewport(const QRect& r) { setGeometry(r); }
    QRect viewport() const { return geometry(); }

    void attach();
    void detach();
    bool isAttached() const { return isVisibleTo(parentWidget()); }

    // The current picture of the viewport: opaque, black where the page drew nothing.
    QImage snapshot();

    // Loads HTML text as a document whose base is baseUrl (relative links
    // resolve against it; a file base must lie inside the root).
    void loadHtml(const QString& html, const QUrl& baseUrl);

    // http and https: the schemes the engine loads from the network.
    static bool isWebScheme(const QString& scheme);

signals:
    // A navigation of the main frame that the page started (link, redirect,
    // script, form) or that the holder asked for; cancel() keeps the page.
    void locationChanging(WebNavigation* navigation);
    // The page's address changed.
    void locationChanged(const QUrl& url);
    void loadCompleted(const QUrl& url);
    void loadFailed(const QUrl& url);
    // A navigation to a scheme the engine does not load (after
    // locationChanging, when that did not cancel it); it was refused.
    void foreignScheme(const QUrl& url);
    // A request (any frame, any resource) was blocked.
    void requestBlocked(const QUrl& url);

private:
    friend class WebViewPage;
    friend class WebViewInterceptor;
    bool acceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void noteBlocked(const QUrl& url);

    QString m_root;  // canonical
    QWebEngineUrlRequestInterceptor* m_interceptor = nullptr;
};
