// The storefront image cache: at most two loads at a time with the rest
// queued in order, at most 100 pictures with the least recently used giving
// way, emptying the queue, failures, and real loads of local files.
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Encodes a 4 x 4 picture in one colour. The buffer writes straight into out, so the bytes are
// complete once save returns. They have to be a real PNG, because the cache decodes what a fetch
// hands it and a load answers with a null image otherwise.
QByteArray pngBytes(QColor c) {
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// A fetch that completes only when the test says so.
struct ManualFetch {
    // One load the cache has started and not yet heard back from. Calling done with the ok flag,
    // the bytes and the error text ends that load.
    struct Pending {
        QString source;
        std::function<void(bool, const QByteArray&, const QString&)> done;
    };
    // Indexes shift as loads finish: with 0 and 1 running, completing index 1 lets load 2 start,
    // and the list then holds 0 and 2.
    QList<Pending> pending;
    QStringList started;  // sources in the order their loads started
    // Counts handed-over loads and never goes down, so a test can tell an answer from the cache
    // (count unchanged) from a new load (count one higher).
    int requests = 0;
    // The installed function keeps a pointer to this object, so the cache must not start a load
    // once the ManualFetch is gone. The QObject argument is ignored here.
    void install(ImageContentCache& cache) {
        cache.setFetch([this](const QString& s, QObject*, std::function<void(bool, const QByteArray&, const QString&)> d) {
            ++requests;
            started.append(s);
            pending.append({s, std::move(d)});
        });
    }
    void complete(int index, bool ok = true) {
        // The entry leaves the list before its callback runs, because the callback can start the
        // next waiting load at once, and that appends to the same list. The index must be in
        // range.
        Pending p = pending.takeAt(index);
        if (ok) p.done(true, pngBytes(Qt::red), {});
        else p.done(false, {}, QStringLiteral("404"));
    }
};
}  // namespace

class TestImageCache : public QObject {
    Q_OBJECT

private slots:
    void singleInstanceWithItsLimits() {
        StorefrontImageCache* c = StorefrontImageCache::getInstance();
        QCOMPARE(c, StorefrontImageCache::getInstance());
        QCOMPARE(c->cache->maxCacheEntries, 100);
        QCOMPARE(c->cache->maxActiveRequests, 2);
        QVERIFY(c->cache->enableQueueing);
        QVERIFY(c->cache->enableCaching);
    }

    void twoLoadsRunTheRestWaitInOrder() {
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        QStringList answered;
        for (int i = 0; i < 12; ++i) {
            const QString src = QStringLiteral("http://covers/%1.jpg").arg(i);
            cache.load(src, nullptr, [&answered, src](const QImage& img, const QString&) {
                // A null image is not recorded, so the final count of 12 means twelve pictures and
                // not just twelve callbacks.
                if (!img.isNull()) answered.append(src);
            });
        }
        QCOMPARE(cache.activeRequests(), 2);
        QCOMPARE(cache.queuedRequests(), 10);
        QCOMPARE(fetch.requests, 2);
        // Each finished load starts the next waiting one, in the order asked.
        fetch.complete(1);
        QCOMPARE(fetch.requests, 3);
        QCOMPARE(fetch.pending.last().source, QStringLiteral("http://covers/2.jpg"));
        // The list grows while it is drained: each completion can add the next waiting load.
        // Eleven loads are left here, 0 and 2 to 11, and the limit is checked after every one.
        while (!fetch.pending.isEmpty()) {
            fetch.complete(0);
            QVERIFY(cache.activeRequests() <= 2);
        }
        QCOMPARE(fetch.requests, 12);
        QStringList expectedOrder;
        for (int i = 0; i < 12; ++i) expectedOrder.append(QStringLiteral("http://covers/%1.jpg").arg(i));
        // Load 1 finished before load 0, yet the starting order is still the order of the
        // requests.
        QCOMPARE(fetch.started, expectedOrder);
        QCOMPARE(answered.size(), 12);
        QCOMPARE(cache.size(), 12);
    }

    void heldPicturesAnswerWithoutARequest() {
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        cache.load(QStringLiteral("a"), nullptr, {});
        fetch.complete(0);
        bool got = false;
        cache.load(QStringLiteral("a"), nullptr, [&](const QImage& img, const QString&) { got = !img.isNull(); });
        QVERIFY(got);  // at once, inside the call
        QCOMPARE(fetch.requests, 1);
    }

    void theLeastRecentlyUsedGivesWay() {
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        // Completes a load only if one was started. A held source leaves pending empty, and taking
        // index 0 from an empty list would be out of range.
        auto loadNow = [&](const QString& s) {
            cache.load(s, nullptr, {});
            if (!fetch.pending.isEmpty()) fetch.complete(0);
        };
        for (int i = 0; i < 100; ++i) loadNow(QString::number(i));
        QCOMPARE(cache.size(), 100);
        loadNow(QStringLiteral("0"));  // used again: now the most recent
        // Still 100, so the second request for "0" was answered from the cache and only moved it
        // to the recent end.
        QCOMPARE(fetch.requests, 100);
        loadNow(QStringLiteral("100"));
        QCOMPARE(cache.size(), 100);
        QVERIFY(cache.contains(QStringLiteral("0")));
        QVERIFY(!cache.contains(QStringLiteral("1")));  // used longest ago
        // The order of use is now 2 to 99, then 0, then 100, so bringing "1" back into the full
        // cache pushes out "2".
        loadNow(QStringLiteral("1"));  // requested again when next needed
        // The first 100 loads, then "100", then "1" for the second time.
        QCOMPARE(fetch.requests, 102);
        QVERIFY(!cache.contains(QStringLiteral("2")));
    }

    void emptyingTheQueueDropsOnlyWaitingRequests() {
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        cache.load(QStringLiteral("held"), nullptr, {});
        fetch.complete(0);
        int answers = 0;
        // With two slots, r1 and r2 start at once and the three w sources wait.
        for (const char* s : {"r1", "r2", "w1", "w2", "w3"})
            cache.load(QString(s), nullptr, [&](const QImage&, const QString&) { ++answers; });
        QCOMPARE(cache.queuedRequests(), 3);
        cache.clearQueue();
        QCOMPARE(cache.queuedRequests(), 0);
        fetch.complete(0);
        fetch.complete(0);
        QCOMPARE(answers, 2);  // the running loads still answer
        // held, r1 and r2. The finished loads found nothing waiting, so none of the w sources was
        // ever fetched.
        QCOMPARE(fetch.requests, 3);
        QVERIFY(!cache.contains(QStringLiteral("w1")));
        QVERIFY(cache.contains(QStringLiteral("held")));
        cache.load(QStringLiteral("w1"), nullptr, {});  // asked again: loaded now
        QCOMPARE(fetch.requests, 4);
    }

    // Renderers asking for a picture that is still loading share the one
    // load, whether they asked while it ran or waited behind other loads; a
    // failed load tells each of them.
    void oneLoadAnswersEveryRendererOfASource_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("loaded") << true;
        QTest::newRow("failed") << false;
    }
    void oneLoadAnswersEveryRendererOfASource() {
        QFETCH(bool, ok);
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        // Distinct requesters that outlive all the loads, so no answer is dropped because its
        // control is gone.
        QObject first, second, third;
        QList<QPair<bool, QString>> answers;  // picture or not, error
        auto record = [&answers](const QImage& img, const QString& e) { answers.append({!img.isNull(), e}); };
        cache.load(QStringLiteral("http://covers/a.jpg"), &first, record);
        cache.load(QStringLiteral("http://covers/b.jpg"), nullptr, {});
        cache.load(QStringLiteral("http://covers/c.jpg"), nullptr, {});  // waits
        cache.load(QStringLiteral("http://covers/a.jpg"), &second, record);
        cache.load(QStringLiteral("http://covers/c.jpg"), &third, record);  // waits behind, then joins
        // Only a and b were fetched. The second request for a joined the running load and took
        // neither a slot nor a place in the queue.
        QCOMPARE(fetch.requests, 2);
        fetch.complete(1);  // b: c starts
        QCOMPARE(fetch.started, (QStringList{"http://covers/a.jpg", "http://covers/b.jpg", "http://covers/c.jpg"}));
        QCOMPARE(cache.queuedRequests(), 0);
        // b has been removed and c appended, so pending is now a, c and index 0 is a.
        fetch.complete(0, ok);  // a
        QCOMPARE(answers.size(), 2);
        for (const auto& [picture, error] : answers) {
            QCOMPARE(picture, ok);
            QCOMPARE(error, ok ? QString() : QStringLiteral("404"));
        }
        QCOMPARE(cache.contains(QStringLiteral("http://covers/a.jpg")), ok);
        fetch.complete(0);  // c answers both of its requests
        // Two requests wait on c, but the first was made with an empty callback, so the count
        // rises by one, from 2 to 3.
        QCOMPARE(answers.size(), 3);
        QCOMPARE(fetch.requests, 3);
        QCOMPARE(cache.activeRequests(), 0);
        // After the failure, a new request loads again.
        cache.load(QStringLiteral("http://covers/a.jpg"), nullptr, {});
        // A loaded picture is held and needs no fetch. A failure stored nothing, so the same
        // source is fetched a fourth time.
        QCOMPARE(fetch.requests, ok ? 3 : 4);
    }

    void failuresReachTheControlAndStoreNothing() {
        ImageContentCache cache(100, 2);
        ManualFetch fetch;
        fetch.install(cache);
        QString error;
        cache.load(QStringLiteral("bad"), nullptr, [&](const QImage& img, const QString& e) {
            // QVERIFY returns from the lambda only. If it fails, error stays empty and the
            // comparison below fails too.
            QVERIFY(img.isNull());
            error = e;
        });
        fetch.complete(0, false);
        QCOMPARE(error, QStringLiteral("404"));
        QVERIFY(!cache.contains(QStringLiteral("bad")));
        QCOMPARE(cache.activeRequests(), 0);
    }

    void answersForAControlThatIsGoneAreDropped() {
        // One slot, so that a is running and b is still waiting when their control is deleted.
        ImageContentCache cache(100, 1);
        ManualFetch fetch;
        fetch.install(cache);
        auto* control = new QObject;
        int answers = 0;
        cache.load(QStringLiteral("a"), control, [&](const QImage&, const QString&) { ++answers; });
        cache.load(QStringLiteral("b"), control, [&](const QImage&, const QString&) { ++answers; });
        delete control;
        fetch.complete(0);
        QCOMPARE(answers, 0);
        QCOMPARE(fetch.requests, 1);  // the waiting request of the gone control is skipped
        // The load itself was not cancelled: its picture is kept for the next control that asks,
        // though nobody heard this answer.
        QVERIFY(cache.contains(QStringLiteral("a")));
    }

    void loadsLocalFiles() {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("cover.png"));
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::blue));
        // Closing flushes the bytes to disk, so the load cannot read a half-written file.
        f.close();
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("not a picture");
        b.close();
        ImageContentCache cache(100, 2);
        QImage got;
        QString error;
        int answers = 0;
        // The good file is asked for by file URL and the other two by plain path, so both ways of
        // naming a local file are covered.
        cache.load(QUrl::fromLocalFile(good).toString(), nullptr, [&](const QImage& img, const QString&) {
            got = img;
            ++answers;
        });
        cache.load(broken, nullptr, [&](const QImage&, const QString& e) {
            error = e;
            ++answers;
        });
        cache.load(dir.filePath(QStringLiteral("missing.png")), nullptr, [&](const QImage&, const QString&) { ++answers; });
        QCOMPARE(answers, 0);  // never inside the call
        // Runs the event loop until all three answers are in. The missing file has to answer as
        // well, or the count stops at 2 and this times out.
        QTRY_COMPARE(answers, 3);
        QCOMPARE(got.pixelColor(1, 1), QColor(Qt::blue));
        QVERIFY(!error.isEmpty());
        // Only the good picture is stored; the broken and the missing file leave no entry.
        QCOMPARE(cache.size(), 1);
    }
};

// QImage and its PNG coding work without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestImageCache)
#include "tst_imagecache.moc"
