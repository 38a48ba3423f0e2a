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
//   data:, unknown ones) never reaches the system from here: it is refused,
//   and only when it follows a tap of the reader it is reported as
//   outsideLink(); the screen holding the view decides what to hand to the
//   system (through the shell's open-external request).
// - Taps: a navigation counts as the reader's only when it follows a real
//   click, touch or Enter key that the view received (not one a page script
//   made) within TAP_VALIDITY_MS, and each such input counts for one
//   navigation only. A page cannot reach the system by itself, nor more than
//   once per tap.
// - Local pages only (setKeepsToLocalPages, for the bundles over the
//   page): the page's own navigations to web addresses are not loaded in
//   place; a tapped one is reported as outsideLink(), any other is refused.
// - Navigations that the page starts in its main frame are announced first by
//   locationChanging(), where the holder may cancel them.
// - A link that asks for a new window (target="_blank") opens in this view
//   when it follows a tap; pages cannot open windows of their own.
//
//   auto* view = new WebView(parent);
//   view->setLocalRoot(issueFolder);
//   connect(view, &WebView::locationChanging, [](WebNavigation* n) { if (...) n->cancel(); });
//   view->load(QUrl::fromLocalFile(issueFolder + "/html/quiz/index.html"));
//
// "On the stage" is the view's visibility: attach() shows it over its parent,
// detach() hides it; it stays loaded while detached.
#include <QElapsedTimer>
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
    // A followed link or a form that came right after a tap of the reader
    // (and the first navigation since that tap).
    bool userInitiated = false;
    bool historyStep = false;  // a step back or forward in the history
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    // How long after a tap a navigation still counts as the reader's.
    static constexpr int TAP_VALIDITY_MS = 5000;

    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Web pages of the page's own navigations are not loaded in place (see above).
    void setKeepsToLocalPages(bool keep) { m_localPagesOnly = keep; }
    bool keepsToLocalPages() const { return m_localPagesOnly; }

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
    // A tapped navigation that the view does not follow itself (another
    // scheme, or a web page in a view kept to local pages), after
    // locationChanging did not cancel it; the view stays on its page.
    void outsideLink(const QUrl& url);
    // A request (any frame, any resource) was blocked.
    void requestBlocked(const QUrl& url);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class WebViewPage;
    friend class WebViewInterceptor;
    bool acceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void noteBlocked(const QUrl& url);
    void refuse(const QUrl& url, const QString& why);
    void watchInput(QObject* child);
    // Whether a tap is fresh and not yet used; uses it.
    bool takeTap();
    bool hasFreshTap() const;

    QString m_root;  // canonical
    QWebEngineUrlRequestInterceptor* m_interceptor = nullptr;
    bool m_localPagesOnly = false;
    QElapsedTimer m_lastTap;  // invalid until the first tap
    bool m_tapUsed = true;
};
