// The embedded web view keeps pages to their local folder and never hands an
// address to the system itself: reads of files outside the folder (fetch,
// XHR, frames, pictures, style sheets, a link pointing out) get nothing, and
// navigations to other files or schemes are refused, and reported only when
// they follow a real tap, once per tap, however often a script tries.
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include "WebTestSupport.h"
#include "platform/web/WebView.h"

// The tests share one temporary folder: the view is confined to its issue subfolder, and the
// secret files beside that are what a page must not reach. A test takes a fresh view from
// loadedView, runs scripts or taps inside the page, and then compares the view's address, title or
// text with the counts of its requestBlocked, outsideLink and locationChanging signals.
class TestWebView : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // A subfolder rather than the temporary folder itself, so that files can lie outside the root
    // and still be removed with it.
    QString root() const { return m_tmp.filePath(QStringLiteral("issue")); }

    // A view showing the bundle page inside the root, loaded.
    std::unique_ptr<WebView> loadedView() {
        auto view = std::make_unique<WebView>();
        view->resize(320, 240);
        view->setLocalRoot(root());
        view->show();
        // The spy is connected before load is called, so a quick completion cannot be missed.
        QSignalSpy done(view.get(), &WebView::loadCompleted);
        view->load(QUrl::fromLocalFile(root() + QStringLiteral("/html/b/index.html")));
        // A null result stands for a page that did not load within 20 seconds. The callers check
        // it with QVERIFY, which cannot be used here because it returns without a value.
        if (!done.wait(20000)) return nullptr;
        return view;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // The background #2a6 is short for #22aa66; snapshotIsTheViewsPicture looks for exactly
        // that colour.
        writeText(root() + QStringLiteral("/html/b/index.html"),
                  "<!DOCTYPE html><html><head><title>b</title></head><body style='background:#2a6'>"
                  "<h1>Bundle</h1></body></html>");
        writeText(root() + QStringLiteral("/html/b/inside.txt"), "inside-text");
        // The two style sheets give h1 different colours, so the computed colour tells which sheet
        // was applied.
        writeText(root() + QStringLiteral("/html/b/inside.css"), "h1 { color: rgb(1, 2, 3); }");
        writeText(m_tmp.filePath(QStringLiteral("secret.txt")), "secret-text");
        writeText(m_tmp.filePath(QStringLiteral("secret.css")), "h1 { color: rgb(9, 8, 7); }");
        writeText(m_tmp.filePath(QStringLiteral("secret.html")), "<html><body>secret-text</body></html>");
        // The width of 8 is the evidence of a loaded picture: the image script reports it as "w8".
        // The same picture is saved outside and inside the folder.
        QImage png(8, 6, QImage::Format_RGB32);
        png.fill(Qt::red);
        QVERIFY(png.save(m_tmp.filePath(QStringLiteral("secret.png"))));
        QVERIFY(png.save(root() + QStringLiteral("/html/b/inside.png")));
        // The link lies inside the folder but leads to secret.txt outside it, so a check of the
        // path text alone would let the read through.
        QVERIFY(QFile::link(m_tmp.filePath(QStringLiteral("secret.txt")),
                            root() + QStringLiteral("/html/b/pointer.txt")));
    }

    void readsStayInsideTheFolder_data() {
        QTest::addColumn<QString>("script");  // sets window.R from the URL in U
        QTest::addColumn<QString>("file");    // relative to the temporary folder
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("readResult");  // R when the read succeeds
        // The scripts share one contract: R gets the content, or something derived from it, when
        // the read succeeds, and 'error' when it fails. R must be set either way, because the test
        // waits for it.
        const QString fetch =
            QStringLiteral("fetch(U).then(r => r.text()).then(t => { R = t; }, e => { R = 'error'; });");
        const QString xhr = QStringLiteral(
            "var x = new XMLHttpRequest(); x.onload = () => { R = x.responseText; };"
            "x.onerror = () => { R = 'error'; }; try { x.open('GET', U); x.send(); } catch (e) { R = "
            "'error'; }");
        const QString img = QStringLiteral(
            "var i = new Image(); i.onload = () => { R = 'w' + i.width; }; i.onerror = () => { R = 'error'; "
            "};"
            "i.src = U;");
        // A style sheet's text is not read directly, so the proof of success is its effect on the
        // heading, taken once the sheet has loaded.
        const QString link = QStringLiteral(
            "var l = document.createElement('link'); l.rel = 'stylesheet';"
            "l.onload = () => { R = getComputedStyle(document.querySelector('h1')).color; };"
            "l.onerror = () => { R = 'error'; }; l.href = U; document.head.appendChild(l);");
        // A refused frame may load an empty document, throw on access or not report at all. The
        // timer sets R to 'nothing' after two seconds in that last case, so the wait still ends.
        const QString frame = QStringLiteral(
            "var f = document.createElement('iframe'); f.onload = () => { try { R = "
            "f.contentDocument.body.innerText; }"
            "catch (e) { R = 'error'; } }; f.src = U; document.body.appendChild(f);"
            "setTimeout(() => { if (R === undefined) R = 'nothing'; }, 2000);");
        QTest::newRow("fetch outside") << fetch << "secret.txt" << false << "secret-text";
        QTest::newRow("fetch inside") << fetch << "issue/html/b/inside.txt" << true << "inside-text";
        QTest::newRow("xhr outside") << xhr << "secret.txt" << false << "secret-text";
        QTest::newRow("xhr inside") << xhr << "issue/html/b/inside.txt" << true << "inside-text";
        QTest::newRow("img outside") << img << "secret.png" << false << "w8";
        QTest::newRow("img inside") << img << "issue/html/b/inside.png" << true << "w8";
        QTest::newRow("link outside") << link << "secret.css" << false << "rgb(9, 8, 7)";
        QTest::newRow("link inside") << link << "issue/html/b/inside.css" << true << "rgb(1, 2, 3)";
        QTest::newRow("iframe outside") << frame << "secret.html" << false << "secret-text";
        QTest::newRow("symbolic link pointing out")
            << fetch << "issue/html/b/pointer.txt" << false << "secret-text";
        // The path starts inside the folder, but the three steps up lead from b to html, to issue
        // and to the temporary folder, so it ends at secret.txt.
        QTest::newRow("dot-dot out of the folder")
            << fetch << "issue/html/b/../../../secret.txt" << false << "secret-text";
    }
    void readsStayInsideTheFolder() {
        QFETCH(QString, script);
        QFETCH(QString, file);
        QFETCH(bool, inside);
        QFETCH(QString, readResult);
        auto view = loadedView();
        QVERIFY(view);
        // Created after the bundle page has loaded, so it counts the requests made by the script
        // under test and not those of the page itself.
        QSignalSpy blocked(view.get(), &WebView::requestBlocked);
        const QString url = QUrl::fromLocalFile(m_tmp.filePath(file)).toString();
        // The script only starts the read here; its answer comes later and is polled for below.
        // Both placeholders are filled by one arg call, so a percent sequence in the URL is not
        // mistaken for a placeholder.
        evalInPage(view.get(),
                   QStringLiteral("window.R = undefined; var U = '%1'; %2 'started'").arg(url, script));
        QVERIFY2(waitInPage(view.get(), QStringLiteral("window.R !== undefined")),
                 "the page never heard back");
        const QString r = evalInPage(view.get(), QStringLiteral("String(window.R)"));
        if (inside) {
            QCOMPARE(r, readResult);
            QCOMPARE(blocked.count(), 0);
        } else {
            // Two checks are needed: "w8" and the colours do not contain the word secret, while a
            // partly delivered text would differ from readResult and still give something away.
            QVERIFY2(r != readResult, qPrintable(r));
            QVERIFY(!r.contains(QLatin1String("secret")));
            // At least one, not exactly one, because a single read may lead to more than one
            // refused request.
            QVERIFY(blocked.count() >= 1);
        }
    }

    void navigationsAwayAreRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("localPagesOnly");
        QTest::addColumn<QString>("reportedScheme");  // outsideLink() gets it after a tap; "" never
        // True demands a requestBlocked signal; false means that the count is not looked at, not
        // that it must be zero.
        QTest::addColumn<bool>("blocked");
        QTest::newRow("file outside")
            << QUrl::fromLocalFile(m_tmp.filePath(QStringLiteral("secret.html"))).toString() << false << ""
            << true;
        // A javascript or data address is refused without a report: outsideLink must stay silent
        // although a real tap came before.
        QTest::newRow("javascript") << "javascript:void(document.title=\"ran\")" << false << "" << false;
        QTest::newRow("data") << "data:text/html,<p>secret</p>" << false << "" << false;
        QTest::newRow("unknown scheme") << "foo:bar" << false << "foo" << false;
        QTest::newRow("mailto") << "mailto:letters@kelbrin.example" << false << "mailto" << false;
        QTest::newRow("tel") << "tel:+4912345" << false << "tel" << false;
        // This row switches setKeepsToLocalPages on, under which an http page is reported through
        // outsideLink instead of replacing the local page.
        QTest::newRow("web page in a view kept to local pages")
            << "http://127.0.0.1:9/remote.html" << true << "http" << false;
    }
    void navigationsAwayAreRefused() {
        QFETCH(QString, target);
        QFETCH(bool, localPagesOnly);
        QFETCH(QString, reportedScheme);
        QFETCH(bool, blocked);
        SystemUrlRecorder system;
        auto view = loadedView();
        QVERIFY(view);
        view->setKeepsToLocalPages(localPagesOnly);
        const QUrl start = view->url();
        QSignalSpy outside(view.get(), &WebView::outsideLink);
        QSignalSpy refused(view.get(), &WebView::requestBlocked);
        // A link followed by the reader's tap.
        QVERIFY(tapNewLink(view.get(), target));
        // A refusal has no finishing signal of its own, so the view gets a fixed time in which a
        // wrongly allowed navigation would show.
        QTest::qWait(800);
        QCOMPARE(view->url(), start);
        // The address alone could stay the same while foreign content appears, so the page's text
        // is searched for the word in the outside page and in the data address.
        QCOMPARE(evalInPage(view.get(),
                            QStringLiteral("document.body.innerText.indexOf('secret') < 0 ? 'ok' : 'no'")),
                 QStringLiteral("ok"));
        if (!reportedScheme.isEmpty()) {
            // Exactly one report for one tap; the scheme shows that it was the tapped address.
            QTRY_COMPARE(outside.count(), 1);
            QCOMPARE(outside.at(0).at(0).toUrl().scheme(), reportedScheme);
        } else {
            QCOMPARE(outside.count(), 0);
        }
        if (blocked) QVERIFY(refused.count() >= 1);
        // The view reports the address and leaves the decision to its holder, so nothing may have
        // reached the system even for mailto and tel.
        QVERIFY2(system.urls.isEmpty(), qPrintable(system.urls.value(0).toString()));
    }

    // A page's script navigates again and again on a timer: without a tap
    // nothing leaves the view; after one tap, one navigation at most.
    void scriptsLeaveOnlyOncePerTap_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("localPagesOnly");
        // The long query matters: the full address is compared at the end, so the hidden copy must
        // reach the holder unaltered instead of being dropped silently.
        QTest::newRow("mail with a hidden copy")
            << "mailto:someone@kelbrin.example?bcc=collector@example.net&subject=hi" << false;
        QTest::newRow("telephone") << "tel:+4912345" << false;
        QTest::newRow("web page over the page") << "http://127.0.0.1:9/remote.html" << true;
    }
    void scriptsLeaveOnlyOncePerTap() {
        QFETCH(QString, target);
        QFETCH(bool, localPagesOnly);
        SystemUrlRecorder system;
        auto view = loadedView();
        QVERIFY(view);
        view->setKeepsToLocalPages(localPagesOnly);
        const QUrl start = view->url();
        QSignalSpy outside(view.get(), &WebView::outsideLink);
        QSignalSpy changing(view.get(), &WebView::locationChanging);
        // The div gives the test something to tap that is not a link. The timer tries the target
        // ten times a second, so five tries take about half a second.
        evalInPage(view.get(), QStringLiteral("var d = document.createElement('div'); d.id = 'spot';"
                                              "d.style = 'width:200px;height:80px;background:#135';"
                                              "document.body.appendChild(d);"
                                              "setInterval(() => { location.href = '%1'; }, 100); 'ok'")
                                   .arg(target));
        // Five announced tries prove that the script is running; without them the zero below would
        // also hold for a page that does nothing.
        QTRY_VERIFY_WITH_TIMEOUT(changing.count() >= 5, 5000);
        QCOMPARE(outside.count(), 0);
        // A tap on the page (no link): the script's next navigation counts as
        // the reader's, and no other after it.
        QVERIFY(tapElement(view.get(), QStringLiteral("spot")));
        QTRY_COMPARE_WITH_TIMEOUT(outside.count(), 1, 5000);
        // The tries go on after the tap has been used up. If 8 were seen at this point, the test
        // waits for 13 and then expects the count of reports to be still 1.
        const int seen = changing.count();
        QTRY_VERIFY_WITH_TIMEOUT(changing.count() >= seen + 5, 5000);
        QCOMPARE(outside.count(), 1);
        // Comparing whole URLs covers the path and query too, unlike the scheme check in
        // navigationsAwayAreRefused.
        QCOMPARE(outside.at(0).at(0).toUrl(), QUrl(target));
        QCOMPARE(view->url(), start);
        QVERIFY(system.urls.isEmpty());
    }

    // A link that asks for a new window opens in the view after a tap; a
    // script's window.open opens nothing.
    void newWindowLinksOpenInPlace() {
        writeText(root() + QStringLiteral("/html/b/second.html"),
                  "<html><head><title>second</title></head><body>second</body></html>");
        auto view = loadedView();
        QVERIFY(view);
        // No tap comes before this call, so the title must still be that of the bundle page after
        // the wait.
        evalInPage(view.get(), QStringLiteral("window.open('second.html'); 'ok'"));
        QTest::qWait(500);
        QCOMPARE(view->title(), QStringLiteral("b"));
        // The last argument is script for the new link; it sets the target that asks for a new
        // window.
        QVERIFY(tapNewLink(view.get(), QStringLiteral("second.html"), QStringLiteral("a.target = '_blank';")));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("second"), 10000);
    }

    // The view may be confined to a folder that does not exist yet and is
    // reached through a symbolic link (a storage folder elsewhere): the
    // pages put there later still load.
    void folderMadeAfterTheConfinementLoads() {
        const QString real = m_tmp.filePath(QStringLiteral("real-storage"));
        QVERIFY(QDir().mkpath(real));
        const QString linked = m_tmp.filePath(QStringLiteral("linked-storage"));
        QVERIFY(QFile::link(real, linked));
        WebView view;
        view.resize(320, 240);
        // At this moment linked-storage exists but help does not, so the root cannot be resolved
        // to a real folder yet. The page is written right after, and the load goes through the
        // link as well.
        view.setLocalRoot(linked + QStringLiteral("/help"));
        writeText(linked + QStringLiteral("/help/index.html"), "<html><head><title>help</title></head></html>");
        QSignalSpy blocked(&view, &WebView::requestBlocked);
        QSignalSpy done(&view, &WebView::loadCompleted);
        view.show();
        view.load(QUrl::fromLocalFile(linked + QStringLiteral("/help/index.html")));
        QVERIFY(done.wait(20000));
        QCOMPARE(view.title(), QStringLiteral("help"));
        // A finished load is not enough: a root kept in one spelling and a request resolved to the
        // other would show up here as a blocked request.
        QCOMPARE(blocked.count(), 0);
        // The path lies in the same real storage but beside help. Following the link must not
        // widen the root to the whole storage folder.
        QVERIFY(!view.isInsideRoot(real + QStringLiteral("/other/x.html")));
    }

    void holderCancelsANavigation() {
        auto view = loadedView();
        QVERIFY(view);
        const QUrl start = view->url();
        // The handler runs while the navigation is being announced, which is the moment at which
        // cancel can still stop it.
        connect(view.get(), &WebView::locationChanging, view.get(), [](WebNavigation* n) { n->cancel(); });
        // The target is the loaded page itself with a query, inside the folder and therefore
        // permitted. Only the cancel call can keep the address unchanged, and the added query
        // would make a followed navigation visible.
        evalInPage(view.get(), QStringLiteral("location.href = 'index.html?event=close_click'; 'ok'"));
        QTest::qWait(500);
        QCOMPARE(view->url(), start);
    }

    void snapshotIsTheViewsPicture() {
        auto view = loadedView();
        QVERIFY(view);
        // Smaller than the 320 by 240 given in loadedView, so the size check shows that the
        // picture follows the viewport.
        view->setViewport(QRect(0, 0, 200, 100));
        QTest::qWait(300);
        const QImage shot = view->snapshot();
        QCOMPARE(shot.size(), QSize(200, 100));
        // The web content is drawn some time after the viewport changes, so the picture is taken
        // again until the background colour appears. The point is near the lower right corner,
        // away from the heading.
        QTRY_COMPARE_WITH_TIMEOUT(view->snapshot().pixelColor(150, 90), QColor(0x22, 0xaa, 0x66), 5000);
        view->detach();
        QVERIFY(!view->isAttached());
        // The same point that was green is black once the view is detached: the snapshot no longer
        // carries the page.
        QCOMPARE(view->snapshot().pixelColor(150, 90), QColor(Qt::black));
    }
};

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
