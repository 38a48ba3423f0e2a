// HttpRequest against an HTTP server on 127.0.0.1 run inside the test.
#include "platform/core/HttpRequest.h"
#include "TestHttpServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace {
// The bytes of `plain` deflated with a zlib wrapper (windowBits 15), a gzip
// wrapper (31) or none (-15).
QByteArray deflated(const QByteArray& plain, int windowBits) {
    // Value-initialising leaves zalloc, zfree and opaque null, which deflateInit2 reads and takes
    // as the wish for zlib's own allocator.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for one pass with the parameters just set, so it can
    // be asked only after deflateInit2. With that much room the single deflate call below can
    // finish the stream.
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))) + 64, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    // All input is present, so Z_FINISH in one call writes the data and the trailer; total_out is
    // then the exact length to keep.
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Bytes that compress only a little, like the pictures and movies of an issue.
QByteArray pictureLike(int size) {
    // The seed is fixed, so a given size yields the same bytes in each run and a failing row can
    // be repeated.
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        // A linear congruential generator; the unsigned product wraps modulo 2^32, which is well
        // defined. The byte is taken from bit 16 upwards because the low bits of such a generator
        // repeat after short periods. The mask 0x3f leaves 64 values, 6 random bits in 8, so
        // deflate can save about a quarter: 5000 bytes stay well over 3000.
        x = x * 1103515245u + 12345u;
        b[i] = char((x >> 16) & 0x3f);
    }
    return b;
}
}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a test starts
// with a new server that has no routes and no recorded requests. Client and server share one
// thread: the server answers only while a test runs the event loop, as waitResult() does.
class TestHttp : public QObject {
    Q_OBJECT
    TestHttpServer* server = nullptr;

    // Call this straight after starting the request, without running the event loop in between:
    // the spy sees only signals emitted after it is made, so an earlier finished() would be missed
    // and the wait would run out. A test that expects finished() during its own call needs a spy
    // made beforehand.
    static HttpResult waitResult(HttpRequest& r, int ms = 10000) {
        QSignalSpy spy(&r, &HttpRequest::finished);
        if (!spy.wait(ms)) {
            HttpResult none;
            // Failed requests report 0 or the HTTP status received, so -1 marks a finished() that
            // did not come and makes a status comparison fail.
            none.status = -1;
            return none;
        }
        return spy.first().first().value<HttpResult>();
    }

private slots:
    void init() {
        server = new TestHttpServer(this);
        QVERIFY(server->listen());
    }
    // This also runs after a failed test. The cache directory is static, so without the reset the
    // one chosen by cachePolicy() would stay in force for the tests that follow.
    void cleanup() {
        delete server;
        server = nullptr;
        HttpRequest::setCacheDirectory({});
    }

    void getReportsStatusAndHeadersBeforeBody() {
        TestHttpResponse resp = TestHttpResponse::text("hällo wörld");
        resp.addHeader("ETag", "\"abc\"");
        server->route("/t", resp);
        HttpRequest r;
        QStringList order;
        int seenStatus = 0;
        QByteArray etagAtStatus;
        connect(&r, &HttpRequest::responseStatus, this, [&](int status, const HttpHeaders& headers) {
            order << "status";
            seenStatus = status;
            // The ETag is picked up inside the status handler, not from the final result, to show
            // that the headers are complete before the first body byte. Header names are
            // case-insensitive in HTTP, hence the comparison.
            for (const auto& h : headers)
                if (h.first.compare("etag", Qt::CaseInsensitive) == 0) etagAtStatus = h.second;
        });
        connect(&r, &HttpRequest::data, this, [&](const QByteArray&) {
            // How many pieces a body arrives in depends on the network, so a run of data signals
            // counts as one entry: status, data, data, finished becomes status, data, finished.
            if (order.isEmpty() || order.last() != "data") order << "data";
        });
        connect(&r, &HttpRequest::finished, this, [&](const HttpResult&) { order << "finished"; });
        r.get(server->url("/t"));
        const HttpResult res = waitResult(r);
        QCOMPARE(order, QStringList({"status", "data", "finished"}));
        QCOMPARE(seenStatus, 200);
        QCOMPARE(etagAtStatus, QByteArray("\"abc\""));
        QVERIFY(res.ok());
        // Each of the two umlauts takes two bytes in UTF-8, so 13 bytes must come back as 11
        // characters; reading them as Latin-1 would give 13.
        QCOMPARE(res.text(), QStringLiteral("hällo wörld"));
        QCOMPARE(res.header("etag"), QByteArray("\"abc\""));
        QVERIFY(res.errorText.isEmpty());
    }

    void requestHeadersAreSent() {
        server->route("/r", TestHttpResponse::text("x"));
        HttpRequest r;
        r.get(server->url("/r"), {{"Range", "bytes=100-"}, {"If-None-Match", "\"e1\""}});
        QVERIFY(waitResult(r).ok());
        // Exactly one request must have arrived; a silent repeat would show here.
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().header("range"), QByteArray("bytes=100-"));
        QCOMPARE(server->requests().first().header("if-none-match"), QByteArray("\"e1\""));
    }

    void notModifiedIsReported() {
        // The handler decides by the request it gets: 304 is sent only if the validator arrived
        // unchanged. Were the header lost, the answer would be a 200 with a body and the status
        // check below would fail.
        server->route("/etag", [](const TestHttpRequestRecord& req) {
            if (req.header("if-none-match") == "\"v1\"") {
                TestHttpResponse r;
                r.status = 304;
                r.addHeader("ETag", "\"v1\"");
                return r;
            }
            return TestHttpResponse::text("<publist/>").addHeader("ETag", "\"v1\"");
        });
        HttpRequest r;
        r.get(server->url("/etag"), {{"If-None-Match", "\"v1\""}});
        const HttpResult res = waitResult(r);
        QCOMPARE(res.status, 304);
        // A 304 is a complete answer from the server, so it is told by the status and not by the
        // failure value.
        QCOMPARE(res.failure, HttpResult::Failure::None);
        QVERIFY(res.body.isEmpty());
        QCOMPARE(res.header("etag"), QByteArray("\"v1\""));
    }

    void postSendsBodyAsForm() {
        server->route("/p", TestHttpResponse::text("ok"));
        HttpRequest r;
        const QByteArray body = HttpRequest::formBody({{"token", "a b&c"}, {"device_id", "ü"}});
        // A space becomes %20 and not a plus sign, the ampersand becomes %26 so that it cannot
        // start a new pair, and ü is encoded as its two UTF-8 bytes C3 BC. The pairs keep the
        // order in which they were given.
        QCOMPARE(body, QByteArray("token=a%20b%26c&device_id=%C3%BC"));
        r.post(server->url("/p"), body);
        QVERIFY(waitResult(r).ok());
        const auto req = server->requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.body, body);
        // The test passes no headers, so the content type has to come from post() itself.
        QCOMPARE(req.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void headGivesHeadersWithoutBody() {
        TestHttpResponse resp = TestHttpResponse::text("body that HEAD must not get");
        resp.addHeader("ETag", "\"v2\"");
        server->route("/h", resp);
        HttpRequest r;
        r.head(server->url("/h"));
        const HttpResult res = waitResult(r);
        QVERIFY(res.ok());
        QCOMPARE(server->requests().first().method, QByteArray("HEAD"));
        QCOMPARE(res.header("ETag"), QByteArray("\"v2\""));
        QVERIFY(res.body.isEmpty());
    }

    void headOfALargeBodyIsNotTooLarge() {
        server->route("/big", TestHttpResponse::text(QByteArray(4096, 'x')));
        HttpRequest r;
        // The answer to a HEAD request announces the length a GET would carry, here 4096, without
        // sending it. A size check that looked at the announced length alone would refuse this one
        // against the bound of 1024.
        r.setMaxBodySize(1024);
        r.head(server->url("/big"));
        const HttpResult res = waitResult(r);
        QVERIFY2(res.ok(), qPrintable(res.errorText));
        QCOMPARE(res.header("Content-Length"), QByteArray("4096"));
    }

    // Status and failure are separate. The status is 0 if no status line arrived and stays 200 if
    // the transfer broke later; a failure of None with 404 or 500 means that the answer is
    // complete, and ok() is false all the same. The failure travels as an int because the column
    // is declared so.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectStatus");
        QTest::addColumn<int>("expectFailure");
        QTest::newRow("404 is a complete answer") << "404" << 404 << int(HttpResult::Failure::None);
        QTest::newRow("500 is a complete answer") << "500" << 500 << int(HttpResult::Failure::None);
        QTest::newRow("dropped connection") << "drop" << 0 << int(HttpResult::Failure::Network);
        QTest::newRow("refused connection") << "refused" << 0 << int(HttpResult::Failure::Network);
        QTest::newRow("no answer at all") << "stall" << 0 << int(HttpResult::Failure::TimedOut);
        QTest::newRow("body stops half-way") << "stallBody" << 200 << int(HttpResult::Failure::TimedOut);
        QTest::newRow("body over the bound") << "large" << 200 << int(HttpResult::Failure::TooLarge);
        QTest::newRow("streamed body over the bound")
            << "largeStream" << 200 << int(HttpResult::Failure::TooLarge);
        QTest::newRow("streamed body without a length over the bound")
            << "largeStreamUnannounced" << 200 << int(HttpResult::Failure::TooLarge);
        QTest::newRow("drip past the deadline") << "drip" << 200 << int(HttpResult::Failure::Deadline);
        QTest::newRow("gzip bomb") << "gzipBomb" << 200 << int(HttpResult::Failure::Decoding);
        QTest::newRow("broken gzip") << "gzipBroken" << 200 << int(HttpResult::Failure::Decoding);
        QTest::newRow("encoded in an unknown way although identity asked")
            << "gzipIdentity" << 200 << int(HttpResult::Failure::Decoding);
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(int, expectStatus);
        QFETCH(int, expectFailure);
        TestHttpResponse resp = TestHttpResponse::text(QByteArray(200, 'x'));
        QUrl url = server->url("/f");
        HttpRequest r;
        // This holds for all rows. It is short so that the stalling rows end soon, yet four times
        // the interval of the drip row, which must not trip it.
        r.setIdleTimeout(400);
        if (kind == "404") resp.status = 404;
        if (kind == "500") resp.status = 500;
        if (kind == "drop") resp.drop = true;
        // The delay far exceeds the idle time-out of 400 ms, so the request gives up before a
        // status line exists and the status stays 0.
        if (kind == "stall") resp.delayMs = 3000;
        // Only 50 of the 200 body bytes are sent before the silence. The headers are in by then,
        // which is why this row expects status 200.
        if (kind == "stallBody") resp.stallAfter = 50;
        if (kind == "large") r.setMaxBodySize(100);
        if (kind.startsWith("largeStream")) {
            r.setCollectBody(false);
            // With collecting off, the stream bound is the one that counts; the body has 200
            // bytes, twice what is allowed.
            r.setMaxStreamSize(100);
            // With no length announced, the excess can be found only by counting the bytes as they
            // come in, whereas the other row can be refused by its header.
            if (kind == "largeStreamUnannounced") resp.omitContentLength = true;  // ends with the connection
        }
        QByteArray streamed;
        connect(&r, &HttpRequest::data, this, [&](const QByteArray& bytes) { streamed += bytes; });
        if (kind == "drip") {
            // One byte every 100 ms never trips the idle time-out of 400 ms.
            resp.dripIntervalMs = 100;
            // At that pace the 200 bytes would take 20 s, so the deadline of 1.2 s ends the
            // transfer after about a dozen of them.
            r.setDeadline(1200);
        }
        // The row sets no bound of its own: the limit that 20 MB of zeros run into is the one a
        // request has by default.
        if (kind == "gzipBomb") resp = TestHttpResponse::gzip(QByteArray(20 * 1024 * 1024, '\0'));
        if (kind == "gzipBroken") {
            resp = TestHttpResponse::gzip(QByteArray(5000, 'a'));
            // The first ten bytes are the fixed gzip header. They are kept so that the body still
            // passes for gzip and the fault lies in the deflate data behind it.
            resp.body = resp.body.left(10) + QByteArray(40, '\x55') + resp.body.mid(50);
        }
        if (kind == "gzipIdentity") {
            resp = TestHttpResponse::text(QByteArray(5000, 'a'));
            // The body is plain text under a label the request cannot decode. It must be refused
            // rather than handed on as if it were not encoded.
            resp.addHeader("Content-Encoding", "br");
            r.setIdentityEncoding(true);
        }
        if (kind == "refused") {
            // Listening once and closing again yields a port number that was free a moment ago, so
            // the connection is refused and does not reach some other service.
            TestHttpServer other;
            QVERIFY(other.listen());
            url = other.url("/f");
            other.close();  // nothing listens on that port any more
        }
        server->route("/f", resp);
        r.get(url);
        const HttpResult res = waitResult(r);
        QCOMPARE(res.status, expectStatus);
        QCOMPARE(int(res.failure), expectFailure);
        QVERIFY(!res.ok());
        QVERIFY(!res.errorText.isEmpty());
        if (kind == "404") QCOMPARE(res.body, resp.body);  // error pages are kept for the caller
        // The limit holds for what was delivered and not just for the verdict: the receiver must
        // not have got byte 101 before the failure was reported.
        if (kind.startsWith("largeStream")) QVERIFY(streamed.size() <= 100);
        if (kind == "gzipIdentity")
            QCOMPARE(server->requests().first().header("accept-encoding"), QByteArray("identity"));
    }

    // A server (a CDN) may encode an answer although the identity encoding was
    // asked for. gzip and deflate are decoded, bounded by the size the caller
    // expects; only what decodes beyond it, or cannot be decoded, fails.
    void encodedAnswersAreDecodedWithinTheBound_data() {
        // plainSize is the decoded size. Most rows have a bound of 5000, so 5000 is the largest
        // size that passes and 5001 the smallest that fails.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<int>("plainSize");
        QTest::addColumn<bool>("ok");
        QTest::newRow("gzip, streamed, exactly the bound") << "gzip" << true << 5000 << true;
        QTest::newRow("gzip, collected") << "gzip" << false << 5000 << true;
        QTest::newRow("x-gzip") << "x-gzip" << true << 3000 << true;
        QTest::newRow("deflate with zlib wrapper") << "deflate" << true << 5000 << true;
        QTest::newRow("deflate without wrapper") << "rawDeflate" << true << 5000 << true;
        QTest::newRow("gzip in two members") << "twoMembers" << true << 5000 << true;
        QTest::newRow("larger than one decoder piece") << "gzip" << true << 200000 << true;
        QTest::newRow("gzip, one byte beyond the bound") << "gzip" << true << 5001 << false;
        QTest::newRow("gzip, collected beyond the bound") << "gzip" << false << 5001 << false;
        QTest::newRow("deflate beyond the bound") << "deflate" << true << 6000 << false;
        QTest::newRow("gzip bomb") << "bomb" << true << 20 * 1024 * 1024 << false;
        QTest::newRow("gzip bomb into a stream without a bound") << "unboundedBomb" << true << 20 * 1024 * 1024
                                                                 << false;
        QTest::newRow("damaged gzip") << "damaged" << true << 5000 << false;
        QTest::newRow("gzip cut off") << "cut" << true << 5000 << false;
        QTest::newRow("encoded part of an answer") << "partial" << true << 5000 << false;
    }
    void encodedAnswersAreDecodedWithinTheBound() {
        QFETCH(QString, kind);
        QFETCH(bool, streamed);
        QFETCH(int, plainSize);
        QFETCH(bool, ok);
        // The shortened ending matches both "bomb" and "unboundedBomb", whose capital B would
        // escape a test for "bomb".
        const bool bomb = kind.endsWith("omb");
        // The row of 200000 bytes gets its own size as the bound, since it is about output that
        // spans several decoder pieces and not about the limit.
        const int bound = bomb ? 65536 : plainSize >= 200000 ? plainSize : 5000;
        // Deflate can shrink zeros to about a thousandth, so the size on the wire says little
        // about what 20 MB of them decode to. The other rows use data that hardly shrinks, which
        // leaves enough encoded bytes to damage or cut.
        const QByteArray plain = bomb ? QByteArray(plainSize, '\0') : pictureLike(plainSize);
        TestHttpResponse resp;
        if (kind == "gzip" || bomb || kind == "damaged" || kind == "cut" || kind == "partial") {
            resp = TestHttpResponse::gzip(plain);
        } else {
            QByteArray body;
            // Both deflate forms go out under this one name, so the receiver has to tell from the
            // bytes whether there is a zlib wrapper.
            QByteArray encoding = "deflate";
            if (kind == "x-gzip") {
                body = deflated(plain, 31);
                encoding = "x-gzip";
            } else if (kind == "deflate") {
                body = deflated(plain, 15);
            } else if (kind == "rawDeflate") {
                body = deflated(plain, -15);
            } else if (kind == "twoMembers") {
                // The gzip format allows members to follow one another, and their outputs belong
                // together. A decoder that stopped at the first trailer would deliver 2000 of the
                // 5000 bytes and report success.
                body = deflated(plain.left(2000), 31) + deflated(plain.mid(2000), 31);
                encoding = "gzip";
            }
            resp = TestHttpResponse::text(body, 200, "application/octet-stream");
            resp.addHeader("Content-Encoding", encoding);
        }
        // The gzip header stays intact and the body keeps its length, so only the compressed data
        // is wrong.
        if (kind == "damaged") resp.body = resp.body.left(10) + QByteArray(40, '\x55') + resp.body.mid(50);
        // A gzip trailer has 8 bytes, the checksum and the length, so dropping 12 also takes the
        // last 4 bytes of compressed data.
        if (kind == "cut") resp.body.chop(12);
        if (kind == "partial") {
            resp.status = 206;
            // The range covers the whole encoded body, for example bytes 0-3899/3900, so the gzip
            // data is complete and could be decoded. The row still expects a refusal, because a
            // range counts encoded bytes and its positions do not fit the decoded ones.
            resp.addHeader("Content-Range", QByteArray("bytes 0-") + QByteArray::number(resp.body.size() - 1) +
                                                "/" + QByteArray::number(resp.body.size()));
        }
        server->route("/enc", resp);
        HttpRequest r;
        r.setIdentityEncoding(true);
        r.setIdleTimeout(3000);
        if (kind == "unboundedBomb") {
            // Without a stream bound, the collected-body bound holds.
            r.setCollectBody(false);
            r.setMaxBodySize(bound);
        } else if (streamed) {
            r.setCollectBody(false);
            r.setMaxStreamSize(bound);
        } else {
            r.setMaxBodySize(bound);
        }
        QByteArray got;
        connect(&r, &HttpRequest::data, this, [&](const QByteArray& bytes) { got += bytes; });
        r.get(server->url("/enc"));
        const HttpResult res = waitResult(r);
        QCOMPARE(server->requests().first().header("accept-encoding"), QByteArray("identity"));
        // Checked before the outcome is looked at, so it also holds for failing rows: pieces
        // delivered before the failure must stay within the bound.
        QVERIFY(got.size() <= bound);
        if (ok) {
            QVERIFY2(res.ok(), qPrintable(res.errorText));
            // The data signal is emitted in collecting mode too, so its bytes are compared for
            // each good row, and the collected body in addition where there is one.
            QCOMPARE(got, plain);
            if (!streamed) QCOMPARE(res.body, plain);
        } else {
            QVERIFY(!res.ok());
            // Going beyond the bound while decoding counts as Decoding, unlike an unencoded body
            // over its bound, which failures() expects as TooLarge.
            QCOMPARE(int(res.failure), int(HttpResult::Failure::Decoding));
            QVERIFY(!res.errorText.isEmpty());
        }
    }

    void repeatedHeaderValuesInOrder() {
        TestHttpResponse resp = TestHttpResponse::text("x");
        resp.addHeader("X-Part", "one");
        resp.addHeader("Other", "o");
        resp.addHeader("X-Part", "two, three");
        server->route("/rep", resp);
        HttpRequest r;
        QList<QByteArray> atStatus;
        // Read inside the handler, to show that the values can be asked for as soon as the status
        // is known; the checks below repeat it after the end.
        connect(&r, &HttpRequest::responseStatus, this, [&] { atStatus = r.responseHeaderValues("x-part"); });
        r.get(server->url("/rep"));
        const HttpResult res = waitResult(r);
        QVERIFY(res.ok());
        // Qt joins repeated headers with ", "; the joined text is not split again.
        const QList<QByteArray> expected = {"one, two, three"};
        QCOMPARE(atStatus, expected);
        QCOMPARE(r.responseHeaderValues("X-PART"), expected);
        QCOMPARE(res.headerValues("x-part"), expected);
        QCOMPARE(r.responseHeaderValues("Other"), QList<QByteArray>{"o"});
        QVERIFY(r.responseHeaderValues("missing").isEmpty());
    }

    void slowButMovingTransferDoesNotTimeOut() {
        TestHttpResponse resp = TestHttpResponse::text("late");
        // The silence before the answer is a tenth of the idle time-out set below, which leaves
        // room for a slow machine.
        resp.delayMs = 150;
        server->route("/slow", resp);
        HttpRequest r;
        r.setIdleTimeout(1500);
        r.get(server->url("/slow"));
        QVERIFY(waitResult(r).ok());
    }

    void streamingDeliversBinaryChunksWithoutCollecting() {
        QByteArray payload;
        // The pattern runs through all 256 byte values, zero and line ends included, so handling
        // the data as text or as a zero-terminated string would change it.
        for (int i = 0; i < 300000; ++i) payload.append(char(i % 256));
        TestHttpResponse resp;
        resp.body = payload;
        resp.addHeader("Content-Type", "application/octet-stream");
        server->route("/bin", resp);
        HttpRequest r;
        r.setCollectBody(false);
        r.setMaxBodySize(1000);  // the bound applies to collected bodies only
        QByteArray streamed;
        connect(&r, &HttpRequest::data, this, [&](const QByteArray& c) { streamed += c; });
        r.get(server->url("/bin"));
        const HttpResult res = waitResult(r);
        QVERIFY(res.ok());
        QVERIFY(res.body.isEmpty());
        QCOMPARE(streamed, payload);
    }

    void newRequestReplacesOutstandingOne() {
        TestHttpResponse slow = TestHttpResponse::text("first");
        slow.delayMs = 500;
        server->route("/a", slow);
        server->route("/b", TestHttpResponse::text("second"));
        HttpRequest r;
        // The spy is made before either request, so a finished() sent for the replaced one would
        // be counted too.
        QSignalSpy spy(&r, &HttpRequest::finished);
        r.get(server->url("/a"));
        r.get(server->url("/b"));
        QVERIFY(spy.wait(5000));
        QTest::qWait(800);  // the first answer would have arrived by now
        // A replaced request ends silently: it reports neither its answer nor an abort.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().value<HttpResult>().text(), QStringLiteral("second"));
    }

    void abortReportsAborted() {
        TestHttpResponse slow = TestHttpResponse::text("x");
        slow.delayMs = 2000;
        server->route("/a", slow);
        HttpRequest r;
        QSignalSpy spy(&r, &HttpRequest::finished);
        r.get(server->url("/a"));
        QVERIFY(r.isRunning());
        r.abort();
        // No event loop has run since abort(), so the signal must come from within that call. This
        // is why waitResult(), which would attach its spy too late, is not used here.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().value<HttpResult>().failure, HttpResult::Failure::Aborted);
        QVERIFY(!r.isRunning());
    }

    void cachePolicy_data() {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("serverHits");
        QTest::newRow("cache allowed") << true << 1;
        QTest::newRow("cache bypassed") << false << 2;
    }
    void cachePolicy() {
        QFETCH(bool, allow);
        QFETCH(int, serverHits);
        // Each row gets a directory of its own, so the cache is empty at the first request and the
        // hits of one row cannot help the next.
        QTemporaryDir dir;
        HttpRequest::setCacheDirectory(dir.path());
        TestHttpResponse resp = TestHttpResponse::text("{\"a\":1}", 200, "application/json");
        // A lifetime of 600 s keeps the answer fresh for the second request, which then needs no
        // question to the server at all.
        resp.addHeader("Cache-Control", "max-age=600");
        server->route("/c", resp);
        for (int i = 0; i < 2; ++i) {
            // A new object each time shows that the cache outlives the single request.
            HttpRequest r;
            r.setCachePolicy(allow ? HttpRequest::CachePolicy::AllowCache : HttpRequest::CachePolicy::NoCache);
            r.get(server->url("/c"));
            const HttpResult res = waitResult(r);
            QVERIFY(res.ok());
            QCOMPARE(res.text(), QStringLiteral("{\"a\":1}"));
            // Only the second round with the cache allowed may be served from it; the first has to
            // fill it.
            QCOMPARE(res.fromCache, allow && i == 1);
        }
        QCOMPARE(server->requestCount("/c"), serverHits);
    }

    void tlsToPlainServerFails() {
        // Speaking TLS to a server that does not is a failed handshake, never a success.
        server->route("/s", TestHttpResponse::text("plain"));
        HttpRequest r;
        r.setIdleTimeout(3000);
        QUrl url = server->url("/s");
        url.setScheme("https");
        r.get(url);
        const HttpResult res = waitResult(r);
        QVERIFY(!res.ok());
        QCOMPARE(res.status, 0);
        // Either is right, since it depends on whether the plain server drops the connection or
        // waits for more of what it takes for a request.
        QVERIFY(res.failure == HttpResult::Failure::Network || res.failure == HttpResult::Failure::TimedOut);
    }

    void selfSignedCertificateIsRefused() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
        // The certificate names the address the client connects to, so a mismatch of names cannot
        // be the cause of the refusal. The key is written without a passphrase because QSslKey
        // below is given none.
        const int rc = QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                                     "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                                     "-addext", "subjectAltName=IP:127.0.0.1"});
        if (rc != 0) QSKIP("openssl could not make a certificate");
        QFile kf(key), cf(cert);
        QVERIFY(kf.open(QIODevice::ReadOnly) && cf.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(cf.readAll(), QSsl::Pem);
        QSslConfiguration serverConf = QSslConfiguration::defaultConfiguration();
        serverConf.setLocalCertificate(certificate);
        serverConf.setPrivateKey(QSslKey(kf.readAll(), QSsl::Rsa, QSsl::Pem));
        serverConf.setPeerVerifyMode(QSslSocket::VerifyNone);

        QSslServer tls;
        tls.setSslConfiguration(serverConf);
        int answered = 0;
        connect(&tls, &QSslServer::pendingConnectionAvailable, this, [&] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (auto* sock = qobject_cast<QSslSocket*>(tls.nextPendingConnection())) {
                connect(sock, &QSslSocket::readyRead, sock, [sock, &answered] {
                    if (!sock->readAll().contains("\r\n\r\n")) return;
                    // readyRead on a QSslSocket announces decrypted data, so this counts requests
                    // that came through a finished handshake.
                    ++answered;
                    sock->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret");
                    sock->disconnectFromHost();
                });
            }
        });
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/x").arg(tls.serverPort()));

        HttpRequest r;
        r.setIdleTimeout(5000);
        r.get(url);
        const HttpResult refused = waitResult(r);
        QCOMPARE(refused.failure, HttpResult::Failure::Network);
        QVERIFY(refused.body.isEmpty());
        // The client must break off during the handshake; a request sent before the certificate
        // was judged would already have given away its contents.
        QCOMPARE(answered, 0);

        // The same server is accepted once its certificate is trusted, so the
        // refusal above came from the verification.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        // The copy is taken before the certificate is added, so that the default can be put back
        // as it was.
        const QSslConfiguration before = trusted;
        trusted.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        // The default configuration affects new connections only. Dropping what the shared manager
        // keeps makes the second request shake hands afresh under the new trust.
        HttpRequest::manager()->clearConnectionCache();
        HttpRequest r2;
        r2.setIdleTimeout(5000);
        r2.get(url);
        const HttpResult ok = waitResult(r2);
        // Restored before the checks, because a failing QVERIFY2 returns at once and would leave
        // the certificate trusted for the rest of the process.
        QSslConfiguration::setDefaultConfiguration(before);
        QVERIFY2(ok.ok(), qPrintable(ok.errorText));
        QCOMPARE(ok.body, QByteArray("secret"));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
