// Whole downloads from the demo publisher: statuses, progress, readiness,
// previews and reports; pause, resume, stop and the queue; the publisher's
// fault switches; and a download whose process is killed midway.
//
// The expected issue folder is made independently of the reader: the chunk
// files of each group are joined as they lie in the publisher's data folder
// and unpacked with Info-ZIP's unzip.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDomDocument>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "DemoPublisher.h"
#include "DownloadFixture.h"
#include "platform/core/AesCbc.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/FreeSpace.h"
#include "readerlibrary/download/GroupDownloader.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IssueCompleteness.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/shell/DownloadAlerts.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"

namespace {
using PubPtr = std::shared_ptr<PublicationModel>;

// A file that cannot be opened reads as empty, the same as a file of no bytes. A missing chunk
// therefore adds nothing to a joined group here, and the mistake shows only later, as a failed
// unpack or a differing hash.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keys are paths relative to root, so two trees in different places can be compared key by key.
// Folders are not recorded, so an empty folder makes no difference, while hidden files are listed
// and count as content. A root that does not exist gives an empty map, so callers must check for
// that before they compare.
QMap<QString, QByteArray> treeHashes(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path),
                     QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Md5));
    }
    return files;
}

// Follows one issue's status and percentage changes.
struct IssueWatch {
    QStringList statuses;
    QList<int> percents;
    bool readyHadMovie = false;
    bool readyWasOwned = false;
    bool readySeen = false;
    // Attach the watch before downloadPub, or the first "queued" is missed. The lists keep changes
    // in the order they were sent, which lets a test check short-lived statuses that a polling
    // wait could step over.
    explicit IssueWatch(const PubPtr& pub, QObject* context) {
        listen(pub.get(), PropertyChangeEvent::Type, [this, pub](Event& e) {
            auto& c = static_cast<PropertyChangeEvent&>(e);
            if (c.property() == QLatin1String("status")) statuses.append(c.newValue().toString());
            if (c.property() == QLatin1String("percent_downloaded")) percents.append(c.newValue().toInt());
            // Only the first change to ready is examined. The folder and the owned issues are
            // looked at inside the listener, because by the end of the download both would look
            // right even if readiness had been announced too early.
            if (c.property() == QLatin1String("is_ready_to_view") && c.newValue().toBool() && !readySeen) {
                readySeen = true;
                QDirIterator it(pub->pathToFolder(), {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
                readyHadMovie = it.hasNext();
                readyWasOwned = Pubstore::i()->ownedPubs().contains(pub);
            }
        }, context);
    }
};
}  // namespace

// The publisher and the alert recorder live for the whole run, while the storage folder, policy
// and queue are made anew for each test. State that the publisher keeps between tests, its faults
// and its request log, must therefore be cleared in init().
class TestDownloadPipeline : public QObject {
    Q_OBJECT
private:
    DemoPublisher m_publisher;
    // Replaced in init(), which deletes the folder of the test before. A test's files thus stay on
    // disk through cleanup(), while the queue and the worker are shut down.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage;
    // Filled on first use and kept across tests, since joining and unpacking an issue is slow and
    // depends only on the publisher's data folder, not on the test's storage.
    QMap<QString, QMap<QString, QByteArray>> m_reference;   // guid -> expected issue folder
    // Not owned: the presenter itself is handed to C in initTestCase(), and this pointer only
    // serves to read and clear what it recorded.
    RecordingAlertPresenter* m_alerts = nullptr;
    DownloadManager* m_queue = nullptr;
    // Read by makeQueue(), so that a queue made again in the middle of a test, as after a
    // simulated quit, gets the same policy as the one before it.
    DownloadPolicy m_policy;

    PubPtr issue(int index) {
        return DownloadFixture::issueModel(m_publisher.baseUrl(),
                                           DownloadFixture::catalogueIssue(m_publisher.dataDir(), index));
    }
    QString contentDir(const PubPtr& pub) const {
        return m_publisher.dataDir() + "/content/" + pub->guid();
    }

    // The issue folder as the publisher's files say it must be: groups joined
    // from the chunk files and unpacked with unzip.
    QMap<QString, QByteArray> reference(const PubPtr& pub) {
        if (m_reference.contains(pub->guid())) return m_reference.value(pub->guid());
        const QString content = contentDir(pub);
        const QJsonObject settings = DemoPublisher::settings();
        // The key and IV come from the publisher's settings and not from the reader's own
        // constants, so a wrong key in the reader cannot also spoil the expected result.
        const AesResult plain = AesCbc::decrypt(fileBytes(content + "/" + pub->guid() + ".gzip"),
                                                settings.value("aesKeyHex").toString(),
                                                settings.value("aesIvHex").toString(), AesCbc::Padding::None);
        QDomDocument doc;
        // An empty map stands for failure and is not cached. verifyComplete() refuses an empty
        // expectation, so a manifest that cannot be read fails the test instead of matching
        // everything.
        if (!plain.ok || !doc.setContent(DownloadManifestLoader::manifestText(plain.data))) return {};
        QTemporaryDir out;
        int n = 0;
        // Elements are taken in manifest order. Only MediaFileGroups holds a plain file; every
        // other group element is treated as a zip archive cut into chunks, so the chunks must be
        // joined in their listed order before unpacking.
        for (QDomElement g = doc.documentElement().firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
            QByteArray joined;
            for (QDomElement c = g.firstChildElement("Chunk"); !c.isNull(); c = c.nextSiblingElement("Chunk"))
                joined += fileBytes(content + "/" + c.text());
            if (g.tagName() == "MediaFileGroups") {
                // The file name is relative to the issue folder, so the guid is put in front.
                // Archive entries already begin with the guid and are unpacked straight into the
                // output folder; both kinds meet under the same guid folder, which is what gets
                // hashed.
                const QString target = out.path() + "/" + pub->guid() + "/" + g.firstChildElement("FileName").text();
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile f(target);
                f.open(QIODevice::WriteOnly);
                f.write(joined);
                continue;
            }
            const QString zip = m_dir->path() + QString("/ref%1.zip").arg(n++);
            QFile f(zip);
            f.open(QIODevice::WriteOnly);
            f.write(joined);
            // The archive must be closed before unzip starts, because another process reads it and
            // bytes still in this object's buffer would be missing from the file.
            f.close();
            QProcess unzip;
            // With -o unzip overwrites without asking; otherwise a file found in two groups would
            // make it wait for an answer that never comes. A later group wins over an earlier one.
            unzip.start("unzip", {"-o", "-qq", zip, "-d", out.path()});
            unzip.waitForFinished(60000);
            if (unzip.exitCode() > 1) return {};   // 1: warnings (backslash separators)
            // The archive lies beside the storage folder, and verifyNothingOutside() accepts
            // nothing but "storage" there, so it has to go before that check runs.
            QFile::remove(zip);
        }
        // unzip keeps the archive's "\" separators as part of the names
        // (the archives come from a Unix host); turn them into folders.
        for (const QString& name : QDir(out.path()).entryList(QDir::Files)) {
            // For example, a file named "GUID\page_001\page_001s.swf" at the top of the output
            // moves to GUID/page_001/page_001s.swf. Only the top level needs this, since such a
            // name is one flat file until it is split here.
            const QString target = out.path() + "/" + QString(name).replace('\\', '/');
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::rename(out.path() + "/" + name, target);
        }
        // Hashes are taken now because the temporary output folder is deleted on return; only the
        // map outlives this call.
        m_reference.insert(pub->guid(), treeHashes(out.path() + "/" + pub->guid()));
        return m_reference.value(pub->guid());
    }

    // A completed issue holds exactly the publisher's files, plus previews and
    // thumbnails of its page movies.
    void verifyComplete(const PubPtr& pub) {
        // A failing check marks the test as failed but by default returns only from this helper,
        // so the calling test carries on with its next line. The same holds for the other verify
        // helpers.
        QCOMPARE(pub->status(), DownloadStatus::COMPLETED);
        QCOMPARE(pub->percent_downloaded(), 100);
        QVERIFY(pub->is_ready_to_view());
        const auto expected = reference(pub);
        QVERIFY(!expected.isEmpty());
        const auto actual = treeHashes(pub->pathToFolder());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QVERIFY2(actual.contains(it.key()), qPrintable("missing " + it.key()));
            // A .jpg with the same folder and base name as a movie may have been replaced by the
            // reader's own thumbnail. For page_001s.jpg, cutting 4 characters and adding .swf
            // gives page_001s.swf; if the publisher has that movie, the image must exist but its
            // bytes are not compared.
            const bool thumbnail = it.key().endsWith(".jpg") &&
                                   expected.contains(it.key().left(it.key().size() - 4) + ".swf");
            if (!thumbnail) QVERIFY2(actual.value(it.key()) == it.value(), qPrintable("differs " + it.key()));
        }
        for (auto it = actual.begin(); it != actual.end(); ++it) {
            if (expected.contains(it.key())) continue;
            // The suffix "preview.jpg" has 11 characters, so page_001spreview.jpg leads back to
            // page_001s.swf. An extra image without such a movie in the same folder is reported,
            // as is any other leftover, such as a partial file.
            const bool preview = it.key().endsWith("preview.jpg") &&
                                 expected.contains(it.key().left(it.key().size() - 11) + ".swf");
            const bool thumbnail = it.key().endsWith(".jpg") &&
                                   expected.contains(it.key().left(it.key().size() - 4) + ".swf");
            QVERIFY2(preview || thumbnail, qPrintable("unexpected " + it.key()));
        }
    }

    // Nothing lies at the top of the storage directory but the issues' folders
    // and marker files, the local stores and the caches of other parts.
    void verifyNothingOutside(const QList<PubPtr>& pubs) {
        QStringList allowed = {"localstores"};
        for (const auto& p : pubs) allowed << p->guid() << p->guid() + ".xml";
        for (const QFileInfo& info : QDir(m_storage).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            // A name ending in "Cache" is accepted only for a folder; a plain file with such a
            // name still fails the check.
            const bool cache = info.isDir() && info.fileName().endsWith("Cache");
            QVERIFY2(allowed.contains(info.fileName()) || cache, qPrintable("unexpected " + info.fileName()));
        }
        // Looks one level above the storage folder, where a path that climbs out with ".." would
        // land first.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"storage"});
    }

    // What the reader keeps of an issue is its user's alone: the marker file
    // and every file below the issue folder 0600, the folders 0700.
    void verifyPrivate(const PubPtr& pub) {
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Offending paths are collected rather than failing on the first, so that one run names
        // them all. A file with mode 0640, for instance, is listed because of its group read bit.
        QStringList open;
        const auto check = [&](const QFileInfo& info) {
            if (info.permissions() & others) open << info.filePath();
        };
        check(QFileInfo(pub->downloadManifest()));
        check(QFileInfo(pub->pathToFolder()));
        QDirIterator it(pub->pathToFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) check(QFileInfo(it.next()));
        QVERIFY2(open.isEmpty(), qPrintable("readable by others: " + open.join(", ")));
    }

    // Counts log entries since the last clearLog() whose path ends with the suffix. A bare chunk
    // name matches that chunk in both demo issues; put the guid in front to count one issue alone.
    int requestsFor(const QString& suffix) const {
        int n = 0;
        for (const auto& r : m_publisher.requests())
            if (r.toObject().value("path").toString().endsWith(suffix)) ++n;
        return n;
    }

    // Runs the event loop in steps of 20 ms, which the download needs to move on at all. Use it
    // for statuses that last: one that comes and goes between two looks is missed, and IssueWatch
    // is the means for those.
    bool waitForStatus(const PubPtr& pub, const QString& status, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (pub->status() != status && t.elapsed() < ms) QTest::qWait(20);
        return pub->status() == status;
    }

    // The queue wired to the catalogue and the alerts as the owner does it.
    DownloadManager* makeQueue() {
        auto* queue = new DownloadManager([] { return Pubstore::i()->ownedPubs(); }, this, m_policy);
        // Without this connection a downloaded issue never enters the catalogue's owned issues,
        // which the queue itself reads through the callback above and which readyWasOwned checks.
        connect(queue, &DownloadManager::ownedIssueAdded, Pubstore::i(), &Pubstore::addOwnedPub);
        connect(queue, &DownloadManager::olderEditionRemoved, Pubstore::i(), &Pubstore::pubDeleted);
        new DownloadAlerts(queue, queue);
        return queue;
    }
    // A fresh queue, before any download starts, with the test's policy.
    void usePolicy(const DownloadPolicy& policy) {
        // Deleting the queue drops its downloads and connections, so this has to come before
        // downloadPub() and before a test connects to the queue or to one of its downloaders.
        delete m_queue;
        m_policy = policy;
        m_queue = makeQueue();
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") + "/src/app/kelbrin-preview-worker");
        auto alerts = std::make_unique<RecordingAlertPresenter>();
        // The plain pointer must be taken before the move, after which the local unique_ptr is
        // null.
        m_alerts = alerts.get();
        C::setAlertPresenter(std::move(alerts));
        // The alerts' texts come from the application's localized strings.
        QVERIFY(RM::loadCompiledBundles(qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app/assets/LocalizedStrings"));
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The path is resolved for the temporary folder, which exists, and "storage" is added
        // afterwards: canonicalFilePath() returns an empty string for a path that does not exist
        // yet.
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage);
        DownloadFixture::pointReaderAt(m_publisher.baseUrl(), m_storage);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        Runtime::setScreenDpi(240);   // scaling 1.5: thumbnails too
        m_policy = {};
        // An empty function takes away a probe that a test has set, so that the figures of
        // outOfSpace() do not reach other tests.
        FreeSpace::setProbe({});
        QVERIFY(m_publisher.clearFaults());
        QVERIFY(m_publisher.clearLog());
        m_alerts->alerts.clear();
        // Comes last because the queue is built from the policy and settings put in place above.
        m_queue = makeQueue();
    }

    void cleanup() {
        // A copy: every stop takes its downloader out of the queue.
        const QList<PublicationDownloader*> queued = m_queue->downloaders();
        // Stopping comes before deleting, since deletion alone leaves an issue's status and
        // percentage as they were, as quitDuringDownloadResumes() relies on.
        for (auto* d : queued) m_queue->stopDownloadingPub(d->pub);
        SwfWorkerManager::instance()->stopWorker();
        FreeSpace::setProbe({});
        QTest::qWait(50);
        delete m_queue;
        m_queue = nullptr;
    }

    void downloadsDemoEdition() {
        PubPtr pub = issue(0);
        IssueWatch watch(pub, this);
        m_queue->downloadPub(pub);
        QVERIFY(waitForStatus(pub, DownloadStatus::COMPLETED));
        // The full list is compared, so a repeated or additional status fails too. An issue that
        // is alone in the queue still passes through "queued" first.
        QCOMPARE(watch.statuses, (QStringList{"queued", "starting", "downloading", "completed"}));
        QVERIFY(std::is_sorted(watch.percents.begin(), watch.percents.end()));
        QCOMPARE(watch.percents.last(), 100);
        QVERIFY(watch.readySeen);
        QVERIFY(watch.readyHadMovie);
        QVERIFY(watch.readyWasOwned);
        QVERIFY(m_queue->downloaders().isEmpty());
        verifyComplete(pub);
        verifyNothingOutside({pub});

        // Every page gets its preview and, at scaling 1.5, its thumbnail.
        QStringList movies;
        QDirIterator it(pub->pathToFolder(), {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) movies << it.next();
        QVERIFY(!movies.isEmpty());
        for (const QString& movie : movies) {
            const QString preview = IssueFileNames::previewFileName(movie);
            // Previews come from a separate worker process and can lag behind the completed
            // status, hence a wait for each page instead of a single check.
            QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(preview), qPrintable(preview), 60000);
            const QSize size = QImageReader(preview).size();
            // The image must fit the 480 by 800 page and touch at least one of its sides. 480 by
            // 640 passes; 400 by 700 fits but was scaled too small and fails.
            QVERIFY(size.width() <= 480 && size.height() <= 800 && (size.width() == 480 || size.height() == 800));
            // The height is awaited and not mere existence, because the publisher may already have
            // delivered an image under the thumbnail's name.
            QTRY_VERIFY_WITH_TIMEOUT(QImageReader(IssueFileNames::thumbnailFileName(movie)).size().height() == 381,
                                     20000);
        }
        // Placed after the waits so that the previews and thumbnails made by the worker are
        // checked as well as the downloaded files.
        verifyPrivate(pub);

        // The start and the finish reach the publisher with every field.
        QTRY_COMPARE_WITH_TIMEOUT(m_publisher.reports().size(), 2, 5000);
        const QStringList fields = {"products_id", "reference", "percent_complete", "completed", "newsstand_push",
                                    "app_name", "app_version", "appID", "device_name", "os_name", "isAndroidApp",
                                    "auto_download", "zone_id", "latitude", "longitude"};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject params = m_publisher.reports().at(i).toObject().value("params").toObject();
            // Presence is checked on its own because a missing parameter also reads as an empty
            // string, which would pass the zone_id comparison below.
            for (const QString& f : fields) QVERIFY2(params.contains(f), qPrintable(f));
            QCOMPARE(params.value("products_id").toString(), QString::number(pub->id()));
            QCOMPARE(params.value("percent_complete").toString(), QString(i == 0 ? "0" : "100"));
            QCOMPARE(params.value("completed").toString(), QString(i == 0 ? "false" : "true"));
            QCOMPARE(params.value("device_name").toString(), QString("desktop"));
            QCOMPARE(params.value("isAndroidApp").toString(), QString("false"));
            QCOMPARE(params.value("auto_download").toString(), QString("false"));
            QCOMPARE(params.value("zone_id").toString(), QString(""));
            // This test sets no position on the queue. 500 is outside the range of both latitude
            // and longitude, so it cannot be taken for a real place.
            QCOMPARE(params.value("latitude").toString(), QString("500"));
            QCOMPARE(params.value("longitude").toString(), QString("500"));
            QCOMPARE(params.value("app_name").toString(), QString("kelbrin"));
        }

        // A second download reads the kept manifest and fetches only what is
        // not on the device.
        QVERIFY(m_publisher.clearLog());
        // A second model of the same issue, pointing at the same folder on the device, so what is
        // skipped is decided by the files there.
        PubPtr again = issue(0);
        m_queue->downloadPub(again);
        QVERIFY(waitForStatus(again, DownloadStatus::COMPLETED));
        QCOMPARE(requestsFor(".gzip"), 0);
        QCOMPARE(requestsFor("chunk_page_0001_000.bin"), 0);
    }

    // The second issue waits in the queue and starts after the first;
    // a pause lets the group in flight end and starts nothing else.
    void queueAndPause() {
        PubPtr a = issue(0), b = issue(1);
        IssueWatch watchB(b, this);
        // "a" is noted when the first issue completes and "b" when the second one starts, each
        // once. The order a, b therefore proves that the second did not start before the first was
        // done.
        QStringList order;
        listen(a.get(), PropertyChangeEvent::Type, [&](Event&) {
            if (a->status() == DownloadStatus::COMPLETED && !order.contains("a")) order << "a";
        }, this);
        listen(b.get(), PropertyChangeEvent::Type, [&](Event&) {
            if (b->status() == DownloadStatus::STARTING && !order.contains("b")) order << "b";
        }, this);
        // Slow chunks keep A in its group phase long enough to pause it.
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind::Hang, "*/chunk_page_0004_000.bin", 1, 500, -1, 1500}));
        m_queue->downloadPub(a);
        m_queue->downloadPub(b);
        QCOMPARE(b->status(), DownloadStatus::QUEUED);
        QCOMPARE(m_queue->downloaders().size(), 2);
        // Waiting for the request to arrive makes the pause land while this group is in flight,
        // not before or after it.
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("chunk_page_0004_000.bin") == 1, 20000);
        m_queue->pauseDownloadPub(a);
        QCOMPARE(a->status(), DownloadStatus::PAUSED);
        // The group in flight ends; no further group starts, nor does B.
        QTest::qWait(2500);
        // The whole log must stay the same size for another 700 ms, which rules out requests for
        // either issue and not just for the next page.
        const int seen = m_publisher.requests().size();
        QTest::qWait(700);
        QCOMPARE(m_publisher.requests().size(), seen);
        QCOMPARE(requestsFor("chunk_page_0005_000.bin"), 0);
        QCOMPARE(b->status(), DownloadStatus::QUEUED);
        QVERIFY(a->percent_downloaded() > 0 && a->percent_downloaded() < 100);
        // Resume goes on with the next group without fetching the finished one again.
        m_queue->downloadPub(a);
        QCOMPARE(a->status(), DownloadStatus::DOWNLOADING);
        // Waiting for B alone is enough, as B can only finish after A has left the head of the
        // queue; the order is confirmed next.
        QVERIFY(waitForStatus(b, DownloadStatus::COMPLETED, 90000));
        QCOMPARE(order, (QStringList{"a", "b"}));
        QCOMPARE(requestsFor("chunk_page_0004_000.bin"), 2);   // once per issue
        verifyComplete(a);
        verifyComplete(b);
        QCOMPARE(watchB.statuses.first(), QString("queued"));
        verifyNothingOutside({a, b});
    }

    void stopResetsAndStartsNext() {
        PubPtr a = issue(0), b = issue(1);
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind::Hang, "*/chunk_page_0002_000.bin", 1, 500, -1, 0}));
        m_queue->downloadPub(a);
        m_queue->downloadPub(b);
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("chunk_page_0002_000.bin") == 1, 20000);
        QVERIFY(a->percent_downloaded() > 0);
        m_queue->stopDownloadingPub(a);
        // A stop, unlike a pause, clears status and percentage at once and takes the downloader
        // away. The next issue is already starting when the call returns, with no event loop run
        // in between.
        QCOMPARE(a->status(), QString());
        QCOMPARE(a->percent_downloaded(), 0);
        QVERIFY(!m_queue->getDownloaderForPub(a));
        QCOMPARE(b->status(), DownloadStatus::STARTING);
        QVERIFY(m_publisher.clearFaults());
        QVERIFY(waitForStatus(b, DownloadStatus::COMPLETED));
        // The stopped issue is not touched by what its group still did.
        QCOMPARE(a->status(), QString());
        QCOMPARE(a->percent_downloaded(), 0);
        verifyComplete(b);
    }

    void faults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("chunk");   // of the first issue only
        // How often the fault strikes; -1 means each time until the faults are cleared.
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("afterBytes");
        QTest::addColumn<bool>("completes");   // without a retry by the user
        QTest::addColumn<int>("requests");     // of the faulty path; -1: not checked
        using K = DemoPublisher::FaultKind;
        // Two failed requests and the one that succeeds make 3. In the next row no request
        // succeeds, and the group is given up after 5.
        QTest::newRow("chunk fails twice then arrives") << int(K::Status) << "chunk_page_0003_000.bin" << 2 << -1 << true << 3;
        QTest::newRow("chunk fails five times") << int(K::Status) << "chunk_page_0003_000.bin" << -1 << -1 << false << 5;
        QTest::newRow("damaged group once") << int(K::Damage) << "chunk_page_0002_000.bin" << 1 << 200 << true << 2;
        // A damaged chunk arrives in full, so the fault shows only when the group is unpacked and
        // the download of the group is repeated: one first download and three more make 4
        // requests.
        QTest::newRow("damaged group always") << int(K::Damage) << "chunk_page_0002_000.bin" << -1 << 200 << false << 4;
        QTest::newRow("truncated last chunk") << int(K::Truncate) << "chunk_media_0000_003.bin" << 1 << -1 << true << 2;
        QTest::newRow("connection closed mid-body") << int(K::CloseMidBody) << "chunk_media_0000_001.bin" << 1 << -1 << true << 2;
        QTest::newRow("hanging chunk") << int(K::Hang) << "chunk_media_0000_002.bin" << 1 << -1 << true << 2;
        QTest::newRow("hanging media file") << int(K::Hang) << "chunk_file_0000_001.bin" << -1 << -1 << false << 5;
    }
    void faults() {
        QFETCH(int, kind);
        QFETCH(QString, chunk);
        QFETCH(int, times);
        QFETCH(int, afterBytes);
        QFETCH(bool, completes);
        QFETCH(int, requests);
        DownloadPolicy policy;
        // A hanging chunk is given up after 800 ms without data, which keeps the hanging rows
        // short; the last row goes through this five times.
        policy.chunkIdleTimeoutMs = 800;
        policy.unpackDelayMs = 10;
        usePolicy(policy);
        PubPtr pub = issue(0), next = issue(1);
        // The guid limits both the fault and the request count to the first issue, so the second
        // one can show that the queue goes on undisturbed.
        const QString faulty = pub->guid() + "/chunks/" + chunk;
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind(kind), "*/" + faulty, times, 500, afterBytes, 0}));
        int stalled = 0;
        m_queue->downloadPub(pub);
        m_queue->downloadPub(next);
        // The downloader exists only once downloadPub() has been called, so the connection cannot
        // be made earlier. The signal is expected once per failed issue, not once per attempt.
        connect(m_queue->getDownloaderForPub(pub), &PublicationDownloader::stalled, this, [&] { ++stalled; });
        if (completes) {
            QVERIFY(waitForStatus(pub, DownloadStatus::COMPLETED));
            verifyComplete(pub);
        } else {
            // The issue shows the failure, is not complete, and the queue goes on.
            QVERIFY(waitForStatus(pub, DownloadStatus::DOWNLOAD_ERROR, 90000));
            QCOMPARE(stalled, 1);
            QVERIFY(pub->percent_downloaded() < 100);
            // A failed issue keeps its downloader, which is what the retry below starts again. It
            // is not retried by itself: it still shows the error after the next issue has
            // completed.
            QVERIFY(m_queue->getDownloaderForPub(pub));
            QVERIFY(waitForStatus(next, DownloadStatus::COMPLETED));
            QCOMPARE(pub->status(), DownloadStatus::DOWNLOAD_ERROR);
            QVERIFY(m_alerts->alerts.isEmpty());
            // The user's retry runs the failed group again.
            QVERIFY(m_publisher.clearFaults());
            m_queue->downloadPub(pub);
            QVERIFY(waitForStatus(pub, DownloadStatus::COMPLETED));
            verifyComplete(pub);
        }
        // The retry runs with the faults cleared and needs one request more. The row with 5
        // failing requests thus ends at 6, and the one that is always damaged at 5.
        if (completes)
            QCOMPARE(requestsFor(faulty), requests);
        else
            QCOMPARE(requestsFor(faulty), requests + 1);   // the failed runs and the retry
        verifyNothingOutside({pub, next});
    }

    void manifestHangs() {
        DownloadPolicy policy;
        policy.manifestIdleTimeoutMs = 500;
        usePolicy(policy);
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind::Hang, "*.gzip", -1, 500, -1, 0}));
        PubPtr pub = issue(0);
        m_queue->downloadPub(pub);
        // An issue whose manifest never arrives leaves the queue, unlike one whose group fails:
        // its status is cleared, no marker file stays behind, and the user gets one alert.
        QTRY_VERIFY_WITH_TIMEOUT(!m_queue->getDownloaderForPub(pub), 5000);
        QCOMPARE(pub->status(), QString());
        QCOMPARE(m_alerts->alerts.size(), 1);
        QCOMPARE(m_alerts->alerts.first().message, QString("This publication is not available on android"));
        QVERIFY(!QFileInfo::exists(pub->downloadManifest()));
    }

    void outOfSpace_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("whole issue does not fit") << true;
        QTest::newRow("group does not fit") << false;
    }
    void outOfSpace() {
        QFETCH(bool, atStart);
        // Atomic, so that the count holds even if the probe is called from more than one thread.
        std::atomic_int calls{0};
        // At the start the estimate fails; or it passes and every unpack fails.
        FreeSpace::setProbe([&calls, atStart](const QString&) -> qint64 {
            // With atStart set, each call reports 1000 and the counter is not touched. Otherwise
            // the first call reports 2 to the power of 40, enough for the estimate, and later
            // calls report 1000. The cast is needed because shifting a plain int by 40 is
            // undefined.
            return (atStart || calls++ > 0) ? 1000 : qint64(1) << 40;
        });
        DownloadPolicy policy;
        policy.unpackDelayMs = 10;
        usePolicy(policy);
        PubPtr pub = issue(0);
        m_queue->downloadPub(pub);
        if (atStart) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_queue->getDownloaderForPub(pub), 10000);
            QCOMPARE(pub->status(), QString());
            QTRY_VERIFY(!QFileInfo::exists(pub->downloadManifest()));
        } else {
            QVERIFY(waitForStatus(pub, DownloadStatus::DOWNLOAD_ERROR));
            // No group could be unpacked, so there is no page to show and the issue must not be
            // offered for reading.
            QVERIFY(!pub->is_ready_to_view());
        }
        QCOMPARE(m_alerts->alerts.size(), 1);
        QCOMPARE(m_alerts->alerts.first().message, RM::s("store.download.error.outofspace"));
        QCOMPARE(m_alerts->alerts.first().title, RM::s("store.download.error.title"));
        QVERIFY(pub->status() != DownloadStatus::COMPLETED);
    }

    // The reader closed while a page chunk is held: the issue keeps its
    // status and percentage and is not whole; the next start's request
    // fetches what is missing, and only then is it complete.
    void quitDuringDownloadResumes() {
        // The fault repeats without end, so the downloader's own retries hang too and the issue
        // cannot complete before the queue is deleted.
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind::Hang, "*/chunk_page_0009_000.bin", -1, 500, -1, 0}));
        PubPtr pub = issue(0);
        m_queue->downloadPub(pub);
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("chunk_page_0009_000.bin") >= 1, 30000);
        const int percent = pub->percent_downloaded();
        QVERIFY(percent > 0 && percent < 100);
        QVERIFY(pub->is_ready_to_view());

        // Deliberately without stopDownloadingPub(), which would reset the status and percentage
        // that must survive here.
        delete m_queue;   // the end of the process
        m_queue = makeQueue();
        QCOMPARE(pub->status(), DownloadStatus::DOWNLOADING);
        QCOMPARE(pub->percent_downloaded(), percent);
        QVERIFY(!IssueCompleteness::isComplete(m_storage, pub->guid()));

        QVERIFY(m_publisher.clearFaults());
        // From here the log covers only the resumed run, so the zero counts below prove that the
        // manifest and the first page were taken from the device.
        QVERIFY(m_publisher.clearLog());
        m_queue->downloadPub(pub);
        QVERIFY(waitForStatus(pub, DownloadStatus::COMPLETED));
        QCOMPARE(requestsFor(".gzip"), 0);
        QCOMPARE(requestsFor("chunk_page_0001_000.bin"), 0);
        QCOMPARE(requestsFor("chunk_page_0009_000.bin"), 1);
        QVERIFY(IssueCompleteness::isComplete(m_storage, pub->guid()));
        verifyComplete(pub);
        verifyNothingOutside({pub});
    }

    // Killed in the middle of a download and started again, the issue is
    // found unfinished and resumes to a complete, readable issue.
    void resumesAfterKill() {
        QVERIFY(m_publisher.setFault({DemoPublisher::FaultKind::Hang, "*/chunk_page_0009_000.bin", -1, 500, -1, 0}));
        QProcess runner;
        // Only the error output is passed through to the test's own; standard output stays
        // captured, since the statuses printed there are read after the kill.
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(qEnvironmentVariable("READER_BUILD_DIR") + "/tests/readerlibrary/download/download_runner",
                     {m_publisher.baseUrl().toString(), m_storage, m_publisher.dataDir(), "0"});
        QVERIFY(runner.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("chunk_page_0009_000.bin") >= 1, 30000);
        // The process gets no chance to tidy up or save, so the resume has only what was already
        // on disk to go by.
        runner.kill();
        QVERIFY(runner.waitForFinished());
        const QString output = QString::fromUtf8(runner.readAllStandardOutput());
        // Shows that the kill came at the right time: the download had begun and had not finished.
        QVERIFY2(output.contains("status downloading") && !output.contains("status completed"), qPrintable(output));
        QVERIFY(m_publisher.clearFaults());
        QVERIFY(m_publisher.clearLog());

        PubPtr pub = issue(0);
        QVERIFY(QFileInfo::exists(pub->downloadManifest()));   // on the device, unfinished
        m_queue->downloadPub(pub);
        QVERIFY(waitForStatus(pub, DownloadStatus::COMPLETED));
        QCOMPARE(requestsFor(".gzip"), 0);
        QCOMPARE(requestsFor("chunk_page_0001_000.bin"), 0);
        QCOMPARE(requestsFor("chunk_page_0009_000.bin"), 1);
        verifyComplete(pub);
        verifyNothingOutside({pub});
    }
};

// The class is declared with Q_OBJECT in a source file, so its generated moc code has to be
// included after it; without that the test does not link.
QTEST_MAIN(TestDownloadPipeline)
#include "tst_downloadpipeline.moc"
