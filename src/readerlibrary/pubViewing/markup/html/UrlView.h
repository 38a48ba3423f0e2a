#pragma once
// The in-app browser: one address (a web address or a local file) in a web
// view below an app bar with a busy spinner. Pushed with the address as its
// data and a navigator context: "pagetext" (the text of a page), "help", or
// none (then the bar offers to open the address in the system browser).
// Popped after a push in the context "pagetext" it returns
// {pageTextViewDuration: milliseconds from its start to the pop}.
//
// The page follows its links itself, also those asking for a new window; a
// local page reads only files of its issue folder, and links of other
// schemes go to the system only when they are http, https, mailto or tel and
// follow a tap. The back key steps back in the page's history and closes the
// browser when there is none.
//
// A page that cannot be loaded is told: a short localized notice with its
// address takes the empty area when the first page fails; when a later link
// fails, the browser steps back to the page it showed and the notice shows
// along the bottom. While a later page loads, the picture of the shown page
// stands in for the view, so the engine's error page is never seen.
#include <QElapsedTimer>
#include <QPointer>
#include "platform/ui/View.h"

class AppBar;
class QLabel;
class ViewNavigator;
class WebSnapshot;
#include "platform/web/WebView.h"

class UrlView : public View {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("UrlView");

    explicit UrlView(QWidget* parent = nullptr);
    ~UrlView() override;

    // Pushes a browser on the address onto the navigator, sliding up over
    // the screen; `isPageText`: the address is the text of a page.
    static void pushOnto(ViewNavigator* navigator, const QString& url, bool isPageText);

    QVariant createReturnObject() override;
    bool backKeyPressed() override;
    // Puts a picture of the page in its place and takes the page off the screen.
    void freeze();

    AppBar* navbar;
    WebSnapshot* bmi;
    QLabel* loadNotice;
    WebView* webView() const { return m_view; }
    // The address the browser was opened with.
    QUrl address() const;

protected:
    void addedToStage() override;
    void removedFromStage() override;
    void deactivated() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void setViewport();
    void close();
    void onLoadFailed(const QUrl& url);
    void placeNotice();
    QElapsedTimer m_startTime;
    bool m_pageShown = false;      // a load has completed
    QUrl m_shownUrl;               // the page of the last completed load
    bool m_steppingBack = false;   // back to the shown page after a failed link
    bool m_holdingPage = false;    // the shown page's picture stands in while the next one loads
    bool m_tappedLoad = false;     // the reader's link is about to load
    QString m_context;
    bool m_contextKnown = false;
    QPointer<WebView> m_view;
};
