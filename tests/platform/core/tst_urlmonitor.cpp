// The URL monitor against a local HTTP server.
#include "TestHttpServer.h"
#include "platform/core/UrlMonitor.h"

#include <QSignalSpy>
#include <QTest>

// Every test has a server and a monitor of its own, so request counts never mix. The spy is
// attached before start(), or an early signal could be missed.
class TestUrlMonitor : public QObject {
    Q_OBJECT
private slots:
    void availability_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("available");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        // A refusal of the method still proves that a server answers, so 405 counts as available
        // while 404 and 503 do not.
        QTest::newRow("HEAD not allowed, server there") << 405 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("503") << 503 << false;
    }
    void availability() {
        QFETCH(int, status);
        QFETCH(bool, available);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/probe", TestHttpResponse::text("", status));
        UrlMonitor m(server.url("/probe"));
        QSignalSpy spy(&m, &UrlMonitor::status);
        m.start();
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.first().first().toBool(), available);
        QCOMPARE(m.available(), available);
        QCOMPARE(server.requests().first().method, QByteArray("HEAD"));
    }

    void pollingReportsOnlyChanges() {
        TestHttpServer server;
        QVERIFY(server.listen());
        // The route captures this by reference and reads it for each answer, so changing it later
        // changes what the next poll gets.
        int status = 200;
        server.route("/probe", [&](const TestHttpRequestRecord&) { return TestHttpResponse::text("", status); });
        UrlMonitor m(server.url("/probe"));
        m.setPollInterval(50);
        QSignalSpy spy(&m, &UrlMonitor::status);
        m.start();
        QVERIFY(spy.wait(5000));
        // Four answered requests show that polling went on while the status stayed the same.
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() >= 4; }, 5000));
        QCOMPARE(spy.size(), 1);  // the same answer again is no news
        status = 500;
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.last().first().toBool(), false);
        m.stop();
        const int seen = server.requestCount();
        // Six poll intervals of 50 ms, so a poll still running would raise the count.
        QTest::qWait(300);
        QCOMPARE(server.requestCount(), seen);  // stopped: no more checks
    }

    void stopDropsTheOutstandingCheck() {
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse slow = TestHttpResponse::text("");
        // The answer is held back 200 ms, so the check is still open when stop() is called; the
        // wait of 500 ms lasts past the moment it would have arrived.
        slow.delayMs = 200;
        server.route("/probe", slow);
        UrlMonitor m(server.url("/probe"));
        QSignalSpy spy(&m, &UrlMonitor::status);
        m.start();
        m.stop();
        QTest::qWait(500);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!m.available());
    }
};

QTEST_GUILESS_MAIN(TestUrlMonitor)
#include "tst_urlmonitor.moc"
