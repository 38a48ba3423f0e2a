// On-demand downloads of large media in ranges against a local server that
// answers 206, 200, errors and lies.
#include "ReaderTestEnvironment.h"
#include "TestHttpServer.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloader.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloaderListener.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Large enough for three ranges: the downloader asks for 10000001 bytes at a time, so the parts
// are 10000001, 10000001 and 4999998 bytes. Several tests count on this number of requests.
constexpr qint64 VIDEO_SIZE = 25000000;

// Keeps the callbacks in the order they came. Progress values go into lists of their own, so that
// the tests can compare the event list exactly.
struct RecordingListener : OnDemandVideoDownloaderListener {
    QStringList events;
    QList<double> progress;
    double lastChunk = 0;
    void onCompleted() override { events << QStringLiteral("completed"); }
    void onError() override { events << QStringLiteral("error"); }
    void onStarted() override { events << QStringLiteral("started"); }
    void onProgress(double f) override { progress << f; }
    void onChunkProgress(double f) override { lastChunk = f; }
    // True after either final event. A transfer that was stopped reports neither, so waiting for
    // this would time out there.
    bool ended() const {
        return events.contains(QStringLiteral("completed")) || events.contains(QStringLiteral("error"));
    }
};

// What the server does wrong with one chosen GET. HEAD requests have their own enum, because the
// size check comes before any range.
enum class Fault { None, WholeAnswer200, WrongContentRange, HtmlErrorPage, ClosedMidRange, ExtraBytes };
enum class HeadFault { None, NotFound, NoContentLength, Dropped };
}  // namespace
// Both enums travel through QTest data tables, which store values as QVariant and so need them
// declared as metatypes.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(HeadFault)

class TestMediaOnDemand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rangesOfA25MillionByteVideo();
    void partialFileResumesAtItsLength();
    void completeFileAsksForNoRange();
    void wholeAnswerToTheFirstRangeReplacesTheFile();
    void faultyRangeLeavesTheFileAsItWas_data();
    void faultyRangeLeavesTheFileAsItWas();
    void brokenFirstRangeLeavesNoFile();
    void failedSizeCheckIsAnError_data();
    void failedSizeCheckIsAnError();
    void oneTransferPerFile();
    void stopDuringARangeWritesItAndAsksNoMore();
    void noLocalFileIsAnError();

private:
    QUrl videoUrl() const { return m_server.url(QStringLiteral("/issue/video.mp4")); }
    QString target() const { return m_dir->filePath(QStringLiteral("video.mp4")); }
    // Gives an empty array both for a missing and for an empty file. A test that must tell them
    // apart has to check for existence itself.
    QByteArray fileBytes() const {
        QFile f(target());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed QVERIFY returns from this helper only, and the calling test runs on. The data
    // reaches the disk when the QFile goes out of scope, before the downloader looks at it.
    void writeFile(const QByteArray& bytes) {
        QFile f(target());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The Range headers in the order of the GETs. HEAD requests are left out, so an empty list
    // means that no video bytes were asked for.
    QStringList rangesAsked() const {
        QStringList out;
        for (const auto& r : m_server.requests())
            if (r.method == "GET") out << QString::fromLatin1(r.header("Range"));
        return out;
    }
    // Runs one whole download and spins the event loop until the listener sees an end. The
    // downloader dies on return, while the listener belongs to the caller and outlives it. A
    // timeout ends only this helper, so the caller's own checks still run.
    void run(RecordingListener& l) {
        OnDemandVideoDownloader d;
        d.setListener(&l);
        d.downloadAndSave(videoUrl(), target());
        QTRY_VERIFY_WITH_TIMEOUT(l.ended(), 60000);
    }

    TestHttpServer m_server;
    QByteArray m_video;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The route handler reads these fields at each request. A test can therefore change the
    // server's behaviour between two downloads without registering the route again.
    Fault m_fault = Fault::None;
    int m_faultAtRange = 0;  // GET number (from 0) that gets the fault
    HeadFault m_headFault = HeadFault::None;
    int m_gets = 0;
};

void TestMediaOnDemand::initTestCase() {
    m_video.resize(VIDEO_SIZE);
    // A repeatable pseudo-random pattern, so that a range written at the wrong offset changes the
    // comparison with the file. The start value must not be zero, because shifts and XORs would
    // then yield only zeros.
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < VIDEO_SIZE; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        m_video[i] = char(x);
    }
    QVERIFY(m_server.listen());
    // Registered once for all tests; init() resets the state that the handler depends on.
    m_server.route("/issue/video.mp4", [this](const TestHttpRequestRecord& req) {
        TestHttpResponse r;
        // Answered before the GET counter is touched, so m_faultAtRange counts ranges only.
        if (req.method == "HEAD") {
            switch (m_headFault) {
                case HeadFault::NotFound:
                    return TestHttpResponse::text("<html>Not found</html>", 404, "text/html");
                case HeadFault::NoContentLength:
                    r.omitContentLength = true;
                    return r;
                case HeadFault::Dropped:
                    r.drop = true;
                    return r;
                case HeadFault::None:
                    break;
            }
            // Announces the size without sending a body. The downloader plans its ranges from this
            // figure.
            r.contentLength = VIDEO_SIZE;
            r.addHeader("Accept-Ranges", "bytes");
            return r;
        }
        const int n = m_gets++;
        // Only a closed range passes. A GET with an open end or without a range gets a 400, which
        // the tests would see as an error.
        static const QRegularExpression re(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
        const auto m = re.match(QString::fromLatin1(req.header("Range")));
        if (!m.hasMatch()) return TestHttpResponse::text("bad range", 400);
        const qint64 first = m.captured(1).toLongLong();
        // The last request of a full download ends at 25000000, one past the final byte 24999999.
        // Cutting it here gives 4999998 bytes from 20000002 on, and a Content-Range that matches
        // them.
        const qint64 last = std::min(m.captured(2).toLongLong(), VIDEO_SIZE - 1);
        // Just one GET gets the fault; those before and after it are answered correctly.
        const Fault fault = n == m_faultAtRange ? m_fault : Fault::None;
        switch (fault) {
            case Fault::WholeAnswer200:
                r.body = m_video;
                return r;
            case Fault::HtmlErrorPage:
                return TestHttpResponse::text("<html><body>Internal error</body></html>", 500, "text/html");
            // Body and header are both shifted by one byte, so the answer agrees with itself. Only
            // a comparison with the requested range reveals the error.
            case Fault::WrongContentRange:
                r.status = 206;
                r.body = m_video.mid(first + 1, last - first + 1);
                r.addHeader(
                    "Content-Range",
                    QStringLiteral("bytes %1-%2/%3").arg(first + 1).arg(last + 1).arg(VIDEO_SIZE).toLatin1());
                return r;
            // Announces the full length but supplies half of it: for bytes 0-10000000 that is
            // 5000000 of 10000001 bytes.
            case Fault::ClosedMidRange:
                r.status = 206;
                r.body = m_video.mid(first, (last - first + 1) / 2);
                r.contentLength = last - first + 1;
                r.addHeader("Content-Range",
                            QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(VIDEO_SIZE).toLatin1());
                return r;
            // The header matches the request exactly, and only the body is 100 bytes too long.
            case Fault::ExtraBytes:
                r.status = 206;
                r.body = m_video.mid(first, last - first + 1) + QByteArray(100, 'x');
                r.addHeader("Content-Range",
                            QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(VIDEO_SIZE).toLatin1());
                return r;
            case Fault::None:
                break;
        }
        r.status = 206;
        r.body = m_video.mid(first, last - first + 1);
        r.addHeader("Content-Range",
                    QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(VIDEO_SIZE).toLatin1());
        return r;
    });
}

// Runs before each test and before each data row, so every row starts with an empty folder, no
// recorded requests and a GET count of zero. The server and its route stay up throughout.
void TestMediaOnDemand::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    resetReaderTestEnvironment(m_dir->path(), m_dir->path());
    m_server.clearRequests();
    m_fault = Fault::None;
    m_faultAtRange = 0;
    m_headFault = HeadFault::None;
    m_gets = 0;
}

void TestMediaOnDemand::rangesOfA25MillionByteVideo() {
    RecordingListener l;
    run(l);
    // "started" comes once for each range, not once for the download.
    QCOMPARE(l.events, (QStringList{"started", "started", "started", "completed"}));
    QCOMPARE(rangesAsked(),
             (QStringList{"bytes=0-10000000", "bytes=10000001-20000001", "bytes=20000002-25000000"}));
    QCOMPARE(l.progress.size(), 3);
    // Each value is the end offset asked for, divided by the size: 10000000 / 25000000 is 0.4,
    // 20000001 / 25000000 is 0.80000004, and the last is 25000000 / 25000000.
    QCOMPARE(l.progress[0], 0.4);
    QCOMPARE(float(l.progress[1]), 0.80000004f);
    QCOMPARE(l.progress[2], 1.0);
    QCOMPARE(l.lastChunk, 1.0);
    QVERIFY(fileBytes() == m_video);
    QCOMPARE(OnDemandVideoDownloader::runningTransfers(), 0);
}

void TestMediaOnDemand::partialFileResumesAtItsLength() {
    // The length of the partial file is also the offset of the first missing byte. The remaining
    // 12654322 bytes take two ranges, the first being 12345678-22345678.
    writeFile(m_video.left(12345678));
    RecordingListener l;
    run(l);
    QCOMPARE(l.events.last(), QStringLiteral("completed"));
    QCOMPARE(rangesAsked().value(0), QStringLiteral("bytes=12345678-22345678"));
    QCOMPARE(rangesAsked().size(), 2);
    QVERIFY(fileBytes() == m_video);
}

void TestMediaOnDemand::completeFileAsksForNoRange() {
    writeFile(m_video);
    RecordingListener l;
    run(l);
    // The HEAD answer alone shows that nothing is missing, so the download completes without a
    // "started".
    QCOMPARE(l.events, QStringList{"completed"});
    QVERIFY(rangesAsked().isEmpty());
}

void TestMediaOnDemand::wholeAnswerToTheFirstRangeReplacesTheFile() {
    m_fault = Fault::WholeAnswer200;
    m_faultAtRange = 0;
    RecordingListener l;
    run(l);
    // A 200 with the whole video is accepted for the first range, because its bytes begin at
    // offset 0 as the new file does. One request then finishes the download.
    QCOMPARE(l.events, (QStringList{"started", "completed"}));
    QCOMPARE(rangesAsked().size(), 1);
    QVERIFY(fileBytes() == m_video);
}

// Faults at range 1 must keep the first range, and faults at range 0 must leave nothing. A 200
// appears only for the later range, since at the first one it counts as success.
void TestMediaOnDemand::faultyRangeLeavesTheFileAsItWas_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("atRange");
    QTest::newRow("200 to a later range") << Fault::WholeAnswer200 << 1;
    QTest::newRow("wrong Content-Range") << Fault::WrongContentRange << 1;
    QTest::newRow("wrong Content-Range first") << Fault::WrongContentRange << 0;
    QTest::newRow("HTML error page") << Fault::HtmlErrorPage << 1;
    QTest::newRow("connection closed mid-range") << Fault::ClosedMidRange << 1;
    QTest::newRow("connection closed mid-first-range") << Fault::ClosedMidRange << 0;
    QTest::newRow("more bytes than asked") << Fault::ExtraBytes << 1;
}

void TestMediaOnDemand::faultyRangeLeavesTheFileAsItWas() {
    QFETCH(Fault, fault);
    QFETCH(int, atRange);
    m_fault = fault;
    m_faultAtRange = atRange;
    RecordingListener l;
    run(l);
    QCOMPARE(l.events.last(), QStringLiteral("error"));
    QCOMPARE(l.events.count(QStringLiteral("error")), 1);
    QCOMPARE(rangesAsked().size(), atRange + 1);  // nothing asked after the fault
    // Only complete ranges before the fault count: 10000001 bytes for a fault at range 1, none at
    // range 0. Half a range that did arrive must not remain.
    const QByteArray expected = m_video.left(atRange * 10000001);
    // Comparing sizes first prints two numbers on failure; the contents go through QVERIFY, which
    // does not dump megabytes.
    QCOMPARE(fileBytes().size(), expected.size());
    QVERIFY(fileBytes() == expected);
    // The next attempt resumes after the bytes that were right.
    m_fault = Fault::None;
    // Makes entry 0 the first range of the second attempt. The GET counter runs on, which has no
    // effect once m_fault is None.
    m_server.clearRequests();
    RecordingListener again;
    run(again);
    QCOMPARE(again.events.last(), QStringLiteral("completed"));
    QCOMPARE(rangesAsked().value(0),
             QStringLiteral("bytes=%1-%2").arg(expected.size()).arg(expected.size() + 10000000));
    QVERIFY(fileBytes() == m_video);
}

// The first range is written into a new file as it arrives; when it breaks
// off, the file goes again.
void TestMediaOnDemand::brokenFirstRangeLeavesNoFile() {
    m_fault = Fault::ClosedMidRange;
    m_faultAtRange = 0;
    RecordingListener l;
    run(l);
    QCOMPARE(l.events.last(), QStringLiteral("error"));
    // Needs the existence check, because fileBytes() would also be empty for a file of length
    // zero.
    QVERIFY(!QFileInfo::exists(target()));
}

void TestMediaOnDemand::failedSizeCheckIsAnError_data() {
    QTest::addColumn<HeadFault>("fault");
    QTest::newRow("404 page") << HeadFault::NotFound;
    QTest::newRow("no Content-Length") << HeadFault::NoContentLength;
    QTest::newRow("connection dropped") << HeadFault::Dropped;
}

void TestMediaOnDemand::failedSizeCheckIsAnError() {
    QFETCH(HeadFault, fault);
    m_headFault = fault;
    // With a partial file present, the test also shows that a failed HEAD neither truncates nor
    // deletes what was there before.
    writeFile(m_video.left(1000));
    RecordingListener l;
    run(l);
    QCOMPARE(l.events, QStringList{"error"});
    QVERIFY(rangesAsked().isEmpty());
    QVERIFY(fileBytes() == m_video.left(1000));
}

// Two downloaders that name the same file share one transfer, and both listeners hear the same
// events.
void TestMediaOnDemand::oneTransferPerFile() {
    RecordingListener a, b;
    OnDemandVideoDownloader da, db;
    da.setListener(&a);
    db.setListener(&b);
    da.downloadAndSave(videoUrl(), target());
    // The extra "/./" makes the text of the path differ while the file is the same, so comparing
    // plain strings would start a second transfer.
    db.downloadAndSave(videoUrl(), m_dir->path() + QStringLiteral("/./video.mp4"));
    QCOMPARE(OnDemandVideoDownloader::runningTransfers(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(a.ended() && b.ended(), 60000);
    QCOMPARE(a.events.last(), QStringLiteral("completed"));
    QCOMPARE(b.events, a.events);
    QCOMPARE(m_server.requestCount("/issue/video.mp4"), 4);  // one HEAD, three ranges
    QVERIFY(fileBytes() == m_video);
}

void TestMediaOnDemand::stopDuringARangeWritesItAndAsksNoMore() {
    RecordingListener l;
    OnDemandVideoDownloader d;
    d.setListener(&l);
    d.downloadAndSave(videoUrl(), target());
    QTRY_VERIFY_WITH_TIMEOUT(l.events.contains(QStringLiteral("started")), 10000);
    d.stop();
    // Stopping produces no final event, so the end shows only in the count of running transfers.
    QTRY_COMPARE_WITH_TIMEOUT(OnDemandVideoDownloader::runningTransfers(), 0, 30000);
    QCOMPARE(l.events, QStringList{"started"});
    QCOMPARE(rangesAsked().size(), 1);
    // The range under way when stop() was called is still written in full: bytes 0 to 10000000. A
    // later download can resume after it.
    QVERIFY(fileBytes() == m_video.left(10000001));
}

void TestMediaOnDemand::noLocalFileIsAnError() {
    RecordingListener l;
    OnDemandVideoDownloader d;
    d.setListener(&l);
    d.downloadAndSave(videoUrl(), QString());
    QTRY_COMPARE(l.events, QStringList{"error"});
    // Counts requests of every kind, so not even the HEAD for the size was sent.
    QCOMPARE(m_server.requests().size(), 0);
}

// The downloader needs an event loop but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMediaOnDemand)
#include "tst_media_ondemand.moc"
