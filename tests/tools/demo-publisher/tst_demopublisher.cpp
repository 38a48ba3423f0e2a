/*
 * Tests the demo publisher through real HTTP requests against a running child process. One server
 * is started for the whole run and shared by the tests, while faults and the log are cleared
 * before each of them. A test that changes other server state must therefore undo it or use a
 * server of its own, as the catalogue and stop tests do.
 */
#include "DemoPublisher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

class TestDemoPublisher : public QObject
{
    Q_OBJECT

    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    // Turns an asynchronous request into a blocking one by running the event loop until the reply
    // finishes or 20 seconds pass. Without an HTTP answer the status attribute is invalid and
    // reads as 0, so connection failures show in the error field instead.
    Answer get(const QUrl &url, const QByteArray &ifNoneMatch = {})
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (!ifNoneMatch.isEmpty())
            request.setRawHeader("If-None-Match", ifNoneMatch);
        QNetworkReply *reply = m_net.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A signal emitted before the spy existed would be missed, and the wait would then last
        // its full 20 seconds.
        if (!reply->isFinished())
            finished.wait(20000);
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.etag = reply->rawHeader("ETag");
        a.error = reply->error();
        reply->deleteLater();
        return a;
    }

    QUrl publistUrl() const { return m_pub.publistUrl(); }

    DemoPublisher m_pub;
    QNetworkAccessManager m_net;

private slots:
    void initTestCase()
    {
        QVERIFY(!DemoPublisher::settings().value("aesKeyHex").toString().isEmpty());
        // May pack the demo data first, which is why the default limit is as long as 120 seconds.
        QVERIFY2(m_pub.start(), qPrintable(m_pub.errorString()));
        QVERIFY(m_pub.isRunning());
        QVERIFY(m_pub.port() != 0);
        QCOMPARE(m_pub.baseUrl().host(), QStringLiteral("127.0.0.1"));
    }

    void init()
    {
        // A fault with hits left over from one test would otherwise spoil the next, and the exact
        // log counts below rely on an empty log.
        QVERIFY(m_pub.clearFaults());
        QVERIFY(m_pub.clearLog());
    }

    void publistAndEtag()
    {
        const Answer first = get(publistUrl());
        QCOMPARE(first.status, 200);
        QVERIFY(first.body.contains("<publication "));
        QVERIFY(!first.etag.isEmpty());
        // Sending back the current tag must give 304; after changeEtag the same old tag must give
        // 200 again.
        QCOMPARE(get(publistUrl(), first.etag).status, 304);
        QVERIFY(m_pub.changeEtag());
        const Answer changed = get(publistUrl(), first.etag);
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
        QVERIFY(m_pub.changeCatalogue());
        const Answer late = get(publistUrl(), changed.etag);
        QCOMPARE(late.status, 200);
        // The first changeCatalogue call adds an issue, so the body must grow, not merely carry a
        // new tag.
        QVERIFY(late.body.size() > changed.body.size());
        // The second call removes the late issue again, so the following tests see the original
        // catalogue.
        QVERIFY(m_pub.changeCatalogue());
    }

    void faultSwitchesAndLog()
    {
        DemoPublisher::Fault fault;
        fault.kind = DemoPublisher::FaultKind::Status;
        fault.path = QStringLiteral("/properties");
        // One hit only: the first request below gets 503 and the second the normal 200.
        fault.times = 1;
        fault.status = 503;
        QVERIFY2(m_pub.setFault(fault), qPrintable(m_pub.errorString()));
        QCOMPARE(get(m_pub.url(QStringLiteral("properties"))).status, 503);
        QCOMPARE(get(m_pub.url(QStringLiteral("properties"))).status, 200);

        // Reuses the same object, so times is still 1 and this switch too affects a single
        // request. The earlier one is already used up and can't interfere.
        fault.kind = DemoPublisher::FaultKind::Truncate;
        fault.afterBytes = 5;
        QVERIFY(m_pub.setFault(fault));
        QCOMPARE(get(m_pub.url(QStringLiteral("properties"))).body.size(), 5);

        const QJsonArray log = m_pub.requests();
        // The 503, the 200 and the truncated answer make three; the setFault calls in between must
        // not appear in the log.
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0).toObject().value("path").toString(), QStringLiteral("/properties"));
        QCOMPARE(log.at(0).toObject().value("status").toInt(), 503);
    }

    void reportsAreRecorded()
    {
        QUrl url = m_pub.url(QStringLiteral("increment_download_count.php"));
        url.setQuery(QStringLiteral("products_id=1001&completed=true"));
        QCOMPARE(get(url).status, 200);
        const QJsonArray reports = m_pub.reports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0).toObject().value("params").toObject().value("products_id").toString(),
                 QStringLiteral("1001"));
    }

    void installIssuePutsAnIssueOnTheDevice()
    {
        QTemporaryDir storage;
        QFile catalogue(QDir(m_pub.dataDir()).filePath(QStringLiteral("catalogue.json")));
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        const QString guid = QJsonDocument::fromJson(catalogue.readAll())
                                 .object().value("issues").toArray().at(0).toObject().value("guid").toString();
        // A guid in text form has 32 hex digits and 4 hyphens. If the catalogue were unreadable or
        // had no issues, the chained lookups would yield an empty string and stop the test here.
        QCOMPARE(guid.size(), 36);
        QVERIFY2(m_pub.installIssue(guid, storage.path()), qPrintable(m_pub.errorString()));
        QFile marker(storage.filePath(guid + ".xml"));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QVERIFY(marker.readAll().contains("<DownloadManifest"));
        QVERIFY(QFile::exists(storage.filePath(guid + "/index.xml")));
        QVERIFY(QFile::exists(storage.filePath(guid + "/page_001/page_001s.swf")));
        // A name that is no packed issue and points outside the folder must be refused.
        QVERIFY(!m_pub.installIssue(QStringLiteral("../not-an-issue"), storage.path()));
    }

    void stopEndsTheServer()
    {
        // Uses a second server so that stopping it leaves the shared one running for other tests.
        // Both use the default data folder, which initTestCase has already packed.
        DemoPublisher other;
        QVERIFY2(other.start(), qPrintable(other.errorString()));
        // Built while the server runs, so the request after stop() goes to the port that was
        // really listening.
        const QUrl url = other.url(QStringLiteral("properties"));
        QCOMPARE(get(url).status, 200);
        other.stop();
        QVERIFY(!other.isRunning());
        QVERIFY(get(url).error != QNetworkReply::NoError);
        // Control calls must report failure once the server is gone.
        QVERIFY(!other.clearFaults());
    }
};

// Runs without a GUI, yet still provides the application object and event loop that the network
// classes need.
QTEST_GUILESS_MAIN(TestDemoPublisher)
#include "tst_demopublisher.moc"
