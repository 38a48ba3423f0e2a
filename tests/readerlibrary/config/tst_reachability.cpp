// Server reachability monitors against a local HTTP server.
#include "TestHttpServer.h"
#include "platform/core/UrlMonitor.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QTest>

// Points reachability monitors at a local HTTP server and checks when they signal, what they
// report then and how overlapping checks are settled. init() gives each test a server of its own
// with a good /ok page. A check is asynchronous: testConnectivity() starts it, the result arrives
// through onlineStatusChanged, and the tests count those signals while the event loop runs.
class TestReachability : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHttpServer> server;

private slots:
    void init() {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("/ok", TestHttpResponse::text("up"));
    }
    void cleanup() { server.reset(); }

    void emptyAddressReportsNothing() {
        PubServerReachability r(QString{});
        int signals_ = 0;
        r.onlineStatusChanged.add([&] { ++signals_; });
        r.testConnectivity();
        QTest::qWait(100);
        QVERIFY(!r.isOnline.get());
        QVERIFY(!r.testing.get());
        QCOMPARE(signals_, 0);
        // Without an address no monitor exists, so nothing is left that could signal later.
        QVERIFY(!r.monitor());
    }

    void result_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("online");
        QTest::newRow("answering server") << "ok" << true;
        QTest::newRow("missing script") << "404" << false;
        QTest::newRow("server error") << "500" << false;
        QTest::newRow("nothing listening") << "closed" << false;
    }
    void result() {
        QFETCH(QString, kind);
        QFETCH(bool, online);
        // The kind doubles as the path. Only /ok and /500 have a route, so "404" asks for a page
        // the server does not have.
        server->route("/500", TestHttpResponse::text("x", 500));
        QString url = server->url("/" + kind).toString();
        if (kind == "closed") {
            // The address is taken while the server still listens; once it is closed, nobody
            // answers at that port.
            url = server->url("/ok").toString();
            server->close();
        }
        PubServerReachability r(url);
        int signals_ = 0;
        bool testingAtSignal = false;
        r.onlineStatusChanged.add([&] {
            ++signals_;
            testingAtSignal = r.testing.get();
        });
        r.testConnectivity();
        // Already true on return from testConnectivity(), before the event loop has delivered a
        // result.
        QVERIFY(r.testing.get());
        QVERIFY(QTest::qWaitFor([&] { return signals_ == 1; }, 10000));
        QCOMPARE(r.isOnline.get(), online);
        QVERIFY(testingAtSignal);  // testing goes false after the signal
        QVERIFY(!r.testing.get());
    }

    void onlyTheNewestMonitorReports() {
        TestHttpResponse slow = TestHttpResponse::text("up");
        slow.delayMs = 200;
        server->route("/slow", slow);
        PubServerReachability r(server->url("/slow").toString());
        int signals_ = 0;
        r.onlineStatusChanged.add([&] { ++signals_; });
        r.testConnectivity();
        r.testConnectivity();
        r.testConnectivity();
        QVERIFY(QTest::qWaitFor([&] { return signals_ >= 1; }, 5000));
        // Answers take 200 ms, so another 500 ms gives the two replaced checks time to report if
        // they still could.
        QTest::qWait(500);
        QCOMPARE(signals_, 1);
        QVERIFY(r.isOnline.get());
        // Replaced monitors are deleted and do not pile up as children.
        QCOMPARE(r.findChildren<UrlMonitor*>().size(), 1);
    }

    void sameResultTwiceSignalsTwice() {
        PubServerReachability r(server->url("/ok").toString());
        int signals_ = 0;
        r.onlineStatusChanged.add([&] { ++signals_; });
        r.testConnectivity();
        QVERIFY(QTest::qWaitFor([&] { return signals_ == 1; }, 5000));
        r.testConnectivity();
        QVERIFY(QTest::qWaitFor([&] { return signals_ == 2; }, 5000));
        QVERIFY(r.isOnline.get());
    }

    void replacingTheServerStartsNoCheck() {
        CdnReachability r;
        r.server = server->url("/ok").toString();
        QTest::qWait(100);
        QCOMPARE(server->requestCount(), 0);
        QVERIFY(!r.isOnline.get());
    }
};

QTEST_MAIN(TestReachability)
#include "tst_reachability.moc"
