// The download queue and the issue downloader against small issues served by
// a local HTTP server: queue order and resumes, the percentage, skipped and
// present groups, readiness and auto-open, the older edition, hostile
// media-file targets, imported issues with on-demand assets, the on-demand
// deleter and the report's parameters.
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include "TestHttpServer.h"
#include "platform/core/AesCbc.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/GroupDownloader.h"
#include "readerlibrary/download/IncrementDownLoadCount.h"
#include "readerlibrary/download/OnDemandDeleter.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IssueCompleteness.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/shell/DownloadAlerts.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"

namespace {
using PubPtr = std::shared_ptr<PublicationModel>;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray zipBytes(const QList<QPair<QString, QByteArray>>& entries, const QString& scratch) {
    ZipWriter w;
    w.open(scratch);
    for (const auto& e : entries) w.addBytes(e.first, e.second);
    w.close();
    return fileBytes(scratch);
}

// One issue: an encrypted manifest and its chunk files, served over HTTP or
// laid out in a folder (an imported issue).
struct FakeIssue {
    QString guid;
    int id = 0;
    QString scratch;
    struct Group {
        QString element;
        QStringList fileNames;
        QList<QByteArray> chunks;
    };
    QList<Group> groups;
    // The manifest's chunk size; 0: the length of the chunks, every group's
    // chunks but its last being one chunk long.
    qint64 chunkSize = 0;
    qint64 effectiveChunkSize() const {
        if (chunkSize > 0) return chunkSize;
        qint64 size = 0;
        for (const Group& g : groups)
            for (int c = 0; c + 1 < g.chunks.size(); ++c) size = qMax<qint64>(size, g.chunks[c].size());
        if (size == 0)
            for (const Group& g : groups)
                for (const QByteArray& c : g.chunks) size = qMax<qint64>(size, c.size());
        return size;
    }

    void zipGroup(const QString& element, const QStringList& names, const QList<QPair<QString, QByteArray>>& entries,
                  int pieces = 1) {
        const QByteArray zip = zipBytes(entries, scratch + "/" + guid + QString::number(groups.size()) + ".zip");
        Group g{element, names, {}};
        const int size = int(zip.size() / pieces) + 1;
        for (int i = 0; i < pieces; ++i) g.chunks << zip.mid(i * size, size);
        groups << g;
    }
    void fileGroup(const QStringList& names, const QList<QByteArray>& chunks) {
        groups << Group{"MediaFileGroups", names, chunks};
    }
    QString chunkName(int g, int c) const { return QString("chunks/c_%1_%2.bin").arg(g).arg(c); }
    // Chunks the manifest names otherwise than where they are laid out.
    QHash<QString, QString> listedAs;
    QByteArray manifest() const {
        QByteArray xml =
            "<DownloadManifest PublicationChunkSize=\"" + QByteArray::number(effectiveChunkSize()) + "\">";
        for (int g = 0; g < groups.size(); ++g) {
            xml += "<" + groups[g].element.toUtf8() + " ChunkCount=\"" + QByteArray::number(groups[g].chunks.size()) + "\">";
            for (const QString& n : groups[g].fileNames) xml += "<FileName>" + n.toHtmlEscaped().toUtf8() + "</FileName>";
            for (int c = 0; c < groups[g].chunks.size(); ++c)
                xml += "<Chunk>" + listedAs.value(chunkName(g, c), chunkName(g, c)).toHtmlEscaped().toUtf8() + "</Chunk>";
            xml += "</" + groups[g].element.toUtf8() + ">";
        }
        xml += "</DownloadManifest>";
        xml += QByteArray(16 - xml.size() % 16, '\0');
        return AesCbc::encrypt(xml, DownloadManifestLoader::manifestKeyHex(), DownloadManifestLoader::manifestIvHex(),
                               AesCbc::Padding::None).data;
    }
    void serve(TestHttpServer& server, int manifestDelayMs = 0) const {
        TestHttpResponse m = TestHttpResponse::text(manifest());
        m.delayMs = manifestDelayMs;
        server.route(("/i/" + guid + "/" + guid + ".gzip").toUtf8(), m);
        for (int g = 0; g < groups.size(); ++g)
            for (int c = 0; c < groups[g].chunks.size(); ++c)
                server.route(("/i/" + guid + "/" + chunkName(g, c)).toUtf8(), TestHttpResponse::text(groups[g].chunks[c]));
    }
    void layOut(const QString& folder) const {
        writeBytes(folder + "/" + guid + ".gzip", manifest());
        for (int g = 0; g < groups.size(); ++g)
            for (int c = 0; c < groups[g].chunks.size(); ++c) writeBytes(folder + "/" + chunkName(g, c), groups[g].chunks[c]);
    }
    PubPtr model(const QString& url) const {
        auto pub = std::make_shared<PublicationModel>();
        pub->setId(id);
        pub->setName("Issue " + guid.left(4));
        pub->setGuid(guid);
        pub->setUrl(url);
        return pub;
    }
    PubPtr model(const TestHttpServer& server) const { return model(server.url("/i/" + guid + "/" + guid + ".zip").toString()); }
};

QString uid(int n) { return QString("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QChar('0')).toUpper(); }

bool waitForStatus(const PubPtr& pub, const QString& status, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (pub->status() != status && t.elapsed() < ms) QTest::qWait(10);
    return pub->status() == status;
}
}  // namespace

class TestDownloadQueue : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage;
    std::unique_ptr<TestHttpServer> m_server;
    RecordingAlertPresenter* m_alerts = nullptr;
    DownloadManager* m_queue = nullptr;

    FakeIssue issue(int n) {
        FakeIssue i;
        i.guid = uid(n);
        i.id = 5000 + n;
        i.scratch = m_dir->path();
        return i;
    }
    int reports() const { return m_server->requestCount("/report"); }
    QByteArray chunkPath(const FakeIssue& i, int g, int c) const {
        return ("/i/" + i.guid + "/" + i.chunkName(g, c)).toUtf8();
    }

    // The queue wired to the catalogue and the alerts as the owner does it.
    DownloadManager* makeQueue(DownloadPolicy policy = {}) {
        auto* queue = new DownloadManager([] { return Pubstore::i()->ownedPubs(); }, this, policy);
        connect(queue, &DownloadManager::ownedIssueAdded, Pubstore::i(), &Pubstore::addOwnedPub);
        connect(queue, &DownloadManager::olderEditionRemoved, Pubstore::i(), &Pubstore::pubDeleted);
        new DownloadAlerts(queue, queue);
        return queue;
    }

private slots:
    void initTestCase() {
        auto alerts = std::make_unique<RecordingAlertPresenter>();
        m_alerts = alerts.get();
        C::setAlertPresenter(std::move(alerts));
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") + "/src/app/kelbrin-preview-worker");
        RM::loadCompiledBundles(qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app/assets/LocalizedStrings");
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage);
        Runtime::setStorageDirectory(m_storage);
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_server->route("/report", TestHttpResponse::text("<result success=\"true\"/>", 200, "text/xml"));
        AP::i()->incrementDownloadUrl = m_server->url("/report").toString();
        AP::i()->autoOpenPub = false;
        AP::i()->viewingPublication = false;
        m_alerts->alerts.clear();
        m_queue = makeQueue();
    }

    void cleanup() {
        // A copy: every stop takes its downloader out of the queue.
        const QList<PublicationDownloader*> queued = m_queue->downloaders();
        for (auto* d : queued) m_queue->stopDownloadingPub(d->pub);
        SwfWorkerManager::instance()->stopWorker();
        QTest::qWait(20);
        delete m_queue;
        m_queue = nullptr;
        // The stores are written while their folder still exists.
        LocalStore::flushAll();
    }

    // The head still fetching its manifest is resumed again by every new
    // request, without a second start; others wait; same ids share one
    // downloader; a pause in the start phase ends with the manifest.
    void queueRules() {
        FakeIssue a = issue(1), b = issue(2);
        a.fileGroup({"media/a.bin"}, {"A1", "A2"});
        b.fileGroup({"media/b.bin"}, {"B1"});
        a.serve(*m_server, 1500);
        b.serve(*m_server);
        PubPtr pa = a.model(*m_server), pb = b.model(*m_server), paCopy = a.model(*m_server);
        QList<int> lengths;
        const auto id = connect(m_queue, &DownloadManager::queueChanged, this,
                                [&] { lengths << int(m_queue->downloaders().size()); });

        m_queue->downloadPub(pa);
        QCOMPARE(pa->status(), DownloadStatus::STARTING);
        m_queue->downloadPub(pb);
        QCOMPARE(pb->status(), DownloadStatus::QUEUED);
        QCOMPARE(pa->status(), DownloadStatus::STARTING);
        m_queue->downloadPub(paCopy);
        QCOMPARE(m_queue->downloaders().size(), 2);
        QCOMPARE(m_queue->getDownloaderForPub(paCopy), m_queue->getDownloaderForPub(pa));

        m_queue->pauseDownloadPub(pa);
        QCOMPARE(pa->status(), DownloadStatus::PAUSED);
        // A stop request for an issue that is not queued resumes the head.
        m_queue->stopDownloadingPub(issue(3).model(*m_server));
        QCOMPARE(pa->status(), DownloadStatus::STARTING);
        QCOMPARE(pb->status(), DownloadStatus::QUEUED);
        m_queue->pauseDownloadPub(pa);

        QVERIFY(waitForStatus(pb, DownloadStatus::COMPLETED));
        QCOMPARE(pa->status(), DownloadStatus::COMPLETED);   // the pause ended with the manifest
        QCOMPARE(m_server->requestCount(("/i/" + a.guid + "/" + a.guid + ".gzip").toUtf8()), 1);
        QTRY_COMPARE(reports(), 4);   // one start and one finish each
        QCOMPARE(fileBytes(pa->pathToFolder() + "/media/a.bin"), QByteArray("A1A2"));
        disconnect(id);
        QCOMPARE(lengths.first(), 1);
        QCOMPARE(lengths.last(), 0);
        QVERIFY(m_queue->downloaders().isEmpty());
    }

    // Pausing the only running download leaves the others waiting; the next
    // request resumes the paused head, not the new one.
    void pauseKeepsHead() {
        FakeIssue a = issue(1), b = issue(2);
        a.fileGroup({"media/a.bin"}, {"A1"});
        a.fileGroup({"media/a2.bin"}, {"A2"});
        a.fileGroup({"media/a3.bin"}, {"A3"});
        b.fileGroup({"media/b.bin"}, {"B1"});
        a.serve(*m_server);
        b.serve(*m_server);
        // A's second group only after a while, so that the pause lands between groups.
        TestHttpResponse slow = TestHttpResponse::text("A2");
        slow.delayMs = 800;
        m_server->route(("/i/" + a.guid + "/" + a.chunkName(1, 0)).toUtf8(), slow);
        PubPtr pa = a.model(*m_server), pb = b.model(*m_server);
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::DOWNLOADING));
        QTRY_VERIFY(m_server->requestCount(("/i/" + a.guid + "/" + a.chunkName(1, 0)).toUtf8()) == 1);
        m_queue->pauseDownloadPub(pa);
        // The group in flight ends; nothing follows it.
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(pa->pathToFolder() + "/media/a2.bin"), QByteArray("A2"), 10000);
        QTest::qWait(300);
        QCOMPARE(pa->status(), DownloadStatus::PAUSED);
        QCOMPARE(m_server->requestCount(("/i/" + a.guid + "/" + a.chunkName(2, 0)).toUtf8()), 0);
        m_queue->downloadPub(pb);
        QCOMPARE(pa->status(), DownloadStatus::DOWNLOADING);
        QCOMPARE(pb->status(), DownloadStatus::QUEUED);
        QCOMPARE(pa->queueState(), QueueState::Running);
        QCOMPARE(pb->queueState(), QueueState::Waiting);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QVERIFY(waitForStatus(pb, DownloadStatus::COMPLETED));
        QCOMPARE(m_server->requestCount(("/i/" + a.guid + "/" + a.chunkName(1, 0)).toUtf8()), 1);
        QCOMPARE(pa->queueState(), QueueState::None);
        QCOMPARE(pb->queueState(), QueueState::None);
    }

    // The percentage is cut to whole numbers; a page group of non-movies
    // counts as present and is never fetched.
    void percentAndSkippedGroup() {
        FakeIssue a = issue(1);
        a.zipGroup("PageGroup", {"page_001s.jpg", uid(9) + "x.swf"}, {{a.guid + "\\x.jpg", "x"}});
        a.fileGroup({"media/a.bin"}, {"A1", "A2"});
        a.serve(*m_server);
        PubPtr pa = a.model(*m_server);
        QList<int> percents;
        listen(pa.get(), PropertyChangeEvent::Type, [&](Event& e) {
            auto& c = static_cast<PropertyChangeEvent&>(e);
            if (c.property() == "percent_downloaded") percents << c.newValue().toInt();
        }, this);
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(percents, (QList<int>{33, 66, 100}));
        QCOMPARE(m_server->requestCount(("/i/" + a.guid + "/" + a.chunkName(0, 0)).toUtf8()), 0);
    }

    void pageMovieFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("page movie") << "page_011s.swf" << "page_011";
        QTest::newRow("short") << "ab.swf" << "a";
        QTest::newRow("dots") << "a.b.swf" << "a.";
    }
    void pageMovieFolder() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(PublicationDownloader::pageMovieFolder(name), folder);
    }

    // Page groups already on the device: the download finishes at once and
    // reports its finish.
    void pageGroupsOnDevice() {
        FakeIssue a = issue(1);
        a.zipGroup("PageGroup", {"page_001s.swf", "page_001s.jpg"}, {{a.guid + "\\page_001\\page_001s.swf", "m"}});
        a.zipGroup("PageGroup", {"page_002s.swf"}, {{a.guid + "\\page_002\\page_002s.swf", "m"}});
        a.serve(*m_server);
        PubPtr pa = a.model(*m_server);
        writeBytes(pa->pathToFolder() + "/page_001/page_001s.swf", "m");
        writeBytes(pa->pathToFolder() + "/page_002/page_002s.swf", "m");
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(pa->percent_downloaded(), 100);
        QTRY_COMPARE(reports(), 2);   // start and finish
        QCOMPARE(m_server->requestCount(), 3);   // and the manifest: no chunk
    }

    // The first page movie makes the issue owned and readable and, with
    // auto-open on, opens it once.
    void readableAndAutoOpen() {
        FakeIssue a = issue(1);
        a.zipGroup("PageGroup", {"page_001s.swf"}, {{a.guid + "\\page_001\\page_001s.swf", "m1"}});
        a.zipGroup("PageGroup", {"page_002s.swf"}, {{a.guid + "\\page_002\\page_002s.swf", "m2"}});
        a.serve(*m_server);
        PubPtr pa = a.model(*m_server);
        QWidget window;
        C::setApplicationWindow(&window);
        AP::i()->autoOpenPub = true;
        int views = 0;
        listen(&window, PubEvent::VIEW, [&](Event& e) {
            ++views;
            QCOMPARE(static_cast<PubEvent&>(e).pub, pa);
            QVERIFY(pa->status() == DownloadStatus::DOWNLOADING);
            QVERIFY(Pubstore::i()->ownedPubs().contains(pa));
        }, this);
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(views, 1);
        QVERIFY(pa->is_ready_to_view());
        C::setApplicationWindow(nullptr);
        AP::i()->autoOpenPub = false;
        Pubstore::i()->pubDeleted(pa);
    }

    // Replacing an older edition of the issue removes its files and its
    // place among the owned issues, and the new download goes on.
    void olderEditionIsReplaced() {
        FakeIssue a = issue(1);
        a.fileGroup({"media/a.bin"}, {"A1"});
        a.serve(*m_server);
        PubPtr fresh = a.model(*m_server);
        fresh->setIssueId("daily-1");
        fresh->setEditionId("2");
        PubPtr old = issue(7).model(*m_server);
        old->setId(fresh->id());
        old->setIssueId("daily-1");
        old->setEditionId("1");
        writeBytes(old->pathToFolder() + "/index.xml", "<Issue/>");
        writeBytes(old->downloadManifest(), "<DownloadManifest/>");
        Pubstore::i()->addOwnedPub(old);
        m_queue->downloadPub(fresh);
        QVERIFY(waitForStatus(fresh, DownloadStatus::COMPLETED));
        QVERIFY(!QFileInfo::exists(old->pathToFolder()));
        QVERIFY(!QFileInfo::exists(old->downloadManifest()));
        QVERIFY(!Pubstore::i()->ownedPubs().contains(old));
        QCOMPARE(fileBytes(fresh->pathToFolder() + "/media/a.bin"), QByteArray("A1"));
    }

    void hostileMediaFileTargets() {
        FakeIssue a = issue(1);
        a.fileGroup({"../../escape1.bin"}, {"E"});
        a.fileGroup({"C:\\escape2.bin"}, {"E"});
        a.fileGroup({"/etc/escape3.bin"}, {"E"});
        a.fileGroup({}, {"E"});
        a.fileGroup({"media\\ok.bin"}, {"OK"});
        a.serve(*m_server);
        PubPtr pa = a.model(*m_server);
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(fileBytes(pa->pathToFolder() + "/media/ok.bin"), QByteArray("OK"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter("escape").size(), 0);
        QCOMPARE(QDir(m_storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter("escape").size(), 0);
        QVERIFY(!QFileInfo::exists("/etc/escape3.bin"));
    }

    // A media-file group whose middle chunk comes back short fails after its
    // retries; the issue shows the failure without its file, and the queue
    // goes on with the next issue.
    void damagedChunkFailsAndQueueMovesOn() {
        FakeIssue a = issue(1), b = issue(2);
        a.fileGroup({"media/a.mp4"}, {"AAAA", "BBBB", "CC"});
        b.fileGroup({"media/b.mp4"}, {"DDDD", "E"});
        a.serve(*m_server);
        b.serve(*m_server);
        m_server->route(("/i/" + a.guid + "/" + a.chunkName(0, 1)).toUtf8(), TestHttpResponse::text("BB"));
        PubPtr pa = a.model(*m_server), pb = b.model(*m_server);
        QList<DownloadError> failures;
        connect(m_queue, &DownloadManager::downloadFailed, this,
                [&](const PubPtr&, DownloadError e, const QString&) { failures << e; });
        m_queue->downloadPub(pa);
        m_queue->downloadPub(pb);
        QVERIFY(waitForStatus(pa, DownloadStatus::DOWNLOAD_ERROR));
        QVERIFY(waitForStatus(pb, DownloadStatus::COMPLETED));
        QCOMPARE(m_server->requestCount(("/i/" + a.guid + "/" + a.chunkName(0, 1)).toUtf8()), 5);
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/a.mp4"));
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/a.mp4.part"));
        QCOMPARE(fileBytes(pb->pathToFolder() + "/media/b.mp4"), QByteArray("DDDDE"));
        QVERIFY(m_queue->getDownloaderForPub(pa));
        QVERIFY(!m_queue->isQueued(pa->id()));  // failed: waits for the user's retry
        QCOMPARE(pa->queueState(), QueueState::Failed);
        QCOMPARE(pb->queueState(), QueueState::None);
        QVERIFY(failures.isEmpty());
        // The user's retry runs the failed group again at once.
        m_queue->downloadPub(pa);
        QCOMPARE(pa->queueState(), QueueState::Running);
        QVERIFY(m_queue->isQueued(pa->id()));
    }

    // A group whose archive stays damaged is downloaded again as often as the
    // queue's policy says, then fails.
    void damagedArchiveRedownloadsFollowThePolicy_data() {
        QTest::addColumn<int>("redownloads");
        QTest::addColumn<int>("unpackRetries");
        QTest::newRow("no second download, no second unpack") << 0 << 0;
        QTest::newRow("two more downloads, one more unpack each") << 2 << 1;
    }
    void damagedArchiveRedownloadsFollowThePolicy() {
        QFETCH(int, redownloads);
        QFETCH(int, unpackRetries);
        DownloadPolicy policy;
        policy.groupRedownloads = redownloads;
        policy.unpackRetries = unpackRetries;
        delete m_queue;
        m_queue = makeQueue(policy);
        FakeIssue a = issue(1);
        a.zipGroup("PageGroup", {"page_001s.swf"}, {{a.guid + "\\page_001\\page_001s.swf", "m"}});
        a.serve(*m_server);
        const QByteArray chunk = ("/i/" + a.guid + "/" + a.chunkName(0, 0)).toUtf8();
        m_server->route(chunk, TestHttpResponse::text("no zip"));
        PubPtr pa = a.model(*m_server);
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::DOWNLOAD_ERROR));
        QCOMPARE(m_server->requestCount(chunk), redownloads + 1);
        QCOMPARE(pa->queueState(), QueueState::Failed);
    }

    // An issue address from the catalogue that is not http or https is
    // refused before anything is read; the failure is reported with its kind.
    void nonHttpIssueAddressesAreRefused_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("file") << "file";
        QTest::newRow("ftp") << "ftp";
        QTest::newRow("data") << "data";
    }
    void nonHttpIssueAddressesAreRefused() {
        QFETCH(QString, scheme);
        FakeIssue a = issue(1);
        a.fileGroup({"media/stolen.txt"}, {"x"});
        const QString folder = m_dir->path() + "/local/" + a.guid;
        a.layOut(folder);
        QString url = QUrl::fromLocalFile(folder + "/" + a.guid + ".zip").toString();
        if (scheme == "ftp") url = "ftp://127.0.0.1/" + a.guid + ".zip";
        if (scheme == "data") url = "data:text/plain,abc";
        PubPtr pa = a.model(url);  // not tagged as imported
        QList<DownloadError> failures;
        connect(m_queue, &DownloadManager::downloadFailed, this,
                [&](const PubPtr& pub, DownloadError e, const QString&) {
                    QCOMPARE(pub, pa);
                    failures << e;
                });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused the address"));
        m_queue->downloadPub(pa);
        QTRY_COMPARE(failures, QList<DownloadError>{DownloadError::RefusedUrl});
        QVERIFY(!m_queue->getDownloaderForPub(pa));
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/stolen.txt"));
        QVERIFY(!QFileInfo::exists(pa->downloadManifest()));
        QCOMPARE(m_alerts->alerts.size(), 1);
    }

    // An issue imported from a folder is read from there, chunks included,
    // and its on-demand assets are copied in once the download has finished.
    void importedIssueCopiesOnDemandAssets() {
        FakeIssue a = issue(1);
        const QByteArray index = "<Issue name=\"Imported\"><Assets><AssetGroup>"
                                 "<Asset id=\"v\"><onDemand>true</onDemand><value>media/video.mp4</value></Asset>"
                                 "<Asset id=\"w\"><onDemand>true</onDemand><value>../../outside.mp4</value></Asset>"
                                 "<Asset id=\"x\"><onDemand>TRUE</onDemand><value>media/other.mp4</value></Asset>"
                                 "</AssetGroup></Assets></Issue>";
        a.zipGroup("HeaderGroup", {"index.xml"}, {{a.guid + "\\index.xml", index}});
        const QString folder = m_dir->path() + "/import/" + a.guid;
        a.layOut(folder);
        writeBytes(folder + "/media/video.mp4", "VIDEO");
        writeBytes(folder + "/media/other.mp4", "OTHER");
        writeBytes(m_dir->path() + "/outside.mp4", "NO");
        PubPtr pa = a.model(QUrl::fromLocalFile(folder + "/" + a.guid + ".gzip").toString());
        pa->setIssueTag("Imported");
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(fileBytes(pa->pathToFolder() + "/index.xml"), index);
        QTRY_COMPARE(fileBytes(pa->pathToFolder() + "/media/video.mp4"), QByteArray("VIDEO"));
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/other.mp4"));
        QVERIFY(!QFileInfo::exists(m_storage + "/outside.mp4"));
    }

    // The chunks of an imported issue are read only from files inside its
    // folder: a manifest naming another file of the user (through "..", or a
    // link laid in the folder) stops the group, and nothing of that file
    // reaches the storage.
    void importedIssueReadsOnlyItsOwnFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("up and out") << "dotdot";
        QTest::newRow("link in the folder") << "link";
    }
    void importedIssueReadsOnlyItsOwnFolder() {
        QFETCH(QString, kind);
        FakeIssue a = issue(1);
        a.fileGroup({"media/f.bin"}, {"AAAA", "BB"});
        const QString folder = m_dir->path() + "/import/" + a.guid;
        const QString secret = m_dir->path() + "/secret.txt";
        writeBytes(secret, "SE");
        if (kind == "dotdot") a.listedAs.insert(a.chunkName(0, 1), "../../secret.txt");
        a.layOut(folder);
        if (kind == "link") {
            QFile::remove(folder + "/" + a.chunkName(0, 1));
            QVERIFY(QFile::link(secret, folder + "/" + a.chunkName(0, 1)));
        }
        PubPtr pa = a.model(QUrl::fromLocalFile(folder + "/" + a.guid + ".gzip").toString());
        pa->setIssueTag("Imported");
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::DOWNLOAD_ERROR));
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/f.bin"));
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/f.bin.part"));
    }

    void onDemandDeleter() {
        PubPtr pa = issue(1).model(*m_server);
        const QString f = pa->pathToFolder();
        writeBytes(f + "/index.xml", "<Issue><Asset><onDemand>true</onDemand><value>media/a.mp4</value></Asset>"
                                     "<G><Asset><onDemand>true</onDemand><value>media/b.mp4</value></Asset></G></Issue>");
        writeBytes(f + "/v2.xml", "<Issue><Asset><onDemand>true</onDemand><value>media/a.mp4</value></Asset>"
                                  "<Asset><onDemand>True</onDemand><value>media/c.mp4</value></Asset>"
                                  "<Asset><onDemand>true</onDemand><value>../keep.mp4</value></Asset></Issue>");
        writeBytes(f + "/broken.xml", "<Issue>");
        writeBytes(f + "/sub/deep.xml", "<Issue><Asset><onDemand>true</onDemand><value>media/d.mp4</value></Asset></Issue>");
        for (const char* n : {"a", "b", "c", "d"}) writeBytes(f + "/media/" + n + ".mp4", "x");
        writeBytes(m_storage + "/keep.mp4", "x");
        OnDemandDeleter deleter(pa);
        QSignalSpy done(&deleter, &OnDemandAssetWalker::finished);
        deleter.start();
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.first().first().value<DownloadError>(), DownloadError::None);
        QCOMPARE(deleter.progress(), 1.0);
        QVERIFY(!QFileInfo::exists(f + "/media/a.mp4"));
        QVERIFY(!QFileInfo::exists(f + "/media/b.mp4"));
        QVERIFY(QFileInfo::exists(f + "/media/c.mp4"));
        QVERIFY(QFileInfo::exists(f + "/media/d.mp4"));
        QVERIFY(QFileInfo::exists(m_storage + "/keep.mp4"));
        QTest::qWait(50);
        QCOMPARE(done.count(), 1);
    }

    // A stopped walk handles nothing more and reports nothing, also when its
    // listing of the issue folder arrives afterwards.
    void onDemandDeleterStopped() {
        PubPtr pa = issue(1).model(*m_server);
        const QString f = pa->pathToFolder();
        writeBytes(f + "/index.xml", "<Issue><Asset><onDemand>true</onDemand><value>media/a.mp4</value></Asset></Issue>");
        writeBytes(f + "/media/a.mp4", "x");
        OnDemandDeleter deleter(pa);
        QSignalSpy done(&deleter, &OnDemandAssetWalker::finished);
        deleter.start();
        deleter.stop();
        QTest::qWait(200);
        QCOMPARE(done.count(), 0);
        QVERIFY(QFileInfo::exists(f + "/media/a.mp4"));
    }

    // The end of the process during a download leaves the issue as it was:
    // the next start's request resumes it, and only then is it complete.
    void quitKeepsTheDownloadUnderWay() {
        FakeIssue a = issue(1);
        a.fileGroup({"media/a.bin"}, {"A1"});
        a.fileGroup({"media/b.bin"}, {"B1"});
        a.serve(*m_server);
        TestHttpResponse held = TestHttpResponse::text("B1");
        held.delayMs = 60000;
        m_server->route(chunkPath(a, 1, 0), held);
        PubPtr pa = a.model(*m_server);
        m_queue->downloadPub(pa);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(chunkPath(a, 1, 0)), 1, 10000);
        QCOMPARE(pa->percent_downloaded(), 50);

        // The end of the process, and the queue of the next start.
        delete m_queue;
        m_queue = makeQueue();
        QCOMPARE(pa->status(), DownloadStatus::DOWNLOADING);
        QCOMPARE(pa->percent_downloaded(), 50);
        QVERIFY(QFileInfo::exists(pa->downloadManifest()));
        QVERIFY(!IssueCompleteness::isComplete(m_storage, a.guid));

        m_server->route(chunkPath(a, 1, 0), TestHttpResponse::text("B1"));
        m_queue->downloadPub(pa);
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(fileBytes(pa->pathToFolder() + "/media/b.bin"), QByteArray("B1"));
        QVERIFY(IssueCompleteness::isComplete(m_storage, a.guid));
    }

    // An issue folder that is not a real folder inside the storage folder is
    // refused: nothing is written through it, the marker file goes, and the
    // user is told.
    void issueFolderThatIsNoRealFolderIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("file") << "file";
    }
    void issueFolderThatIsNoRealFolderIsRefused() {
        QFETCH(QString, kind);
        FakeIssue a = issue(1);
        a.zipGroup("HeaderGroup", {"index.xml"}, {{a.guid + "\\index.xml", "<Issue/>"}});
        a.fileGroup({"media/a.bin"}, {"A1"});
        a.serve(*m_server);
        PubPtr pa = a.model(*m_server);
        const QString elsewhere = m_dir->path() + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        if (kind == "link") QVERIFY(QFile::link(elsewhere, pa->pathToFolder()));
        if (kind == "dangling") QVERIFY(QFile::link(m_dir->path() + "/missing", pa->pathToFolder()));
        if (kind == "file") writeBytes(pa->pathToFolder(), "x");
        QList<DownloadError> failures;
        connect(m_queue, &DownloadManager::downloadFailed, this,
                [&](const PubPtr&, DownloadError e, const QString&) { failures << e; });
        m_queue->downloadPub(pa);
        QTRY_COMPARE(failures, QList<DownloadError>{DownloadError::FolderRefused});
        QCOMPARE(pa->status(), QString());
        QVERIFY(!m_queue->getDownloaderForPub(pa));
        QVERIFY(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/missing"));
        QVERIFY(!QFileInfo::exists(pa->downloadManifest()));
        QCOMPARE(m_alerts->alerts.size(), 1);
        QVERIFY(!RM::s("store.download.error.folder").isEmpty());
        QCOMPARE(m_alerts->alerts.first().message, RM::s("store.download.error.folder"));
    }

    // Every group ran but the issue is not whole (its header's entries all
    // lie outside the issue): it does not end complete, and the queue goes on.
    void issueWithoutItsIndexDoesNotEndComplete() {
        FakeIssue a = issue(1), b = issue(2);
        a.zipGroup("HeaderGroup", {"index.xml"}, {{uid(8) + "\\index.xml", "<Issue/>"}});
        b.zipGroup("HeaderGroup", {"index.xml"}, {{b.guid + "\\index.xml", "<Issue/>"}});
        a.serve(*m_server);
        b.serve(*m_server);
        PubPtr pa = a.model(*m_server), pb = b.model(*m_server);
        m_queue->downloadPub(pa);
        m_queue->downloadPub(pb);
        QVERIFY(waitForStatus(pb, DownloadStatus::COMPLETED));
        QCOMPARE(pa->status(), DownloadStatus::DOWNLOAD_ERROR);
        QVERIFY(pa->percent_downloaded() < 100);
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/index.xml"));
        QCOMPARE(pa->queueState(), QueueState::Failed);
        QVERIFY(IssueCompleteness::isComplete(m_storage, b.guid));
        QCOMPARE(IssueCompleteness::check(m_storage, a.guid), IssueCompleteness::Verdict::NoIndex);
    }

    // A chunk that only drips holds the queue no longer than the policy's
    // time without progress: the issue is set aside, the next one runs, and
    // a later request resumes it at the group it was in.
    void downloadWithoutProgressIsSetAside() {
        delete m_queue;
        DownloadPolicy policy;
        policy.stallTimeoutMs = 1500;
        m_queue = makeQueue(policy);
        FakeIssue a = issue(1), b = issue(2);
        a.fileGroup({"media/a.bin"}, {"A1"});
        a.fileGroup({"media/a2.bin"}, {"SLOW"});
        b.fileGroup({"media/b.bin"}, {"B1"});
        a.serve(*m_server);
        b.serve(*m_server);
        TestHttpResponse drip = TestHttpResponse::text("SLOW");
        drip.dripIntervalMs = 5000;
        m_server->route(chunkPath(a, 1, 0), drip);
        PubPtr pa = a.model(*m_server), pb = b.model(*m_server);
        m_queue->downloadPub(pa);
        m_queue->downloadPub(pb);
        QVERIFY(waitForStatus(pa, DownloadStatus::SET_ASIDE, 10000));
        QVERIFY(waitForStatus(pb, DownloadStatus::COMPLETED, 10000));
        QCOMPARE(pa->percent_downloaded(), 50);
        QVERIFY(m_queue->getDownloaderForPub(pa));
        QVERIFY(!m_queue->isQueued(pa->id()));
        QVERIFY(!QFileInfo::exists(pa->pathToFolder() + "/media/a2.bin"));

        m_server->route(chunkPath(a, 1, 0), TestHttpResponse::text("SLOW"));
        m_queue->downloadPub(pa);
        QVERIFY(m_queue->isQueued(pa->id()));
        QVERIFY(waitForStatus(pa, DownloadStatus::COMPLETED));
        QCOMPARE(fileBytes(pa->pathToFolder() + "/media/a2.bin"), QByteArray("SLOW"));
        QCOMPARE(m_server->requestCount(chunkPath(a, 0, 0)), 1);
    }

    void reportParameters() {
        PubPtr pa = issue(1).model(*m_server);
        pa->setPercentDownloaded(42);
        // The queue keeps where the device is for its downloads' reports.
        m_queue->setZoneFix(IncrementDownLoadCount::ZoneFix{"zone-7", QPointF(52.52, 13.405)});
        const QUrlQuery q = IncrementDownLoadCount::parameters(*pa, false, m_queue->zoneFix());
        QCOMPARE(q.queryItemValue("products_id", QUrl::FullyDecoded), QString::number(pa->id()));
        QCOMPARE(q.queryItemValue("percent_complete", QUrl::FullyDecoded), QString("42"));
        QCOMPARE(q.queryItemValue("completed", QUrl::FullyDecoded), QString("false"));
        QCOMPARE(q.queryItemValue("zone_id", QUrl::FullyDecoded), QString("zone-7"));
        QCOMPARE(q.queryItemValue("latitude", QUrl::FullyDecoded), QString("52.52"));
        QCOMPARE(q.queryItemValue("longitude", QUrl::FullyDecoded), QString("13.405"));
        QCOMPARE(q.queryItemValue("newsstand_push", QUrl::FullyDecoded), QString("false"));
        // Values with query delimiters travel intact.
        AP::i()->appName = "a&b=c+d";
        IncrementDownLoadCount::incrementCount(pa, false, m_queue->zoneFix());
        QTRY_COMPARE(reports(), 1);
        const QUrl sent = m_server->url(QString::fromUtf8(m_server->requests().last().target));
        QCOMPARE(QUrlQuery(sent).queryItemValue("app_name", QUrl::FullyDecoded), QString("a&b=c+d"));
        AP::i()->appName.clear();
    }
};

QTEST_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
