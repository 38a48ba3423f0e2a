// The web screens on the real web engine, offscreen: the in-app browser
// (page-text duration, history, links of other schemes, confinement to the
// issue folder), the portal (the demo publisher's page, OFFLINE when it
// stops, ONLINE again with a reload, which links go to the system) and the
// home and help screens (the landed resource pages, the page chosen by
// language and device). Screenshots go to <build>/screens/web/.
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QtTest>
#include "DemoPublisher.h"
#include "ReaderTestEnvironment.h"
#include "TestHttpServer.h"
#include "WebTestSupport.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/web/OpenExternalEvent.h"
#include "platform/web/WebView.h"
#include "readerlibrary/assets/AssetMovies.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "readerlibrary/pubstore/web/HomeView.h"
#include "readerlibrary/pubstore/web/PortalView.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
QString screensDir() {
    // Uses the current directory when READER_BUILD_DIR is not set. The folder is made on each
    // call, so a test can save its picture without preparing anything.
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/web");
    QDir().mkpath(dir);
    return dir;
}

// What would be handed to the system: the shell's open-external requests.
struct ExternalRequests {
    explicit ExternalRequests(QObject* top) {
        // Listens on the window that holds the navigator, so a request is recorded whichever of
        // the pushed views it comes from.
        listen(
            top, OpenExternalEvent::OPEN_EXTERNAL,
            [this](Event& e) {
                // Only events that really are an OpenExternalEvent carry an address; others of the
                // same type name are passed over.
                if (auto* r = dynamic_cast<OpenExternalEvent*>(&e)) urls << r->url;
            },
            top);
    }
    QList<QUrl> urls;
};

// The navigator's root. Tests that close a view check that this one, or at least another view, is
// active again.
class FirstView : public View {};

// Clicks a link made in the page from the page's own script (no tap).
void followLink(QWebEngineView* v, const QString& href) {
    // a.click() from a script is no user gesture, which is what sets these rows apart from the
    // tapped ones. The closing 'ok' only gives the evaluation a plain value to return.
    evalInPage(
        v, QStringLiteral("var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a);"
                          "a.click(); 'ok'")
               .arg(href));
}

// Taps the element with this id where the page shows it.
void tapLink(QWebEngineView* v, const QString& id) {
    // Asks the page for the middle of the element in viewport coordinates and gets it as "x,y". A
    // link at left 24, top 100, 60 wide and 20 high gives "54,110". These are used as widget
    // coordinates, which holds as long as the page is shown unzoomed.
    const QStringList xy =
        evalInPage(v, QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect();"
                                     "(r.left + r.width / 2) + ',' + (r.top + r.height / 2)")
                          .arg(id))
            .split(QLatin1Char(','));
    // An answer that is not two numbers with a comma ends this helper without a click. The failed
    // check marks the test as failed, but returns only from here and not from the calling test.
    QVERIFY(xy.size() == 2);
    const QPoint at(int(xy[0].toDouble()), int(xy[1].toDouble()));
    // The web engine receives its mouse input in an inner widget, which it sets as focus proxy. A
    // click sent to the outer view would not reach the page.
    QWidget* target = v->focusProxy() ? v->focusProxy() : v;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

bool colourNear(const QColor& a, const QColor& b, int tol = 24) {
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol &&
           qAbs(a.blue() - b.blue()) <= tol;
}
}  // namespace

// Each test gets a new window, navigator and application settings from init(), while the issue's
// pages are written once in initTestCase() and stay on disk. Files that a test adds to the
// temporary folder also stay, so tests that depend on the home or help folder empty it first.
class TestWebScreens : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Owns the navigator and with it the pushed views; the tests keep plain pointers to them,
    // valid until cleanup().
    std::unique_ptr<QWidget> m_window;
    ViewNavigator* m_nav = nullptr;
    // Root folder of the issue, set once in initTestCase(). The browser tests open their first
    // page below it, and it is the limit for file links.
    QString m_issue;

    QString storage() const { return m_tmp.filePath(QStringLiteral("storage")); }

    // The browser showing the text of page 1, loaded.
    UrlView* openPageText() {
        auto* view = new UrlView;
        m_nav->pushView(view, QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString(),
                        QStringLiteral("pagetext"), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        // The web view is asked for again on each poll, as it may not exist yet. After 20 s
        // without a page on screen the result is null, so callers check it before use.
        if (!QTest::qWaitFor([&] { return view->webView() && view->webView()->isAttached(); }, 20000))
            return nullptr;
        return view;
    }

    // A web address where nothing answers (a port that was just given up).
    static QUrl unreachableAddress() {
        // The address has to be built while the server is listening, since it contains the port.
        // Closing the server then leaves an address on this machine that refuses connections at
        // once, without needing a network.
        TestHttpServer server;
        server.listen();
        const QUrl url = server.url(QStringLiteral("/gone.html"));
        server.close();
        return url;
    }

private slots:
    // Writes an issue with two pages that link forward. From p_1/p_1.bundle the link
    // "../../p_2/p_2.bundle/text.html" climbs to the issue's root and down again, so it stays
    // inside the issue folder.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_issue = storage() + QStringLiteral("/issue-1");
        writeText(m_issue + QStringLiteral("/index.xml"), "<Publication/>");
        writeText(
            m_issue + QStringLiteral("/p_1/p_1.bundle/text.html"),
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Harbour bridge opens</title></head>"
            "<body style='font-family:sans-serif;margin:24px'><h1>Harbour bridge opens</h1>"
            "<p>Three years of building end today: the new bridge links the old town with the harbour.</p>"
            "<p><a id='next' href='../../p_2/p_2.bundle/text.html'>Next page</a></p></body></html>");
        writeText(m_issue + QStringLiteral("/p_2/p_2.bundle/text.html"),
                  "<html><head><title>Page 2</title></head><body><h1>Page 2</h1></body></html>");
        // Lies beside the issue folder, one level above its root. The file does exist, so when the
        // browser stays on its page the reason is the folder limit and not a missing file.
        writeText(m_tmp.filePath(QStringLiteral("storage/secret.html")), "<html><body>secret</body></html>");
    }

    void init() {
        // The resets come before the settings: values given to AP or RM earlier would be lost with
        // the reset. The strings are loaded again for the same reason, as some tests compare texts
        // from RM.
        resetReaderTestEnvironment(storage(), m_tmp.filePath(QStringLiteral("app")));
        AP::resetForTests();
        // The demo account's look.
        Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
        RM::resetForTests();
        loadShippedStrings();
        // Points into the temporary folder, so a test decides itself whether shipped pages exist.
        // Only the test for the real shipped pages replaces both paths, and the next init() sets
        // them back.
        AP::i()->assetsDir = m_tmp.filePath(QStringLiteral("app/assets"));
        AP::i()->defaultHomepage = AP::i()->assetsDir + QStringLiteral("/homeScreen");
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 640);
        m_nav = new ViewNavigator(m_window.get());
        m_nav->setGeometry(0, 0, 480, 640);
        m_nav->setFirstView([] { return new FirstView; });
        m_window->show();
    }
    void cleanup() {
        m_window.reset();
        m_nav = nullptr;
    }

    // ---- in-app browser ----

    void browserBarByContext_data() {
        // Only a browser opened without a context offers the external link; page text and help do
        // not.
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("externalLink");
        QTest::newRow("page text") << "pagetext" << false;
        QTest::newRow("help") << "help" << false;
        QTest::newRow("none") << "" << true;
    }
    void browserBarByContext() {
        QFETCH(QString, context);
        QFETCH(bool, externalLink);
        auto* view = new UrlView;
        m_nav->pushView(view, QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString(), context,
                        ViewTransition::slideUpCover());
        m_nav->finishTransition();
        // Can be checked without waiting for the page, since the bar follows from the context
        // given with the push and not from the content.
        QCOMPARE(view->navbar->showExternalLink.get(), externalLink);
    }

    void pageTextReportsItsViewingTime() {
        // The browser counts from its start, the page's load included: so does the test.
        QElapsedTimer sincePush;
        sincePush.start();
        auto* view = new UrlView;
        // The view starts counting at some moment while it is being made. The time its
        // construction took is therefore the uncertainty of the lower bound below.
        const qint64 made = sincePush.elapsed();
        m_nav->pushView(view, QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString(),
                        QStringLiteral("pagetext"), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QVERIFY(view->webView());
        QTRY_VERIFY_WITH_TIMEOUT(view->webView()->isAttached(), 20000);
        QVERIFY(!view->navbar->showSpinner.get());
        QTest::qWait(400);
        QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/browser-pagetext.png")));
        // Waits until the page itself is painted. The point lies right of and below the short
        // text, where only the white page background shows.
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->grab().toImage().pixelColor(400, 400), QColor(Qt::white),
                                  5000);
        // Fills up to 12 s since the start rather than waiting a fixed time: after 3500 ms of
        // loading it waits 8500 ms more. If loading took longer than 12 s the difference is
        // negative and becomes 0.
        QTest::qWait(int(qMax<qint64>(0, 12000 - sincePush.elapsed())));
        QVERIFY(view->backKeyPressed());  // no history: closes
        // Read after the view has closed, so the reported time cannot rightly exceed it.
        const qint64 open = sincePush.elapsed();
        const auto returned = m_nav->poppedViewReturnedObject();
        QVERIFY(returned.has_value());
        // A missing key would convert to 0 and fail the lower bound. With made = 30 and open =
        // 12050, durations from 11970 to 12050 ms are accepted.
        const double ms = returned->object.toMap().value(QStringLiteral("pageTextViewDuration")).toDouble();
        QVERIFY2(ms >= 12000 - made && ms <= open, qPrintable(QStringLiteral("%1 of %2").arg(ms).arg(open)));
    }

    // Two presses of the same key: the first goes back in the web history and keeps the view, the
    // second finds no history and closes it.
    void backKeyStepsBackBeforeClosing() {
        auto* view = new UrlView;
        m_nav->pushView(view, QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString(),
                        QStringLiteral("help"), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->isAttached(), 20000);
        // A reader's tap (the engine steps back only over pages left by a gesture).
        tapLink(view->webView(), QStringLiteral("next"));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Page 2"), 10000);
        // The history is polled apart from the title, since the two need not change at the same
        // moment. Pressing back too early would close the view instead of stepping back.
        QTRY_VERIFY(view->webView()->history()->canGoBack());
        QVERIFY(view->backKeyPressed());
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Harbour bridge opens"), 10000);
        QCOMPARE(m_nav->activeView(), view);
        // Back on the first page there is nothing behind it any more. The second press relies on
        // this.
        QTRY_VERIFY(!view->webView()->history()->canGoBack());
        QVERIFY(view->backKeyPressed());
        m_nav->finishTransition();
        QVERIFY(m_nav->activeView() != view);
        // Opened as help, the browser returns an empty object; the viewing time is returned for
        // the page text.
        QVERIFY(!m_nav->poppedViewReturnedObject()->object.isValid());
    }

    void browserLinks_data() {
        // A link leaves the application only if both its scheme and the way it was followed allow
        // it: tapped mailto and tel links do, the same schemes clicked by a script do not. Each
        // remaining row is tapped, so there the scheme or the place of the file is the reason for
        // the refusal.
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("tapped");  // else the page's script clicks it
        QTest::addColumn<bool>("toSystem");
        QTest::newRow("mailto") << "mailto:letters@kelbrin.example" << true << true;
        QTest::newRow("tel") << "tel:+4912345" << true << true;
        QTest::newRow("mailto by a script") << "mailto:letters@kelbrin.example?bcc=x@example.net" << false
                                            << false;
        QTest::newRow("tel by a script") << "tel:+4912345" << false << false;
        QTest::newRow("sms is not for the browser") << "sms:+4912345" << true << false;
        QTest::newRow("unknown scheme") << "foo:bar" << true << false;
        QTest::newRow("javascript") << "javascript:void(0)" << true << false;
        QTest::newRow("file outside the issue folder")
            << QUrl::fromLocalFile(m_tmp.filePath(QStringLiteral("storage/secret.html"))).toString() << true
            << false;
    }
    void browserLinks() {
        QFETCH(QString, href);
        QFETCH(bool, tapped);
        QFETCH(bool, toSystem);
        // Two recorders, because there are two ways out: requests sent to the application's shell,
        // and addresses handed to the system directly. The second must stay empty even in the rows
        // where a link is allowed.
        SystemUrlRecorder system;
        ExternalRequests shell(m_window.get());
        auto* view = new UrlView;
        m_nav->pushView(view, QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString(),
                        QStringLiteral("pagetext"), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->isAttached(), 20000);
        const QUrl start = view->webView()->url();
        if (tapped)
            QVERIFY(tapNewLink(view->webView(), href));
        else
            followLink(view->webView(), href);
        // There is no signal for something that does not happen, so the test gives a wrong
        // navigation or request a fixed time to show up.
        QTest::qWait(700);
        QCOMPARE(view->webView()->url(), start);
        QCOMPARE(shell.urls.size(), toSystem ? 1 : 0);
        // The address must arrive unchanged and, by the check before, exactly once.
        if (toSystem) QCOMPARE(shell.urls.at(0).toString(), href);
        QVERIFY(system.urls.isEmpty());
        // A refused link is no page that failed to load.
        QVERIFY(!view->loadNotice->isVisible());
        QVERIFY(view->webView()->isAttached());
    }

    void externalLinkOpensTheFirstAddress() {
        ExternalRequests shell(m_window.get());
        auto* view = new UrlView;
        // The browser's external link belongs to the address it was opened with, so the test moves
        // on to another page before using it.
        const QString first = QUrl::fromLocalFile(m_issue + "/p_1/p_1.bundle/text.html").toString();
        m_nav->pushView(view, first, QString(), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->isAttached(), 20000);
        // Clicked by the page's script, which is enough here: a file link inside the issue folder
        // opens without a tap, and no history step is needed afterwards.
        evalInPage(view->webView(), QStringLiteral("document.getElementById('next').click(); 'ok'"));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Page 2"), 10000);
        // The bar's own event is dispatched in place of a real click. The same event object serves
        // for both views.
        Event click(AppBar::EXTERNAL_LINK_CLICKED);
        EventDispatcher::dispatch(view->navbar, click);
        // A local page is not for the system browser; a web address is.
        QCOMPARE(shell.urls.size(), 0);
        // The page is not awaited and need not be reachable; what counts is the address given with
        // the push.
        auto* web = new UrlView;
        m_nav->pushView(web, QStringLiteral("https://www.example.com/kelbrin/winter-market"), QString());
        m_nav->finishTransition();
        EventDispatcher::dispatch(web->navbar, click);
        // The recorder has been listening since the start, so one entry in total also confirms
        // that the local page added none.
        QCOMPARE(shell.urls.size(), 1);
        QCOMPARE(shell.urls.at(0).toString(),
                 QStringLiteral("https://www.example.com/kelbrin/winter-market"));
    }

    // A tapped web link of a page text opens in the browser, also one that
    // asks for a new window.
    void webLinksOfAPageTextOpen_data() {
        // The attribute is a piece of script run on the new link before the tap. With target
        // '_blank' the page asks for another window, yet the article has to appear in the same web
        // view.
        QTest::addColumn<QString>("attributes");
        QTest::newRow("plain link") << "";
        QTest::newRow("link for a new window") << "a.target = '_blank';";
    }
    void webLinksOfAPageTextOpen() {
        QFETCH(QString, attributes);
        TestHttpServer server;
        QVERIFY(server.listen());
        // Served from a local server, so the article needs no network. Its title differs from the
        // page text's, which lets the test tell which of the two is showing.
        server.route("/article", [](const TestHttpRequestRecord&) {
            return TestHttpResponse::text("<html><head><title>Web article</title></head><body>w</body></html>",
                                          200, "text/html");
        });
        ExternalRequests shell(m_window.get());
        auto* view = openPageText();
        QVERIFY(view);
        QVERIFY(tapNewLink(view->webView(), server.url(QStringLiteral("/article")).toString(), attributes));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Web article"), 10000);
        // The title can change while the view is still off the screen, so being attached again is
        // awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(view->webView()->isAttached(), 10000);
        QVERIFY(!view->loadNotice->isVisible());
        QVERIFY(shell.urls.isEmpty());
    }

    // A page text whose script keeps navigating to a telephone link: nothing
    // changes on the screen (no flicker, no notice) and nothing leaves; a
    // tapped web link opens afterwards.
    void aNavigatingScriptChangesNothingOnScreen() {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/article", [](const TestHttpRequestRecord&) {
            return TestHttpResponse::text("<html><head><title>Web article</title></head><body>w</body></html>",
                                          200, "text/html");
        });
        ExternalRequests shell(m_window.get());
        auto* view = openPageText();
        QVERIFY(view);
        // Counts the script's attempts. Without it the test could pass although the script had
        // never navigated.
        QSignalSpy changing(view->webView(), &WebView::locationChanging);
        evalInPage(view->webView(),
                   QStringLiteral("window.T = setInterval(() => { location.href = 'tel:+4912345'; }, 100); 'ok'"));
        // Remembers a disturbance seen at any poll, since a flicker would be over by the time the
        // wait ends. Eight attempts at 100 ms mean that the screen is watched for roughly 0.8 s or
        // more.
        bool offScreen = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!view->webView()->isAttached() || view->loadNotice->isVisible()) offScreen = true;
                return changing.count() >= 8;
            },
            10000));
        QVERIFY(!offScreen);
        QVERIFY(shell.urls.isEmpty());
        // Once the script has stopped (its navigations would cancel any other), a tapped link opens.
        evalInPage(view->webView(), QStringLiteral("clearInterval(window.T); 'ok'"));
        QVERIFY(tapNewLink(view->webView(), server.url(QStringLiteral("/article")).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Web article"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->webView()->isAttached(), 10000);
        QVERIFY(shell.urls.isEmpty());
    }

    // A later link whose page fails leaves the page text in place and says so.
    void aFailedLinkKeepsThePageText() {
        const QUrl dead = unreachableAddress();
        auto* view = openPageText();
        QVERIFY(view);
        // Kept from the page itself, so that later comparisons use the address in the form the
        // engine reports.
        const QUrl article = view->webView()->url();
        QVERIFY(tapNewLink(view->webView(), dead.toString()));
        // Whenever the view is elsewhere than the page text, it is off the
        // screen behind the page text's picture.
        bool errorPageSeen = false;
        // Ends only when the notice is visible, the address is the page text's again and the view
        // is on screen, all in the same poll. On the way there it notes whether a foreign page was
        // ever shown.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (view->webView()->url() != article && view->webView()->isAttached()) errorPageSeen = true;
                return view->loadNotice->isVisible() && view->webView()->url() == article &&
                       view->webView()->isAttached();
            },
            20000));
        QVERIFY(!errorPageSeen);
        QVERIFY(view->loadNotice->text().contains(dead.toDisplayString()));
        // The part before the placeholder is compared. A text such as "No page at %@" would give
        // "No page at ", so the check does not depend on the wording or the language.
        QVERIFY(view->loadNotice->text().startsWith(RM::s(QStringLiteral("browser.loadFailed")).section('%', 0, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->url().fileName(), QStringLiteral("text.html"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Harbour bridge opens"), 10000);
        // The page text is back already; the pause makes sure that it stays and that no late error
        // page or second load replaces it or removes the notice.
        QTest::qWait(500);
        QCOMPARE(view->webView()->title(), QStringLiteral("Harbour bridge opens"));
        QVERIFY(view->webView()->isAttached());
        QVERIFY(view->loadNotice->isVisible());
        QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/browser-link-failed.png")));
    }

    // A first page that fails: a notice with the address, not an empty browser.
    void aPageThatFailsIsTold() {
        const QUrl dead = unreachableAddress();
        auto* view = new UrlView;
        m_nav->pushView(view, dead.toString(), QString(), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(view->loadNotice->isVisible(), 20000);
        // The whole text is compared here: the shipped string with its placeholder "%@" replaced
        // by the address in display form.
        QCOMPARE(view->loadNotice->text(),
                 RM::s(QStringLiteral("browser.loadFailed")).replace(QStringLiteral("%@"), dead.toDisplayString()));
        QVERIFY(!view->navbar->showSpinner.get());
        // The notice starts below the bar, so the bar with its buttons stays free.
        QVERIFY(view->loadNotice->geometry().top() >= view->navbar->height());
        QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/browser-load-failed.png")));
    }

    // ---- portal ----

    // Offline, the portal's web view goes; the customer look shows its offline
    // picture, the normal look leaves the screen empty below the bar.
    void portalOnlineOfflineOnline_data() {
        QTest::addColumn<bool>("customerLook");
        QTest::newRow("normal look") << false;
        QTest::newRow("customer look") << true;
    }
    void portalOnlineOfflineOnline() {
        QFETCH(bool, customerLook);
        AP::i()->qvStyle = customerLook;
        // A failed check returns from the test at once. The guard puts the look back even then, so
        // the setting does not reach other tests.
        auto restore = qScopeGuard([] { AP::i()->qvStyle = false; });
        // A publisher of its own, because this test stops it and starts it again.
        DemoPublisher pub;
        QVERIFY2(pub.start(), qPrintable(pub.errorString()));
        AP::i()->portalUrl.set(pub.url(QStringLiteral("portal/index.html")).toString());
        auto* portal = new PortalView;
        // Made before the push so that it sees each change of state. Coming up online is not
        // reported as a change, which the count at the end relies on.
        QSignalSpy states(portal, &PortalView::stateChanged);
        m_nav->pushView(portal);
        m_nav->finishTransition();
        QVERIFY(portal->webView()->isAttached());
        QSignalSpy loaded(portal->webView(), &WebView::loadCompleted);
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("Kelbrin portal"), 20000);
        QTest::qWait(500);
        QCOMPARE(portal->state(), PortalView::State::Online);
        QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/portal-online.png")));

        pub.stop();
        // Stopping a server is no change of the network, so the test sends the notification that
        // makes the portal check its address again.
        Runtime::networkChange().dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), PortalView::State::Offline, 20000);
        QVERIFY(!portal->webView()->isAttached());
        // In both looks the web view is gone; whether the offline picture takes its place depends
        // on the look alone.
        QCOMPARE(portal->kolwenOfflineSwf->isVisible(), customerLook);
        QVERIFY(m_window->grab().save(screensDir() + (customerLook ? QStringLiteral("/portal-offline-customer.png")
                                                                   : QStringLiteral("/portal-offline.png"))));

        QVERIFY2(pub.start(), qPrintable(pub.errorString()));
        // The address is asked for again after the restart, so the test does not rely on the
        // publisher getting the same port.
        AP::i()->portalUrl.set(pub.url(QStringLiteral("portal/index.html")).toString());
        // Forgets the first load, so that a count of 1 or more below proves a reload after the
        // return.
        loaded.clear();
        Runtime::networkChange().dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), PortalView::State::Online, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
        QCOMPARE(portal->webView()->url().path(), QStringLiteral("/portal/index.html"));
        QVERIFY(portal->webView()->isAttached());
        QVERIFY(!portal->kolwenOfflineSwf->isVisible());
        // Offline and online again make two. A third would mean that the state had wavered in
        // between.
        QCOMPARE(states.count(), 2);
    }

    // The portal screen is made with its tab at start, before the app
    // properties name the portal: the tab's first showing loads the page,
    // the screen is not left blank.
    void portalLoadsOnceTheAddressArrives() {
        DemoPublisher pub;
        QVERIFY2(pub.start(), qPrintable(pub.errorString()));
        // Must be empty before the portal is made; otherwise it could already know the address and
        // the case would not arise.
        AP::i()->portalUrl.set(QString());
        m_nav->setNavigatorActive(false);  // a tab not yet shown
        // Runs at the end of the test function, before cleanup() deletes the navigator it uses.
        auto restore = qScopeGuard([this] { m_nav->setNavigatorActive(true); });
        auto* portal = new PortalView;
        m_nav->pushView(portal);
        m_nav->finishTransition();
        QTest::qWait(200);
        // Nothing may load while the address is empty and the tab is hidden. The pause before
        // gives a wrong load time to begin.
        QVERIFY(portal->webView()->url().isEmpty());

        AP::i()->portalUrl.set(pub.url(QStringLiteral("portal/index.html")).toString());
        // The address arrives while the tab is still hidden, so it is this showing of the tab that
        // has to bring the page.
        m_nav->setNavigatorActive(true);  // the reader taps the tab
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("Kelbrin portal"), 20000);
        QCOMPARE(portal->state(), PortalView::State::Online);
        QCOMPARE(portal->webView()->url().path(), QStringLiteral("/portal/index.html"));
    }

    // After a followed link the customer look offers a back button (not on
    // pages of both own sites); it steps back in the web history. The normal
    // look offers none. An address with the bookmark path goes to the system browser.
    void portalBackButtonAndBookmarks_data() {
        QTest::addColumn<bool>("customerLook");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("outcome");  // "back button", "no button" or "browser"
        QTest::newRow("customer look, other page") << true << "/portal/next" << "back button";
        QTest::newRow("customer look, page of both own sites") << true << "/sister/next" << "no button";
        QTest::newRow("customer look, bookmark") << true << "/share/bookmark?u=x" << "browser";
        QTest::newRow("normal look, other page") << false << "/portal/next" << "no button";
        QTest::newRow("normal look, bookmark path is a link") << false << "/share/bookmark?u=x" << "no button";
    }
    void portalBackButtonAndBookmarks() {
        QFETCH(bool, customerLook);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        AP* ap = AP::i();
        ap->qvStyle = customerLook;
        ap->portalOwnSiteFragment = "127.0.0.1";
        ap->portalSecondSiteFragment = "/sister/";
        ap->portalBookmarkPath = "/share/bookmark";
        // All four settings are put back together, also when a check ends the test early; the
        // pointer is copied into the guard.
        auto restore = qScopeGuard([ap] {
            ap->qvStyle = false;
            ap->portalOwnSiteFragment.clear();
            ap->portalSecondSiteFragment.clear();
            ap->portalBookmarkPath.clear();
        });
        TestHttpServer server;
        QVERIFY(server.listen());
        // The portal page links to the row's address (a reader's tap: the
        // engine steps back only over pages left by a gesture).
        auto page = [path](const QString& title) {
            return [title, path](const TestHttpRequestRecord&) {
                return TestHttpResponse::text(
                    QStringLiteral("<html><head><title>%1</title></head><body>"
                                   "<a id=\"go\" href=\"%2\" style=\"font-size:40px\">go</a></body></html>")
                        .arg(title, path)
                        .toUtf8(),
                    200, "text/html");
            };
        };
        server.route("/portal/next", page("N"));
        server.route("/sister/next", page("N"));
        // The bookmark address is served too, so a followed link would show as title "N". In the
        // customer look the title has to stay "P".
        server.route("/share/bookmark", page("N"));
        server.route("/portal/", page("P"));
        ap->portalUrl.set(server.url(QStringLiteral("/portal/")).toString());
        ExternalRequests shell(m_window.get());
        auto* portal = new PortalView;
        m_nav->pushView(portal);
        m_nav->finishTransition();
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("P"), 20000);
        // The title is known before the body is laid out. The tap needs the link's final position,
        // so the whole document is awaited.
        QVERIFY(waitInPage(portal->webView(), "document.readyState == 'complete'"));
        QVERIFY(!portal->navbar->showBackButton.get());
        tapLink(portal->webView(), QStringLiteral("go"));
        // The link leaves the portal: one request arrives, and after a short pause the first page
        // is still there and has no back button. The checks after this block are for links that
        // open inside the portal.
        if (outcome == "browser") {
            QTRY_COMPARE_WITH_TIMEOUT(shell.urls.size(), 1, 10000);
            QTest::qWait(300);
            QCOMPARE(portal->webView()->title(), QStringLiteral("P"));
            QVERIFY(!portal->navbar->showBackButton.get());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("N"), 20000);
        QVERIFY(shell.urls.isEmpty());
        QCOMPARE(portal->navbar->showBackButton.get(), outcome == "back button");
        if (outcome != "back button") return;
        // Back has an effect only once the history holds the first page, so this is awaited before
        // the click is sent.
        QTRY_VERIFY_WITH_TIMEOUT(portal->webView()->history()->canGoBack(), 10000);
        Event back(AppBar::NAVBUTTON_CLICKED, true, true);
        dispatchEvent(portal->navbar, back);
        // Shows that the portal took the click for itself. Left unhandled, the same event would
        // close the view, as it does for the home screen in slideUpHomeClosesDownwards().
        QVERIFY(back.isDefaultPrevented());
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("P"), 20000);
        QVERIFY(!portal->navbar->showBackButton.get());
        QCOMPARE(m_nav->activeView(), portal);  // the bar's back went to the page, not the navigator
    }

    void portalLinks_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("tapped");  // else the page's script clicks it
        QTest::addColumn<bool>("toSystem");
        // The portal lets more schemes out than the in-app browser: besides mailto and tel also
        // sms and market. A tap is needed here as well, which the row with the script shows.
        QTest::newRow("mailto") << "mailto:letters@kelbrin.example" << true << true;
        QTest::newRow("tel") << "tel:+4912345" << true << true;
        QTest::newRow("sms") << "sms:+4912345" << true << true;
        QTest::newRow("market") << "market://details?id=com.kelbrin" << true << true;
        QTest::newRow("sms by a script") << "sms:+4912345" << false << false;
        QTest::newRow("file")
            << QUrl::fromLocalFile(m_tmp.filePath(QStringLiteral("storage/secret.html"))).toString() << true
            << false;
        QTest::newRow("javascript") << "javascript:void(0)" << true << false;
        QTest::newRow("data") << "data:text/html,<p>x</p>" << true << false;
        QTest::newRow("unknown") << "foo:bar" << true << false;
    }
    void portalLinks() {
        QFETCH(QString, href);
        QFETCH(bool, tapped);
        QFETCH(bool, toSystem);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/portal/", [](const TestHttpRequestRecord&) {
            return TestHttpResponse::text("<html><head><title>P</title></head><body>portal</body></html>",
                                          200, "text/html");
        });
        AP::i()->portalUrl.set(server.url(QStringLiteral("/portal/")).toString());
        SystemUrlRecorder system;
        ExternalRequests shell(m_window.get());
        auto* portal = new PortalView;
        m_nav->pushView(portal);
        m_nav->finishTransition();
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("P"), 20000);
        if (tapped)
            QVERIFY(tapNewLink(portal->webView(), href));
        else
            followLink(portal->webView(), href);
        QTest::qWait(700);
        // The title stands for the page: a data or file link that was followed would have replaced
        // "P".
        QCOMPARE(portal->webView()->title(), QStringLiteral("P"));
        QCOMPARE(shell.urls.size(), toSystem ? 1 : 0);
        QVERIFY(system.urls.isEmpty());
    }

    // ---- home and help ----

    void homeAndHelpPages_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QStringList>("files");  // in the storage folder of the pages
        QTest::addColumn<QString>("expected");   // relative to that folder
        // The German page is chosen by language alone, even when it is missing. The android page
        // is chosen only if it exists, as the two tablet help rows show. A phone looks in its own
        // subfolder and ignores an android page lying beside it.
        QTest::newRow("home") << "home"
                              << "en_US" << false << QStringList{"index.html"} << "index.html";
        QTest::newRow("home in German")
            << "home"
            << "de_DE" << false << QStringList{"index.html", "index-de.html"} << "index-de.html";
        QTest::newRow("German without its page")
            << "home"
            << "de_DE" << false << QStringList{"index.html"} << "index-de.html";
        QTest::newRow("help") << "help"
                              << "en_US" << false << QStringList{"index.html"} << "index.html";
        QTest::newRow("help, android page")
            << "help"
            << "en_US" << false << QStringList{"index.html", "index_android.html"} << "index_android.html";
        QTest::newRow("help on a phone")
            << "help"
            << "en_US" << true << QStringList{"index.html", "index_android.html", "phone/index.html"}
            << "phone/index.html";
        QTest::newRow("help on a phone, android page")
            << "help"
            << "en_US" << true << QStringList{"index.html", "phone/index.html", "phone/index_android.html"}
            << "phone/index_android.html";
    }
    void homeAndHelpPages() {
        QFETCH(QString, data);
        QFETCH(QString, language);
        QFETCH(bool, phone);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        const QString folder = storage() + (data == QLatin1String("home") ? "/homepage/" : "/help/");
        // Emptied first, so exactly the files of this row exist. The choice between help pages
        // depends on which files are found, and a leftover from an earlier row would change it.
        QDir(folder).removeRecursively();
        // Each page carries its own relative path as title and text, so "phone/index.html" can be
        // told from "index.html" once it is loaded.
        for (const QString& f : files)
            writeText(
                folder + f,
                QStringLiteral("<html><head><title>%1</title></head><body>%1</body></html>").arg(f).toUtf8());
        // Language and device are set before the view is made, as the page is chosen from them.
        AP::i()->currentUserLanguage = language;
        AP::i()->isPhone.set(phone);
        auto* view = new HomeView;
        m_nav->pushView(view, data, QStringLiteral("slideup"), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QCOMPARE(view->pageUrl(), QUrl::fromLocalFile(folder + expected));
        // The row whose expected page is missing ends with the check of the address, since there
        // is no title to wait for.
        if (files.contains(expected)) QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), expected, 20000);
    }

    // The tab screens are made at start, before the account's look is
    // applied; their bars take the look once it is.
    void tabScreensTakeTheLookAppliedAfterThem() {
        Colors::applyAccountLook(QStringLiteral("light"), QStringLiteral("0x3498DB"), std::nullopt);
        // Never pushed to the navigator, so the test owns both screens itself.
        auto home = std::make_unique<HomeView>();
        auto portal = std::make_unique<PortalView>();
        const quint32 before = Colors::BACKGROUND_COLOR.get();
        Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
        // Makes sure that the two looks really differ in this colour. If they did not, the
        // comparisons below would hold even for bars that had kept the old look.
        QVERIFY(Colors::BACKGROUND_COLOR.get() != before);
        // The look is applied directly here, so the test also sends the signal that tells the
        // existing screens about it.
        AccountConfig::applied().dispatch(AP::i());
        QCOMPARE(home->navbar->backgroundColor(), Colors::BACKGROUND_COLOR.get());
        QCOMPARE(portal->navbar->backgroundColor(), Colors::BACKGROUND_COLOR.get());
        QCOMPARE(portal->navbar->title.get(), RM::s(QStringLiteral("main.tab.portal")));
    }

    void homeFromTheLandedResourceZip() {
        DemoPublisher pub;
        QVERIFY2(pub.start(), qPrintable(pub.errorString()));
        // The resource download unpacks the zip into the storage folder "homepage".
        const QString zip = pub.dataDir() + QStringLiteral("/resources/homepage.zip");
        QVERIFY(QFile::exists(zip));
        // Removed so that the page can come only from the zip. The zip is unpacked into the
        // storage folder itself, so its entries bring the folder "homepage" with them.
        QDir(storage() + "/homepage").removeRecursively();
        QVERIFY(unzipToFolder(zip, storage()).ok);
        AP::i()->currentUserLanguage = QStringLiteral("en_US");
        auto* view = new HomeView;
        m_nav->pushView(view, QStringLiteral("home"));
        m_nav->finishTransition();
        QSignalSpy shown(view, &HomeView::pageShown);
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->isAttached(), 20000);
        QCOMPARE(view->webView()->title(), QStringLiteral("Kelbrin"));
        // Pushed without the "slideup" context the home screen is a tab, and a tab has nothing to
        // close.
        QVERIFY(!view->navbar->showCloseButton.get());
        QTest::qWait(400);
        QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/home.png")));
    }

    void shippedPagesAreCopiedFirst() {
        // Written where the settings of init() expect the shipped pages, while the storage copy is
        // removed. The home screen therefore has to copy the page before it can show it.
        writeText(AP::i()->defaultHomepage + QStringLiteral("/index.html"),
                  "<html><head><title>Shipped</title></head><body>shipped</body></html>");
        QDir(storage() + "/homepage").removeRecursively();
        AP::i()->currentUserLanguage = QStringLiteral("en_US");
        auto* view = new HomeView;
        m_nav->pushView(view, QStringLiteral("home"));
        m_nav->finishTransition();
        // The copy is awaited before the title, so a failure tells whether the copying or the
        // loading went wrong.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storage() + "/homepage/index.html"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->title(), QStringLiteral("Shipped"), 20000);
    }

    void theApplicationShipsHomeAndHelpPages_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("home") << "home"
                              << "en_US"
                              << "Welcome to Kelbrin";
        QTest::newRow("home in German") << "home"
                                        << "de_DE"
                                        << "Willkommen bei Kelbrin";
        QTest::newRow("help") << "help"
                              << "en_US"
                              << "Help";
    }
    void theApplicationShipsHomeAndHelpPages() {
        QFETCH(QString, data);
        QFETCH(QString, language);
        QFETCH(QString, heading);
        // Uses the pages in the source tree, so READER_SOURCE_DIR has to be set; without it the
        // path would begin at the root of the file system. Both paths are changed together because
        // the home pages lie below the assets folder.
        AP::i()->assetsDir = qEnvironmentVariable("READER_SOURCE_DIR") + QStringLiteral("/src/app/assets");
        AP::i()->defaultHomepage = AP::i()->assetsDir + QStringLiteral("/homeScreen");
        AP::i()->currentUserLanguage = language;
        // Pages from earlier tests would be found in storage and hide the shipped ones, so both
        // folders are removed.
        QDir(storage() + "/homepage").removeRecursively();
        QDir(storage() + "/help").removeRecursively();
        auto* view = new HomeView;
        m_nav->pushView(view, data);
        m_nav->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->isAttached(), 20000);
        // The heading is compared, not the file name, so the row also proves that the page is
        // written in the chosen language.
        QCOMPARE(evalInPage(view->webView(), QStringLiteral("document.querySelector('h1').textContent")),
                 heading);
    }

    void slideUpHomeClosesDownwards() {
        writeText(storage() + QStringLiteral("/homepage/index.html"),
                  "<html><head><title>H</title></head></html>");
        auto* view = new HomeView;
        // The context "slideup" turns the home screen from a tab into a sheet over the current
        // view: no tab bar, and a close button in its place.
        m_nav->pushView(view, QStringLiteral("home"), QStringLiteral("slideup"),
                        ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QVERIFY(!view->tabBarVisible());
        QVERIFY(view->navbar->showCloseButton.get());
        Event click(AppBar::NAVBUTTON_CLICKED, true);
        EventDispatcher::dispatch(view->navbar, click);
        // Closing runs as a transition, and the active view is compared only after that has ended.
        m_nav->finishTransition();
        QVERIFY(m_nav->activeView() != view);
    }
};

QTEST_MAIN(TestWebScreens)
#include "tst_webscreens.moc"
