// HTML bundles and their navigation protocol on the real web engine: a
// fixture bundle sends every request of the protocol to the full-screen HTML
// view and to the desktop panel's content, in the customer look, and each
// gets the answer it is due; locations that are not requests never reach
// the system unless they are http, https, mailto or tel. Also the entry
// address with the stored font size, and the reading of a location's query.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "WebTestSupport.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/web/OpenExternalEvent.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include "readerlibrary/pubViewing/markup/html/HtmlView.h"
#include "readerlibrary/pubViewing/markup/html/WebViewContainer.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/pubstore/web/WebScreen.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"

namespace {
// A bare root for the navigator, so that the HTML view has something beneath it: when a request
// closes the view, activeView() becomes this one and the tests can tell the two apart.
class FirstView : public View {};

// Falls back to the current directory when READER_BUILD_DIR is unset. The folder and its missing
// parents are made on each call, because QPixmap::save does not create folders. The result has no
// trailing slash, so callers add one.
QString screensDir() {
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/web");
    QDir().mkpath(dir);
    return dir;
}

// The hrefs are relative, so they resolve against the bundle's own index.html, which is the form a
// request takes. In HTML the separator must be written &amp;amp; the location then holds a plain
// ampersand.
const char* BUNDLE_PAGE =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Quiz</title>"
    "<style>body{font-family:sans-serif;margin:0;background:#fdf6e3;color:#333}"
    "h1{background:#e67e22;color:white;margin:0;padding:16px}p,a{display:block;margin:12px "
    "16px;font-size:18px}</style>"
    "</head><body><h1>How well do you know Kelbrin?</h1><p>Ten questions about the town.</p>"
    "<a href='index.html?event=goto&amp;section_page=4'>Page 4</a>"
    "<a href='index.html?event=show_toc'>Contents</a><a href='index.html?event=close_click'>Close</a>"
    "</body></html>";
}  // namespace

class TestHtmlBundle : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Written once in initTestCase and shared by all tests, like the publication and the markup
    // below, so a test must not change any of the three in a way that another would notice.
    std::unique_ptr<ViewerFixture> m_fx;
    PublicationPtr m_pub;
    std::shared_ptr<MarkupModel> m_markup;
    // Made anew for each data row. It is the Qt parent of the navigator and of the panels, so
    // resetting it deletes them too, and no row sees widgets of the row before.
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window deletes it. It is usable only between init() and cleanup().
    ViewNavigator* m_nav = nullptr;

    QString storage() const { return m_tmp.filePath(QStringLiteral("storage")); }

    // Sends a location from the bundle's page, as its script or a link would.
    static void navigate(WebView* v, const QString& location) {
        // The location is pasted into a single-quoted script string, so it must hold no single
        // quote or backslash. The trailing 'ok' gives the script a plain value of its own as its
        // result. A relative location resolves against the page currently shown.
        evalInPage(v, QStringLiteral("location.href = '%1'; 'ok'").arg(location));
    }

private slots:
    // Runs once, before all rows. The order matters: the environment is reset first, the issue and
    // its bundle pages are written next, and only then is the publication created from them. If a
    // check fails here, Qt Test runs none of the test functions.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        resetReaderTestEnvironment(storage(), m_tmp.filePath(QStringLiteral("app")));
        m_fx = std::make_unique<ViewerFixture>(storage(), QStringLiteral("bundle-issue"));
        // The sizes fit the goto rows: page 4 lies within the five pages of A, and B:2 within the
        // three pages of B.
        m_fx->sections = {{QStringLiteral("A"), 5}, {QStringLiteral("B"), 3}};
        // The value of quiz is a folder relative to the issue, and the pages written below go into
        // it. The gallery has an empty value, as the tests need only the asset itself, to hand
        // over as the slideshow's.
        m_fx->assets = QStringLiteral(
            "<AssetGroup><Asset "
            "id=\"quiz\"><type>HTML-BUNDLE</type><name>Quiz</name><value>html/quiz</value></Asset>"
            "<Asset "
            "id=\"gallery\"><type>SLIDE-SHOW</type><name>Gallery</name><value></value></Asset></AssetGroup>");
        m_fx->write();
        writeText(m_fx->folder + QStringLiteral("/html/quiz/index.html"), BUNDLE_PAGE);
        // The target of the plain link row. It has to exist, because outside the customer look the
        // panel really goes there and the test waits for its address.
        writeText(m_fx->folder + QStringLiteral("/html/quiz/other.html"), "<html><body>other</body></html>");
        m_pub = Publication::create(m_fx->pubModel());
        bool ready = false;
        // The listener is added before initialize(), so the signal is caught even if it comes
        // during that call. The retrying check then runs the event loop until the flag is set or
        // 20 seconds have passed.
        m_pub->init.addOnce([&] { ready = true; });
        m_pub->initialize();
        QTRY_VERIFY_WITH_TIMEOUT(ready, 20000);
        QVERIFY(m_pub->getSection(QStringLiteral("A")));
        // Put together by hand instead of being read from a page, so it needs both the reference
        // and the resolved asset. An id missing from the map would give a null asset, which the
        // checks below catch before any view is handed one.
        m_markup = std::make_shared<MarkupModel>();
        m_markup->assetRef = QStringLiteral("quiz");
        m_markup->asset = m_pub->assetMap.value(QStringLiteral("quiz"));
        m_markup->slideShowClickAssetRef = QStringLiteral("gallery");
        QVERIFY(m_markup->asset);
        QVERIFY(m_pub->assetMap.value(QStringLiteral("gallery")));
    }

    // Runs before each data row and returns the shared state to a known start: customer look on,
    // no stored font size, section A current, and a fresh window with a navigator that fills it.
    // Tests that need another look change qvStyle after this.
    void init() {
        AP::resetForTests();
        Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
        AP::i()->qvStyle = true;
        // The fontsize_change rows write this key, and the "none stored" row depends on its
        // absence. Without the removal the outcome would depend on the order of the rows.
        LocalStore::named(AP::RZSTORE)->remove(QStringLiteral("qvfontsize"));
        // The "goto 4" row names a page but no section and expects A:4, so the current section has
        // to be A whatever an earlier row did.
        m_pub->setCurrentSection(m_pub->getSection(QStringLiteral("A")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 640);
        m_nav = new ViewNavigator(m_window.get());
        m_nav->setGeometry(0, 0, 480, 640);
        m_nav->setFirstView([] { return new FirstView; });
        m_window->show();
    }
    void cleanup() {
        // Deleting the window takes the navigator and the panels with it. The raw pointer is
        // cleared afterwards, since it would otherwise point at a deleted object.
        m_window.reset();
        m_nav = nullptr;
    }

    void queryReading_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("param");  // name=value of one parameter, as decoded
        QTest::newRow("goto") << "file:///x/index.html?event=goto&section_page=B%3A2" << true << "goto"
                              << "section_page=B:2";
        // Two rounds of decoding are needed: %2520 becomes %20 in the first, and a space in the
        // second.
        QTest::newRow("event encoded twice") << "index.html?event=show%2520toc" << true << "show toc"
                                             << "";
        QTest::newRow("no query") << "index.html" << false << ""
                                  << "";
        // Only the text between the first and second question marks counts. What is left is a=1, a
        // valid query without an event, so the close_click behind the second mark has no effect.
        QTest::newRow("second question mark ends the query")
            << "index.html?a=1?event=close_click" << true << ""
            << "a=1";
        // A name without an equals sign does not make a pair, so the whole reading is invalid,
        // just as with no query at all.
        QTest::newRow("not name=value pairs") << "index.html?event" << false << ""
                                              << "";
        // The event name is handed on as written, so Close_Click is not the close_click of the
        // protocol.
        QTest::newRow("case counts") << "index.html?event=Close_Click" << true << "Close_Click"
                                     << "";
    }
    void queryReading() {
        QFETCH(QString, location);
        QFETCH(bool, valid);
        QFETCH(QString, event);
        QFETCH(QString, param);
        const HtmlBundle::Request r = HtmlBundle::read(location);
        QCOMPARE(r.valid, valid);
        QCOMPARE(r.event, event);
        // The column is split at its first equals sign: section_page=B:2 gives the name
        // section_page and the value B:2. An empty column means that the row checks no parameter.
        if (!param.isEmpty()) QCOMPARE(r.param(param.section('=', 0, 0)), param.section('=', 1));
    }

    void entryAddressCarriesTheFontSize_data() {
        QTest::addColumn<QString>("stored");  // "-" none
        QTest::addColumn<bool>("customerLook");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none stored") << "-" << true << "file:///i/html/quiz/index.html";
        // The stored text is matched by the word it contains: x-large gives large, and very small
        // gives small. In the customer look the address's own query, x=1, is replaced and not
        // extended.
        QTest::newRow("x-large") << "x-large" << true << "file:///i/html/quiz/index.html?fontsize=large";
        QTest::newRow("medium") << "medium" << true << "file:///i/html/quiz/index.html?fontsize=medium";
        QTest::newRow("small") << "very small" << true << "file:///i/html/quiz/index.html?fontsize=small";
        // A stored value with none of the known words still adds the parameter, but leaves it
        // empty. That differs from nothing being stored, where the address ends without a query.
        QTest::newRow("none of the words") << "huge" << true << "file:///i/html/quiz/index.html?fontsize=";
        QTest::newRow("outside the customer look")
            << "large" << false << "file:///i/html/quiz/index.html?x=1";
    }
    void entryAddressCarriesTheFontSize() {
        QFETCH(QString, stored);
        QFETCH(bool, customerLook);
        QFETCH(QString, expected);
        // The dash stands for no stored value. It works only because init() has already removed
        // the key.
        if (stored != QLatin1String("-"))
            LocalStore::named(AP::RZSTORE)->setValue(QStringLiteral("qvfontsize"), stored);
        QCOMPARE(HtmlBundle::entryUrl(QStringLiteral("file:///i/html/quiz/index.html?x=1"), customerLook),
                 expected);
    }

    // One table for both hosts, so that each request is checked against both. A result is an
    // outcome word followed by its arguments, separated by spaces: "push SSView 2" means that an
    // SSView is pushed with slide number 2.
    void protocol_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("viewResult");       // of the full-screen view
        QTest::addColumn<QString>("containerResult");  // of the desktop panel's content
        QTest::newRow("fontsize_change") << "event=fontsize_change&fontsize=x-large"
                                         << "font x-large"
                                         << "font x-large";
        QTest::newRow("close_click") << "event=close_click"
                                     << "closed"
                                     << "closed";
        QTest::newRow("slideshow_click") << "event=slideshow_click&slide_number=2"
                                         << "push SSView 2"
                                         << "slideshow 2";
        QTest::newRow("track") << "event=track&cp=quiz/start"
                               << "stays"
                               << "stays";
        // The panel answers only font size, close and slideshow requests with an effect. For page
        // jumps, thumbnails, contents and exit it stays as it is, while the full-screen view acts
        // on each of them.
        QTest::newRow("goto 4") << "event=goto&section_page=4"
                                << "goto A:4"
                                << "stays";
        QTest::newRow("goto B:2") << "event=goto&section_page=B%3A2"
                                  << "goto B:2"
                                  << "stays";
        QTest::newRow("show_thumbnails") << "event=show_thumbnails"
                                         << "push ThumbnailView"
                                         << "stays";
        QTest::newRow("show_toc") << "event=show_toc"
                                  << "push TocView"
                                  << "stays";
        QTest::newRow("exit_pub") << "event=exit_pub"
                                  << "exit"
                                  << "stays";
        QTest::newRow("unknown event") << "event=open_the_vault"
                                       << "stays"
                                       << "stays";
        // An empty query makes both tests navigate to other.html. In the customer look that is no
        // request, and the page must not be left either.
        QTest::newRow("plain link") << ""
                                    << "stays"
                                    << "stays";
    }

    void protocolInTheHtmlView() {
        QFETCH(QString, query);
        QFETCH(QString, viewResult);
        SystemUrlRecorder system;
        QList<QUrl> toShell;
        // The handler writes to a local list by reference. The window is also passed as the last
        // argument, and cleanup() deletes it after each row.
        listen(
            m_window.get(), OpenExternalEvent::OPEN_EXTERNAL,
            [&](Event& e) { toShell << static_cast<OpenExternalEvent&>(e).url; }, m_window.get());
        auto* view = new HtmlView;
        m_nav->pushView(view,
                        QVariantMap{{QStringLiteral("markup"), QVariant::fromValue(m_markup)},
                                    {QStringLiteral("pub"), QVariant::fromValue(m_pub)},
                                    {QStringLiteral("slideshowAsset"),
                                     QVariant::fromValue(m_pub->assetMap.value(QStringLiteral("gallery")))}},
                        QString(), ViewTransition::slideUpCover());
        // Ends the slide at once, so that the checks below see the view in its final state and not
        // halfway through the animation.
        m_nav->finishTransition();
        QVERIFY(view->webView());
        // A spy counts only what is emitted after its creation, so it is set up before the event
        // loop runs again and the load can complete.
        QSignalSpy loaded(view->webView(), &WebView::loadCompleted);
        QVERIFY(loaded.wait(20000));
        if (QTest::currentDataTag() == QLatin1String("show_toc")) {
            QTest::qWait(300);
            QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/html-view.png")));
        }
        // Taken after the load, so that it is the real address of the entry page. The rows that
        // stay compare against it to show that the page was not left.
        const QUrl start = view->webView()->url();
        QSignalSpy handled(view, &HtmlView::requestHandled);
        navigate(view->webView(),
                 query.isEmpty() ? QStringLiteral("other.html") : QStringLiteral("index.html?") + query);
        // The signal also comes for locations that lead to nothing. Without waiting for it, a
        // "stays" row could pass simply because the navigation had not been looked at yet.
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0, 5000);
        // Leaves time for a late page load or a push to show itself before the state is compared.
        QTest::qWait(300);
        m_nav->finishTransition();
        const QStringList r = viewResult.split(QLatin1Char(' '));
        if (r[0] == QLatin1String("stays") || r[0] == QLatin1String("font")) {
            QCOMPARE(m_nav->activeView(), view);
            QCOMPARE(view->webView()->url(), start);
            if (r[0] == QLatin1String("font"))
                QCOMPARE(LocalStore::named(AP::RZSTORE)->value(QStringLiteral("qvfontsize")).toString(),
                         r[1]);
        } else if (r[0] == QLatin1String("push")) {
            View* top = m_nav->activeView();
            QVERIFY(top != view);
            QCOMPARE(QString::fromLatin1(top->metaObject()->className()), r[1]);
            // While another view is on top, the HTML view must either show its picture or have
            // given up its web view.
            QVERIFY(view->bmi->isShowing() || !view->webView());
            if (r.size() > 2)
                QCOMPARE(top->data().toMap().value(QStringLiteral("slideNumber")).toInt(), r[2].toInt());
            // The thumbnails and contents views get the publication itself as their data. SSView
            // gets a map, from which the slide number is read above, so it is left out here.
            if (r[1] != QLatin1String("SSView")) QCOMPARE(top->data().value<PublicationPtr>(), m_pub);
        } else {
            // Closing, leaving the issue and going to a page all pop the view. They differ only in
            // the returned object: none, the text "exit", or a GotoPageEvent whose address is
            // compared, such as B:2.
            QVERIFY(m_nav->activeView() != view);
            const QVariant returned = m_nav->poppedViewReturnedObject()->object;
            if (r[0] == QLatin1String("closed"))
                QVERIFY(!returned.isValid());
            else if (r[0] == QLatin1String("exit"))
                QCOMPARE(returned.toString(), QStringLiteral("exit"));
            else
                QCOMPARE(returned.value<std::shared_ptr<GotoPageEvent>>()->pageAddress(), r[1]);
        }
        QVERIFY(toShell.isEmpty());  // file locations are not for the system
        QVERIFY(system.urls.isEmpty());
    }
    void protocolInTheHtmlView_data() { protocol_data(); }

    void webAddressesAreNoRequests_data() {
        QTest::addColumn<bool>("tapped");  // else the page's script navigates
        QTest::newRow("tapped") << true;
        QTest::newRow("by a script") << false;
    }
    void webAddressesAreNoRequests() {
        QFETCH(bool, tapped);
        QList<QUrl> toShell;
        listen(
            m_window.get(), OpenExternalEvent::OPEN_EXTERNAL,
            [&](Event& e) { toShell << static_cast<OpenExternalEvent&>(e).url; }, m_window.get());
        auto* view = new HtmlView;
        m_nav->pushView(view,
                        QVariantMap{{QStringLiteral("markup"), QVariant::fromValue(m_markup)},
                                    {QStringLiteral("pub"), QVariant::fromValue(m_pub)}},
                        QString(), ViewTransition::slideUpCover());
        m_nav->finishTransition();
        QSignalSpy loaded(view->webView(), &WebView::loadCompleted);
        QVERIFY(loaded.wait(20000));
        QSignalSpy handled(view, &HtmlView::requestHandled);
        // The address carries a close_click query on purpose: the same query on the bundle's page
        // closes the view, but on a web address it must not be read as a request.
        const QString address = QStringLiteral("http://www.example.com/quiz?event=close_click");
        if (tapped)
            QVERIFY(tapNewLink(view->webView(), address));
        else
            navigate(view->webView(), address);
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0, 5000);
        QTest::qWait(300);
        QCOMPARE(m_nav->activeView(), view);  // not a close request
        QVERIFY(!view->bmi->isShowing());     // and no picture left stuck over the page
        QVERIFY(view->webView()->isAttached());
        // Only a tap by the user passes the address on, and exactly once. The same address set by
        // a script is dropped.
        QCOMPARE(toShell.size(), tapped ? 1 : 0);
        if (tapped) QCOMPARE(toShell.at(0).host(), QStringLiteral("www.example.com"));
    }

    void protocolInThePanel() {
        QFETCH(QString, query);
        QFETCH(QString, containerResult);
        SystemUrlRecorder system;
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(20, 20, 440, 600);
        panel->show();
        QSignalSpy closed(panel, &HtmlPanelContent::closeMe);
        QSignalSpy finished(panel, &HtmlPanelContent::loadFinished);
        int slideshow = 0;
        listen(
            m_window.get(), SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN,
            [&](Event& e) { slideshow = static_cast<SlideshowFullscreenEvent&>(e).slide; }, m_window.get());
        QVERIFY(panel->load(m_markup, m_pub->pubFolder, m_pub->assetMap.value(QStringLiteral("gallery"))));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The viewport is in the panel's own coordinates: the panel sits at 20,20 in the window,
        // yet its web view starts at 0,0 and fills the whole 440 by 600.
        QCOMPARE(panel->swv->viewport(), QRect(0, 0, 440, 600));
        if (QTest::currentDataTag() == QLatin1String("close_click")) {
            QTest::qWait(300);
            QVERIFY(m_window->grab().save(screensDir() + QStringLiteral("/html-panel.png")));
        }
        const QUrl start = panel->swv->url();
        QSignalSpy handled(panel, &WebViewContainer::requestHandled);
        navigate(panel->swv,
                 query.isEmpty() ? QStringLiteral("other.html") : QStringLiteral("index.html?") + query);
        QTRY_VERIFY_WITH_TIMEOUT(handled.count() > 0, 5000);
        QTest::qWait(300);
        const QStringList r = containerResult.split(QLatin1Char(' '));
        if (r[0] == QLatin1String("closed")) {
            QCOMPARE(closed.count(), 1);
            // Closing also takes the web view away, which is why its address is read only in the
            // other branch.
            QVERIFY(!panel->swv);
        } else {
            QCOMPARE(closed.count(), 0);
            QVERIFY(panel->swv);
            QCOMPARE(panel->swv->url(), start);
            if (r[0] == QLatin1String("slideshow"))
                QCOMPARE(slideshow, r[1].toInt());
            else
                QCOMPARE(slideshow, 0);
            if (r[0] == QLatin1String("font"))
                QCOMPARE(LocalStore::named(AP::RZSTORE)->value(QStringLiteral("qvfontsize")).toString(),
                         r[1]);
        }
        QVERIFY(system.urls.isEmpty());
    }
    void protocolInThePanel_data() { protocol_data(); }

    // The keys are sent to a line edit beside the panel, not to the panel, so it has to catch them
    // before they reach their target. Once it has closed, the final "b" shows both that keys
    // arrive again and that the earlier A was dropped and not held back.
    void panelSwallowsKeysAndEscapeCloses() {
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(0, 0, 480, 640);
        panel->show();
        QSignalSpy closed(panel, &HtmlPanelContent::closeMe);
        QVERIFY(panel->load(m_markup, m_pub->pubFolder));
        QLineEdit* other = new QLineEdit(m_window.get());
        other->show();
        other->setFocus();
        QTest::keyClick(other, Qt::Key_A);
        QCOMPARE(other->text(), QString());
        QTest::keyClick(other, Qt::Key_Escape);
        QTRY_COMPARE(closed.count(), 1);
        QTest::keyClick(other, Qt::Key_B);
        QCOMPARE(other->text(), QStringLiteral("b"));
    }

    // Over the pages the panel shows only the issue's pages: a web page is
    // not loaded in place, and goes to the system only after a tap.
    void panelKeepsToTheIssuesPages_data() {
        QTest::addColumn<bool>("customerLook");
        QTest::addColumn<bool>("tapped");
        QTest::addColumn<int>("toSystem");
        QTest::newRow("tapped") << false << true << 1;
        QTest::newRow("by a script") << false << false << 0;
        QTest::newRow("customer look, tapped") << true << true << 0;
    }
    void panelKeepsToTheIssuesPages() {
        QFETCH(bool, customerLook);
        QFETCH(bool, tapped);
        QFETCH(int, toSystem);
        // Overrides the customer look that init() has switched on, and must come before the panel
        // is made and loaded.
        AP::i()->qvStyle = customerLook;
        QList<QUrl> toShell;
        listen(
            m_window.get(), OpenExternalEvent::OPEN_EXTERNAL,
            [&](Event& e) { toShell << static_cast<OpenExternalEvent&>(e).url; }, m_window.get());
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(0, 0, 480, 640);
        panel->show();
        QSignalSpy finished(panel, &HtmlPanelContent::loadFinished);
        QVERIFY(panel->load(m_markup, m_pub->pubFolder));
        QVERIFY(finished.wait(20000));
        const QUrl start = panel->swv->url();
        // A loopback address, so a navigation that did get through would contact no outside host.
        const QString remote = QStringLiteral("http://127.0.0.1:9/elsewhere.html");
        QSignalSpy changing(panel->swv.data(), &WebView::locationChanging);
        if (tapped)
            QVERIFY(tapNewLink(panel->swv, remote));
        else
            evalInPage(panel->swv, QStringLiteral("setInterval(() => { location.href = '%1'; }, 100); 'ok'").arg(remote));
        // The signal counts attempts, including refused ones. Five attempts from the 100 ms timer
        // show that the refusal holds when the script keeps trying.
        QTRY_VERIFY_WITH_TIMEOUT(changing.count() >= (tapped ? 1 : 5), 5000);
        QTest::qWait(300);
        QCOMPARE(panel->swv->url(), start);
        QCOMPARE(toShell.size(), toSystem);
    }

    void outsideTheCustomerLookLinksAreFollowed() {
        AP::i()->qvStyle = false;
        auto* panel = new WebViewContainer(m_window.get());
        panel->setGeometry(0, 0, 480, 640);
        panel->show();
        QSignalSpy closed(panel, &HtmlPanelContent::closeMe);
        QSignalSpy finished(panel, &HtmlPanelContent::loadFinished);
        QVERIFY(panel->load(m_markup, m_pub->pubFolder));
        QVERIFY(finished.wait(20000));
        // In the customer look this query would close the panel. Here it is an ordinary link: the
        // page changes and closeMe is not emitted. The fileName() comparison leaves the query out.
        navigate(panel->swv, QStringLiteral("other.html?event=close_click"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->swv->url().fileName(), QStringLiteral("other.html"), 5000);
        QCOMPARE(closed.count(), 0);
    }
};

// Supplies main(). The moc output is included below it because the Q_OBJECT class is declared in a
// .cpp file and not in a header.
QTEST_MAIN(TestHtmlBundle)
#include "tst_htmlbundle.moc"
