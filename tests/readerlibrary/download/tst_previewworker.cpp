// The page-preview queue and its worker: queueing rules, the preview and
// thumbnail sizes, the worker as helper process and in-process, and the
// watchdog that frees the queue from a worker that never answers.
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/Worker.h"
#include "readerlibrary/workers/SwfWorker.h"
#include "readerlibrary/previews/PreviewJobQueue.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A minimal uncompressed page movie of w x h pixels with one red rectangle.
QByteArray pageMovie(int w, int h) {
    // Packs values into bytes from the highest bit down, as the movie format's bit fields need.
    // used counts the bits written so far, and a zero byte is appended whenever it reaches a
    // multiple of 8. Unused bits at the end therefore stay 0: put(1, 4) followed by put(0, 4)
    // gives the single byte 0x10.
    struct Bits {
        QByteArray out;
        int used = 0;
        void put(quint32 value, int n) {
            for (int i = n - 1; i >= 0; --i) {
                if (used % 8 == 0) out.append('\0');
                if ((value >> i) & 1) out[out.size() - 1] = char(out.at(out.size() - 1) | (0x80 >> (used % 8)));
                ++used;
            }
        }
    };
    // Five bits give the field width, 16, and four 16-bit fields follow: 69 bits, padded to 9
    // bytes. Coordinates are in twips, 20 to a pixel, and signed, so a side can be at most 32767
    // twips or 1638 whole pixels.
    auto rect = [](int x0, int x1, int y0, int y1) {
        Bits b;
        b.put(16, 5);
        for (int v : {x0, x1, y0, y1}) b.put(quint32(v) & 0xFFFF, 16);
        return b.out;
    };
    // Low byte first: u16(1) gives 01 00.
    auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); };
    // Uses the long tag header: the low six bits set to 0x3F announce a 32-bit length, and the
    // code sits above them. Code 9 gives 0x27F, written as 7F 02. The upper two length bytes are
    // fixed at 0, so a body must stay below 65536 bytes.
    auto tag = [&](int code, const QByteArray& body) { return u16(0x3F | (code << 6)) + QByteArray(1, char(body.size() & 0xFF)) + QByteArray(1, char(body.size() >> 8)) + QByteArray(2, '\0') + body; };

    // DefineShape (2): id 1, bounds, one red solid fill, a rectangle path.
    QByteArray shape = u16(1) + rect(0, w * 20, 0, h * 20);
    shape += QByteArray("\x01\x00\xFF\x00\x00", 5);   // one fill style: solid red
    shape += QByteArray(1, '\0');                      // no line styles
    Bits p;
    // One bit is enough to choose between no fill and the single fill style. The width set here is
    // the one in which the fill index is written further down.
    p.put(1, 4);   // fill bits
    p.put(0, 4);   // line bits
    // style change: move to (0,0), fill0 = 1
    p.put(0, 1);
    // The five flags say that only fill 0 and a move follow: no new styles, no line style, no fill
    // 1.
    p.put(0b00011, 5);
    // The move is given in fields one bit wide, as both distances are 0. The last of the four
    // values is the fill index.
    p.put(1, 5);
    p.put(0, 1);
    p.put(0, 1);
    p.put(1, 1);
    // Adds one straight edge relative to the current point. The format stores the field width less
    // 2, so 13 stands for 15-bit signed distances from -16384 to 16383. The mask keeps the two's
    // complement: -6000 becomes 26768 and is read back as -6000.
    auto line = [&](int dx, int dy) {
        p.put(1, 1);   // edge
        p.put(1, 1);   // straight
        p.put(15 - 2, 4);
        if (dx && dy) {
            p.put(1, 1);
            p.put(quint32(dx) & 0x7FFF, 15);
            p.put(quint32(dy) & 0x7FFF, 15);
        } else {
            p.put(0, 1);
            p.put(dx ? 0 : 1, 1);
            p.put(quint32(dx ? dx : dy) & 0x7FFF, 15);
        }
    };
    // Half a page side is w * 10 twips, so a page of 600 x 800 gets a rectangle of 300 x 400
    // pixels. The four edges end where they began, which closes the outline for the fill.
    line(w * 10, 0);
    line(0, h * 10);
    line(-w * 10, 0);
    line(0, -h * 10);
    p.put(0, 6);   // end of shape
    shape += p.out;
    // PlaceObject2: character and matrix present, depth 1, character 1, identity.
    const QByteArray place = QByteArray(1, char(0x06)) + u16(1) + u16(1) + QByteArray(1, '\0');
    // The frame rate is 8.8 fixed point, so 24 << 8 means 24 frames a second. The frame count of 1
    // follows.
    QByteArray body = rect(0, w * 20, 0, h * 20) + u16(24 << 8) + u16(1);
    // The background is white, which rendersPreviews() relies on to tell whether it gets painted.
    body += tag(9, QByteArray("\xFF\xFF\xFF", 3));
    body += tag(2, shape);
    body += tag(26, place);
    // Shows the frame with what has been placed so far, so it has to come after the shape and its
    // placement. Tag 0 then ends the movie.
    body += tag(1, {});
    body += tag(0, {});
    QByteArray head = QByteArray("FWS") + QByteArray(1, char(10));
    // The length counts the whole file, including the 8 header bytes: signature, version and the
    // length itself.
    const quint32 length = quint32(8 + body.size());
    for (int i = 0; i < 4; ++i) head.append(char((length >> (8 * i)) & 0xFF));
    return head + body;
}

// Creates the missing parent folders first. QVERIFY leaves only this helper, so a failed open
// marks the test as failed but the caller still runs on. The file is closed on return, so its
// bytes are written before a job for it can be added.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads the size without decoding the picture. A missing or unreadable file gives an invalid size,
// which fails the comparison with the expected one.
QSize imageSize(const QString& path) { return QImageReader(path).size(); }
}  // namespace

class TestPreviewWorker : public QObject {
    Q_OBJECT
private:
    // Replaced in init(), so a test's folder is deleted only after cleanup() has stopped the
    // worker.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pages;

    SwfWorkerManager* manager() { return SwfWorkerManager::instance(); }

private slots:
    void initTestCase() {
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") + "/src/app/kelbrin-preview-worker");
        QVERIFY2(!Workers::helperProgram().isEmpty(), "the preview helper program is built");
    }

    // The tests share one manager, so the settings they change are put back here: density, kind of
    // worker and watchdog time. The helper program isn't among them, so a test that replaces it
    // has to restore it itself.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        Runtime::setStorageDirectory(m_dir->path());
        m_pages = m_dir->path() + "/issue";
        manager()->setPageSize(QSize(720, 1280));
        Runtime::setScreenDpi(320);
        manager()->stopWorker();
        manager()->setUseHelperProcess(true);
        manager()->setWatchdogMs(10000);
    }

    void cleanup() { manager()->stopWorker(); }

    // Only names and existing files matter here, so the contents are no movies. The list is
    // compared directly after the calls, without waiting for a worker.
    void queueRules() {
        writeFile(m_pages + "/1/page1.swf", "x");
        writeFile(m_pages + "/2/page2.swf", "x");
        writeFile(m_pages + "/3/page3.swf", "x");
        writeFile(m_pages + "/3/page3preview.jpg", "x");
        const QString p1 = m_pages + "/1/page1.swf", p2 = m_pages + "/2/page2.swf";
        manager()->addJob(p1);
        manager()->addJob(p2);
        manager()->addJob("file://" + p1);
        QCOMPARE(manager()->workerJobs(), (QStringList{p1, p2}));
        manager()->addJob(p2, true);
        QCOMPARE(manager()->workerJobs(), (QStringList{p2, p1}));
        manager()->addJob(m_pages + "/3/page3.swf");
        // A page that already has its preview isn't queued, not even with the flag that puts a job
        // at the head.
        manager()->addJob(m_pages + "/3/page3.swf", true);
        QCOMPARE(manager()->workerJobs().size(), 2);
        writeFile(m_pages + "/4/page4", "x");
        writeFile(m_pages + "/4/page4preview.jpg", "x");
        manager()->addJob(m_pages + "/4/page4");   // no ".swf": its own name is the preview name
        QCOMPARE(manager()->workerJobs().size(), 2);
        manager()->stopWorker();
        QVERIFY(manager()->workerJobs().isEmpty());
    }

    // The indexed queue against its order rules. Steps: "a" appends, "^a"
    // puts at the head, "-a" removes (what the worker's answer does).
    void queueOrder_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("appends in order") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("duplicate keeps its place") << QStringList{"a", "b", "a"} << QStringList{"a", "b"};
        QTest::newRow("head moves the last") << QStringList{"a", "b", "c", "^c"} << QStringList{"c", "a", "b"};
        QTest::newRow("head moves the middle") << QStringList{"a", "b", "c", "^b"} << QStringList{"b", "a", "c"};
        QTest::newRow("head of the head") << QStringList{"a", "b", "^a"} << QStringList{"a", "b"};
        QTest::newRow("head of a new one") << QStringList{"a", "^x"} << QStringList{"x", "a"};
        QTest::newRow("removed from the middle") << QStringList{"a", "b", "c", "-b"} << QStringList{"a", "c"};
        QTest::newRow("removed one comes back at the end") << QStringList{"a", "b", "-a", "a"} << QStringList{"b", "a"};
        // The second removal would take out an entry that the move had left behind at the old
        // place.
        QTest::newRow("moved one is removed once") << QStringList{"a", "b", "^b", "-b", "-b"} << QStringList{"a"};
        QTest::newRow("unknown removal") << QStringList{"a", "-x"} << QStringList{"a"};
        QTest::newRow("emptied and refilled") << QStringList{"a", "-a", "^b", "a"} << QStringList{"b", "a"};
    }

    void queueOrder() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, order);
        PreviewJobQueue queue;
        for (const QString& step : steps) {
            if (step.startsWith('^')) queue.prepend(step.mid(1));
            else if (step.startsWith('-')) queue.remove(step.mid(1));
            else queue.append(step);
        }
        QCOMPARE(queue.toList(), order);
        QCOMPARE(queue.size(), order.size());
        QCOMPARE(queue.first(), order.value(0));
        for (const QString& path : order) QVERIFY(queue.contains(path));
        // Covers the paths that were removed as well: contains() must agree with the final order
        // for each path a step named, so an index entry that outlives its place in the queue fails
        // here.
        for (const QString& step : steps) {
            const QString path = step.startsWith('^') || step.startsWith('-') ? step.mid(1) : step;
            QCOMPARE(queue.contains(path), order.contains(path));
        }
    }

    void scales_data() {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        // The smaller ratio wins: 720 / 600 = 1.2 against 1280 / 800 = 1.6. In the next row the
        // height decides, with 1280 / 1600 = 0.8.
        QTest::newRow("portrait fits") << QSizeF(600, 800) << 720 << 1280 << 1.2;
        QTest::newRow("height bound") << QSizeF(600, 1600) << 720 << 1280 << 0.8;
        // 1.6 is 1280 / 800, the screen's long side over the page height. Fitting the page into
        // the 720 pixels of height would give 0.9 instead.
        QTest::newRow("landscape screen") << QSizeF(600, 800) << 1280 << 720 << 1.6;
    }
    void scales() {
        QFETCH(QSizeF, page);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QCOMPARE(SwfWorker::previewScale(page, width, height), scale);
        // 508 is 254 x 2.0, so the scale is 0.635. The page is fixed here and doesn't depend on
        // the row.
        QCOMPARE(SwfWorker::thumbnailScale(QSizeF(600, 800), 2.0) * 800, 508.0);
    }

    // Pages drawn by the helper process and in-process: previews fitted to
    // the screen, thumbnails 254 x scaling high, and a missing or broken movie
    // answered with an error and no file.
    void rendersPreviews_data() {
        QTest::addColumn<bool>("helper");
        QTest::addColumn<int>("dpi");
        QTest::newRow("helper process, 320 dpi") << true << 320;
        QTest::newRow("in-process, 320 dpi") << false << 320;
        QTest::newRow("helper process, 160 dpi") << true << 160;
    }
    void rendersPreviews() {
        QFETCH(bool, helper);
        QFETCH(int, dpi);
        Runtime::setScreenDpi(dpi);
        manager()->setUseHelperProcess(helper);
        writeFile(m_pages + "/1/page1.swf", pageMovie(600, 800));
        writeFile(m_pages + "/2/page2.swf", "not a movie at all");
        QStringList processed;
        // The handler refers to a local list while the manager outlives the test, so it is taken
        // off again by its id.
        const int id = manager()->pageProcessed.add([&](const QString& name) { processed.append(name); });
        // The broken movie goes first, so the good page is drawn only if the queue gets past a
        // failure.
        manager()->addJob(m_pages + "/2/page2.swf");
        manager()->addJob(m_pages + "/1/page1.swf");
        manager()->addJob(m_pages + "/9/page9.swf");   // never written
        QTRY_VERIFY_WITH_TIMEOUT(manager()->workerJobs().isEmpty() && !manager()->workingJob(), 20000);
        manager()->pageProcessed.remove(id);
        QCOMPARE(processed, QStringList{"page1preview.jpg"});
        // At scale 1.2 the page of 600 x 800 becomes 720 x 960. The thumbnail at 320 dpi has scale
        // 0.635, which gives 381 x 508; at 160 dpi none is written.
        QCOMPARE(imageSize(m_pages + "/1/page1preview.jpg"), QSize(720, 960));
        if (dpi > 160)
            QCOMPARE(imageSize(m_pages + "/1/page1.jpg"), QSize(381, 508));
        else
            QVERIFY(!QFileInfo::exists(m_pages + "/1/page1.jpg"));
        QImage preview(m_pages + "/1/page1preview.jpg");
        // The red rectangle covers the page's top-left quarter; the rest stays black.
        QVERIFY(qRed(preview.pixel(180, 240)) > 200 && qGreen(preview.pixel(180, 240)) < 60);
        // The centre of the opposite quarter. It is dark although the movie asks for a white
        // background, so that colour isn't painted into the preview.
        QVERIFY(qRed(preview.pixel(540, 720)) < 40);
        QVERIFY(!QFileInfo::exists(m_pages + "/2/page2preview.jpg"));
        // The worker ends once the queue is empty.
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->hasWorker(), 2000);
    }

    // A page folder whose name holds ".swf" still gets its page's preview,
    // beside the movie.
    void previewOfAMovieInAFolderNamedSwf() {
        manager()->setUseHelperProcess(false);
        // Cutting the path at the first ".swf" would end it inside the folder name, so only the
        // ending of the file name may be replaced.
        const QString movie = m_pages + "/page_3.swf.d/page3.swf";
        writeFile(movie, pageMovie(600, 800));
        manager()->addJob(movie);
        QTRY_VERIFY_WITH_TIMEOUT(manager()->workerJobs().isEmpty() && !manager()->workingJob(), 20000);
        QCOMPARE(imageSize(m_pages + "/page_3.swf.d/page3preview.jpg"), QSize(720, 960));
    }

    // A worker that never answers holds no job for ever: the watchdog drops
    // the job and kills the worker, and the queue goes on with a new worker.
    void watchdogRecovers() {
        const QString hang = m_dir->path() + "/hanging-worker";
        // exec puts sleep in the shell's place, so killing the worker process ends the sleep
        // itself and leaves no child behind.
        writeFile(hang, "#!/bin/sh\nexec sleep 600\n");
        QFile::setPermissions(hang, QFile::permissions(hang) | QFileDevice::ExeOwner);
        Workers::setHelperProgram(hang);
        manager()->setWatchdogMs(600);
        writeFile(m_pages + "/1/page1.swf", pageMovie(600, 800));
        writeFile(m_pages + "/2/page2.swf", pageMovie(600, 800));
        manager()->addJob(m_pages + "/1/page1.swf");
        manager()->addJob(m_pages + "/2/page2.swf");
        QTRY_VERIFY_WITH_TIMEOUT(manager()->workingJob(), 2000);
        // The first job is gone without an answer while the second is still waiting: a timeout
        // costs only the job in flight.
        QTRY_COMPARE_WITH_TIMEOUT(manager()->workerJobs(), QStringList{m_pages + "/2/page2.swf"}, 3000);
        // The next worker draws again.
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") + "/src/app/kelbrin-preview-worker");
        // The second job may have gone to a hanging worker too, so it can end by drawing or by
        // another timeout. That is why only the empty list is checked, not its preview.
        QTRY_VERIFY_WITH_TIMEOUT(manager()->workerJobs().isEmpty(), 5000);
        // Drawing may take longer than 600 ms, so the usual limit is restored before the page
        // dropped earlier is added again.
        manager()->setWatchdogMs(10000);
        manager()->addJob(m_pages + "/1/page1.swf");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_pages + "/1/page1preview.jpg"), 20000);
    }

    void stopWorkerWithJobInFlight() {
        writeFile(m_pages + "/1/page1.swf", pageMovie(600, 800));
        writeFile(m_pages + "/2/page2.swf", pageMovie(600, 800));
        manager()->addJob(m_pages + "/1/page1.swf");
        manager()->addJob(m_pages + "/2/page2.swf");
        QTRY_VERIFY_WITH_TIMEOUT(manager()->workingJob(), 2000);
        // Stopping has to clear the queue, the worker and the job in flight before it returns, as
        // the checks below don't wait.
        manager()->stopWorker();
        QVERIFY(manager()->workerJobs().isEmpty());
        QVERIFY(!manager()->hasWorker());
        QVERIFY(!manager()->workingJob());
        // This page was still in the queue when it was cleared. Adding it again shows that the
        // manager starts a new worker after a stop.
        manager()->addJob(m_pages + "/2/page2.swf");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_pages + "/2/page2preview.jpg"), 20000);
    }
};

QTEST_MAIN(TestPreviewWorker)
#include "tst_previewworker.moc"
