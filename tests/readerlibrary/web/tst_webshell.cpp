// The shell hands addresses to the system only for the open-external
// requests of the web screens: a mail link tapped in the portal tab of the
// running application reaches the system handler, a file link does not.
#include <QtTest>
#include "ShellTestSupport.h"
#include "TestHttpServer.h"
#include "WebTestSupport.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/pubstore/web/PortalView.h"

using namespace ShellTest;

// Runs the application window against a local test server and taps a link inside the portal's web
// view. A recorder takes the place of openExternal, so a passing mail row shows the address
// arriving at that callback, while SystemUrlRecorder must stay empty.
class TestWebShell : public QObject {
    Q_OBJECT
private slots:
    void portalLinksReachTheSystemThroughTheShell_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("toSystem");
        QTest::newRow("mailto") << "mailto:letters@kelbrin.example" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void portalLinksReachTheSystemThroughTheShell() {
        QFETCH(QString, href);
        QFETCH(bool, toSystem);
        Fixture fx;
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/portal/", [](const TestHttpRequestRecord&) {
            return TestHttpResponse::text("<html><head><title>P</title></head><body>portal</body></html>",
                                          200, "text/html");
        });
        // Set before the application object exists, so the portal tab can start with the test
        // server's page.
        AP::i()->portalUrl.set(server.url(QStringLiteral("/portal/")).toString());
        SystemUrlRecorder desktop;
        KelbrinSoravelAndroid app;
        app.resize(480, 800);
        app.show();
        QList<QUrl> external;
        AppEventHandler::openExternal = [&](const QUrl& u) { external.append(u); };
        AppEventHandler::creationCompleteHandler();
        int tab = -1;
        // The tab is found by comparing navigators; tab stays -1 when none of the eight matches.
        // The null test keeps an empty slot from matching an unset navPortalView.
        for (int i = 0; i < 8; ++i)
            if (app.navigatorAt(i) && app.navigatorAt(i) == app.navPortalView) tab = i;
        QVERIFY(tab >= 0);
        app.setSelectedIndex(tab);
        auto* portal = qobject_cast<PortalView*>(app.navPortalView->activeView());
        QVERIFY(portal);
        // The title comes from the served page, so the link is put into the loaded portal page.
        QTRY_COMPARE_WITH_TIMEOUT(portal->webView()->title(), QStringLiteral("P"), 20000);
        QVERIFY(tapNewLink(portal->webView(), href));
        // A refused link gives no signal to wait for, so time must pass before a count of zero
        // means something.
        QTest::qWait(700);
        QCOMPARE(external.size(), toSystem ? 1 : 0);
        if (toSystem) QCOMPARE(external.at(0).toString(), href);
        QVERIFY(desktop.urls.isEmpty());
        AppEventHandler::openExternal = nullptr;
    }
};

QTEST_MAIN(TestWebShell)
#include "tst_webshell.moc"
