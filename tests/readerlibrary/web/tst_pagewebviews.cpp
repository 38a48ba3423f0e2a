// Web views laid over pages for overlay HTML bundles and streaming players:
// placed after the delay over exactly the markup's rectangle, zoom locked,
// frozen to their picture while the page moves or scales and live again
// after, gone with the page's markups; streaming names outside
// [A-Za-z0-9_-] are refused and views with nothing to show are removed.
#include <QGraphicsView>
#include "MarkupTestKit.h"
#include "WebTestSupport.h"
#include "platform/core/EventDispatcher.h"
#include "platform/web/OpenExternalEvent.h"
#include "readerlibrary/pubViewing/markup/html/EmbeddedWebView.h"

using namespace markuptest;

namespace {
// The HTML bundle tests save their pictures in the same folder, so file names have to differ
// between the two.
QString webScreens() {
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/web");
    QDir().mkpath(dir);
    return dir;
}

// Both rectangles are in page coordinates and must go through kit.viewportPoint() before they are
// compared with widgets. They do not overlap: the overlay ends at y 600 and the stream starts at
// 700.
const QRect OVERLAY_RECT(100, 200, 500, 400);
const QRect STREAM_RECT(150, 700, 600, 340);

// Two values are checked by tests: the background #1e8449 is the colour looked for in the frozen
// picture, and the title Poll shows that the page has not been replaced.
const char* OVERLAY_PAGE =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Poll</title><style>"
    "html,body{margin:0;height:100%;background:#1e8449;color:white;font-family:sans-serif}"
    "h2{margin:0;padding:10px 12px;font-size:18px;background:#145a32}p{margin:10px 12px;font-size:14px}"
    "button{margin:4px 12px;padding:6px 14px;font-size:14px;border:0;border-radius:4px}</style></head><body>"
    "<h2>Poll of the day</h2><p>Should the harbour bridge light up at night?</p>"
    "<button>Yes</button><button>No</button></body></html>";
}  // namespace

class TestPageWebViews : public QObject {
    Q_OBJECT
    Kit kit;

    // Looks only at the direct children of the markup layer. toGraphicsObject() gives null for
    // plain items and the cast passes null on, so these are skipped. Without a layer the list is
    // empty, which lets callers poll while a page is still being built.
    QList<EmbeddedWebView*> webComponents() const {
        QList<EmbeddedWebView*> out;
        if (!kit.layer()) return out;
        for (QGraphicsItem* i : kit.layer()->item()->childItems())
            if (auto* c =
                    dynamic_cast<EmbeddedWebView*>(static_cast<QGraphicsObject*>(i->toGraphicsObject())))
                out << c;
        return out;
    }
    // Returns null until the markup exists, so it can serve as the condition of a retrying check.
    // The pointer is good only while the page's markups live; after a page turn it must be looked
    // up again.
    EmbeddedWebView* component(const QString& assetId) const {
        for (EmbeddedWebView* c : webComponents())
            if (c->markupModel() && c->markupModel()->assetRef == assetId) return c;
        return nullptr;
    }

    // Writes an issue of one section with three pages. Both markups are under page 1, so turning
    // to page 2 leads to a page without web views. With bundlePage false the poll asset is still
    // listed, but its index.html is missing.
    ViewerFixture fixtureWith(const QString& streamType, const QString& streamId, bool bundlePage = true) {
        ViewerFixture fx = kit.fixture();
        fx.sections = {{QStringLiteral("News"), 3}};
        fx.assets = QStringLiteral("<AssetGroup>") +
                    assetXml("poll", "HTML-BUNDLE", "html/poll", "<displayas>OVERLAY</displayas>") +
                    assetXml("stream", "STREAMING", "",
                             QStringLiteral("<streamingMediaType>%1</streamingMediaType>"
                                            "<streamingMediaID>%2</streamingMediaID>")
                                 .arg(streamType.toHtmlEscaped(), streamId.toHtmlEscaped())) +
                    QStringLiteral("</AssetGroup>");
        // The stream names are escaped above so that quotes and angle brackets survive the XML and
        // reach the code under test unchanged. The overlay display is given on both the asset and
        // the markup.
        fx.sections[0].markups[1] = markupXml("poll", OVERLAY_RECT, "<displayas>OVERLAY</displayas>") +
                                    markupXml("stream", STREAM_RECT);
        fx.write();
        if (bundlePage) writeText(fx.folder + QStringLiteral("/html/poll/index.html"), OVERLAY_PAGE);
        return fx;
    }

private slots:
    // The kit is initialised first and the settings are applied on top of it. With
    // READER_SOURCE_DIR unset the assets path would start at the root, /src/app/assets, so the
    // variable has to be set for the run.
    void init() {
        kit.init();
        AP::i()->qvStyle = false;
        AP::i()->assetsDir = qEnvironmentVariable("READER_SOURCE_DIR") + QStringLiteral("/src/app/assets");
        AP::i()->setInMarkupMode(false);
    }
    void cleanup() { kit.cleanup(); }

    void overlayCoversItsRectangleAndFreezes() {
        QVERIFY(kit.open(fixtureWith(QStringLiteral("demo"), QStringLiteral("harbour_cam-1"))));
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("poll")), 10000);
        EmbeddedWebView* poll = component(QStringLiteral("poll"));
        QVERIFY(!poll->webView());  // placed only after the delay
        QTRY_VERIFY_WITH_TIMEOUT(poll->webView(), 3000);
        QVERIFY(AP::i()->webViews.contains(poll->webView()));
        // The web view exists by now but its load ends later, in the event loop, so a spy made
        // here still catches the signal.
        QSignalSpy loaded(poll, &EmbeddedWebView::loaded);
        QVERIFY(loaded.wait(20000));
        WebView* view = poll->webView();
        QVERIFY(view->isAttached());
        // Exactly the markup's rectangle as the page shows it.
        const QPoint tl = kit.viewportPoint(OVERLAY_RECT.topLeft());
        // QRect's bottomRight() is the last pixel inside, here 599,599. Adding one gives the true
        // edge, 600,600, which is mapped, and one is taken off again for the QRect constructor. At
        // half scale with no offset, 50,100 and 300,300 give a view of 250 by 200.
        const QPoint br = kit.viewportPoint(OVERLAY_RECT.bottomRight() + QPointF(1, 1));
        QCOMPARE(view->geometry(), QRect(tl, br - QPoint(1, 1)));
        QCOMPARE(view->parentWidget(), kit.strip->viewport());
        QTest::qWait(400);
        QVERIFY(kit.strip->grab().save(webScreens() + QStringLiteral("/page-webview-live.png")));

        // Frozen while the page moves: the picture stands in, the view is off the screen.
        kit.current()->freezeWebViews();
        QVERIFY(poll->isFrozen());
        QVERIFY(!view->isAttached());
        // The web view is detached by now, so what the grab shows at its place is the picture.
        const QImage frozen = kit.strip->grab().toImage();
        QVERIFY(frozen.save(webScreens() + QStringLiteral("/page-webview-frozen.png")));
        const QPoint inside = kit.viewportPoint(OVERLAY_RECT.center());
        // Accepts the exact page colour or a green within 19 steps of 132, so that a slight shift
        // of shade does not fail the test.
        QVERIFY2(frozen.pixelColor(inside) == QColor(0x1e, 0x84, 0x49) ||
                     qAbs(frozen.pixelColor(inside).green() - 0x84) < 20,
                 qPrintable(frozen.pixelColor(inside).name()));
        // Freezing is not counted: after two freezes a single unfreeze has to bring the view back,
        // at the same rectangle as before.
        kit.current()->freezeWebViews();  // twice: still one picture
        kit.current()->unfreezeWebViews();
        QVERIFY(!poll->isFrozen());
        QVERIFY(view->isAttached());
        QCOMPARE(view->geometry(), QRect(tl, br - QPoint(1, 1)));

        // Gone with the page's markups.
        QPointer<WebView> guard = view;
        // Page 2 has no markups, so the overlay must go. The QPointer turns null when the web view
        // is deleted, which makes the deletion itself visible; the plain pointers must not be used
        // from here on.
        kit.strip->changeSection(kit.pub->sections.first(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
        QVERIFY(!AP::i()->webViews.contains(guard.data()));
    }

    // A web page never loads in place over the page: a script's navigation
    // to one is refused, a tapped link goes to the system once.
    void overlayKeepsToTheIssuesPages_data() {
        QTest::addColumn<bool>("tapped");
        QTest::newRow("tapped link") << true;
        QTest::newRow("script on a timer") << false;
    }
    void overlayKeepsToTheIssuesPages() {
        QFETCH(bool, tapped);
        SystemUrlRecorder system;
        QVERIFY(kit.open(fixtureWith(QStringLiteral("demo"), QStringLiteral("harbour_cam-1"))));
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("poll")) && component(QStringLiteral("poll"))->webView(),
                                 10000);
        EmbeddedWebView* poll = component(QStringLiteral("poll"));
        QSignalSpy loaded(poll, &EmbeddedWebView::loaded);
        QVERIFY(loaded.wait(20000));
        WebView* view = poll->webView();
        QList<QUrl> toShell;
        // The window is reached through the web view, so this can be set up only after the view
        // has been placed.
        listen(
            view->window(), OpenExternalEvent::OPEN_EXTERNAL,
            [&](Event& e) { toShell << static_cast<OpenExternalEvent&>(e).url; }, view->window());
        const QUrl start = view->url();
        const QString remote = QStringLiteral("http://127.0.0.1:9/elsewhere.html");
        QSignalSpy changing(view, &WebView::locationChanging);
        if (tapped) {
            QVERIFY(tapNewLink(view, remote));
            QTRY_COMPARE_WITH_TIMEOUT(toShell.size(), 1, 5000);
            QCOMPARE(toShell.at(0), QUrl(remote));
        } else {
            // The timer tries again every 100 ms. Waiting for five attempts shows that repeated
            // navigation is refused too, and that none of it is passed on to the system.
            evalInPage(view, QStringLiteral("setInterval(() => { location.href = '%1'; }, 100); 'ok'").arg(remote));
            QTRY_VERIFY_WITH_TIMEOUT(changing.count() >= 5, 5000);
            QVERIFY(toShell.isEmpty());
        }
        QTest::qWait(300);
        QCOMPARE(view->url(), start);
        // The address alone could stay the same while other content is shown; the title proves
        // that the poll page is still there.
        QCOMPARE(view->title(), QStringLiteral("Poll"));
        QVERIFY(system.urls.isEmpty());
    }

    void zoomLockedAndBackLiveAtTheZoomedPlace() {
        QVERIFY(kit.open(fixtureWith(QStringLiteral("demo"), QStringLiteral("cam"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            component(QStringLiteral("poll")) && component(QStringLiteral("poll"))->webView(), 10000);
        QVERIFY(kit.strip->zoomLocked());
        EmbeddedWebView* poll = component(QStringLiteral("poll"));
        QSignalSpy loaded(poll, &EmbeddedWebView::loaded);
        QVERIFY(loaded.wait(20000));
        const QRect before = poll->webView()->geometry();
        kit.strip->zoomTo(2.0);
        // Zooming freezes the web views, so the test waits for the overlay to be live again before
        // it measures.
        QTRY_VERIFY_WITH_TIMEOUT(!poll->isFrozen() && poll->webView()->isAttached(), 5000);
        QTest::qWait(300);
        // The points are mapped again because the zoom has changed where the page's coordinates
        // fall in the viewport. The rectangle from before the zoom no longer applies.
        const QPoint tl = kit.viewportPoint(OVERLAY_RECT.topLeft());
        const QPoint br = kit.viewportPoint(OVERLAY_RECT.bottomRight() + QPointF(1, 1));
        QTRY_COMPARE_WITH_TIMEOUT(poll->webView()->geometry(), QRect(tl, br - QPoint(1, 1)), 3000);
        // Only a clear growth is asked for here, as the exact place is compared above: a view 250
        // wide before the zoom must now be wider than 375.
        QVERIFY(poll->webView()->width() > before.width() * 3 / 2);
    }

    // The page is turned as soon as the component exists, before its delay has run out. Waiting
    // 400 ms beyond the delay shows that a placement still pending does not put a web view over
    // the next page.
    void turningWithinTheDelayLeavesNoWebView() {
        QVERIFY(kit.open(fixtureWith(QStringLiteral("demo"), QStringLiteral("cam"))));
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("poll")), 10000);
        kit.strip->changeSection(kit.pub->sections.first(), 2);
        QTest::qWait(EmbeddedWebView::PLACEMENT_DELAY_MS + 400);
        QVERIFY(kit.strip->viewport()->findChildren<WebView*>().isEmpty());
    }

    void streamingPlayerFromTheTemplate() {
        // The type is written Demo here and demo in the other tests, and both find the same
        // template.
        QVERIFY(kit.open(fixtureWith(QStringLiteral("Demo"), QStringLiteral("harbour_cam-1"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            component(QStringLiteral("stream")) && component(QStringLiteral("stream"))->webView(), 10000);
        EmbeddedWebView* stream = component(QStringLiteral("stream"));
        QSignalSpy loaded(stream, &EmbeddedWebView::loaded);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(stream->webView()->title(), QStringLiteral("harbour_cam-1"));
        // The template puts its values into data attributes, which are read back here. 600x340 is
        // the size of the markup in page units, not its size on the screen.
        QCOMPARE(
            evalInPage(stream->webView(),
                       QStringLiteral("document.body.dataset.width + 'x' + "
                                      "document.body.dataset.height + ' ' + document.body.dataset.autoplay")),
            QStringLiteral("600x340 false"));
    }

    // The id, the width and the autoplay flag each appear twice, so replacing only the first
    // occurrence would fail.
    void fillsEveryPlaceholder() {
        QCOMPARE(EmbeddedWebView::fillTemplate(
                     QStringLiteral("++ID++/++ID++ ++width++x++height++ ++width++ ++autoplay++ ++autoplay++"),
                     QStringLiteral("v1"), 600, 340, true),
                 QStringLiteral("v1/v1 600x340 600 true true"));
    }

    // Each row breaks the rule in one field and keeps the other valid, so the check of the type
    // and the check of the id are tested separately. Empty names count as refused too.
    void unsafeStreamingNamesAreRefused_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::newRow("path in the type") << "../../../../etc/passwd"
                                          << "x";
        QTest::newRow("slash in the type") << "demo/x"
                                           << "x";
        QTest::newRow("script in the id") << "demo"
                                          << "x\"><script>alert(1)</script>";
        QTest::newRow("quote in the id") << "demo"
                                         << "a'b";
        QTest::newRow("empty id") << "demo"
                                  << "";
        QTest::newRow("empty type") << ""
                                    << "abc";
        QTest::newRow("space") << "demo"
                               << "a b";
    }
    void unsafeStreamingNamesAreRefused() {
        QFETCH(QString, type);
        QFETCH(QString, id);
        QVERIFY(kit.open(fixtureWith(type, id)));
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("stream")), 10000);
        EmbeddedWebView* stream = component(QStringLiteral("stream"));
        // The refusal is known as soon as the component exists, without waiting for the placement
        // delay. The wait that follows shows that no web view is placed later either.
        QVERIFY(stream->isRefused());
        QTest::qWait(EmbeddedWebView::PLACEMENT_DELAY_MS + 300);
        QVERIFY(!stream->webView());
        // The overlay of the same page is not affected.
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("poll"))->webView(), 3000);
    }

    void viewsWithNothingToShowAreRemoved_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("bundlePage");
        QTest::newRow("no template for the type") << "nosuchplayer" << true;
        QTest::newRow("bundle without a page") << "demo" << false;
    }
    void viewsWithNothingToShowAreRemoved() {
        QFETCH(QString, type);
        QFETCH(bool, bundlePage);
        QVERIFY(kit.open(fixtureWith(type, QStringLiteral("cam"), bundlePage)));
        QTRY_VERIFY_WITH_TIMEOUT(component(QStringLiteral("stream")) && component(QStringLiteral("poll")),
                                 10000);
        QTest::qWait(EmbeddedWebView::PLACEMENT_DELAY_MS + 800);
        // Each row leaves exactly one of the two markups with nothing to show: without a template
        // it is the stream, without an index page the poll. The other must still get its web view.
        const QString empty = bundlePage ? QStringLiteral("stream") : QStringLiteral("poll");
        const QString full = bundlePage ? QStringLiteral("poll") : QStringLiteral("stream");
        // The component itself stays on the page; only its web view is gone. The count below also
        // rules out a leftover view in the viewport that no component refers to.
        QVERIFY(!component(empty)->webView());
        QVERIFY(component(full)->webView());
        QCOMPARE(kit.strip->viewport()->findChildren<WebView*>().size(), 1);
        // A streaming markup without a template keeps its black backdrop.
        if (type == QLatin1String("nosuchplayer")) {
            const QImage shot = kit.strip->grab().toImage();
            QCOMPARE(shot.pixelColor(kit.viewportPoint(STREAM_RECT.center())), QColor(Qt::black));
        }
    }
};

QTEST_MAIN(TestPageWebViews)
#include "tst_pagewebviews.moc"
