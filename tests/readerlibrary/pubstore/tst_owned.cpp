// The owned issues: the device scan, folder import, automatic deletion and
// automatic download.
#include "PubstoreFixture.h"
#include "TestHttpServer.h"
#include "platform/core/AesCbc.h"
#include "platform/core/FileOps.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IssueCompleteness.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "platform/ui/ImageDisplay.h"
#include <QImage>

#include <QTest>

namespace {
// Builds one catalogue entry. The id fills both %1 places; the last arg() call then fills %2 and
// %3 in a single pass, so a percent sequence inside the address cannot be mistaken for the place
// of the date.
QByteArray publication(int id, const QString& date) {
    return QStringLiteral("<publication id='%1' name='Issue %1' url='%2' date='%3'/>")
        .arg(id)
        .arg(issueUrl(id), date)
        .toUtf8();
}
const qint64 DAY_MS = 86'400'000;

// Creates the parent folders first and replaces a file that is already there. QVERIFY returns only
// from this helper: a failed open is recorded as a test failure, but the calling test runs on. The
// file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An issue's encrypted manifest listing one media-file group of these chunks.
QByteArray encryptedManifest(const QStringList& chunks) {
    // ChunkCount is taken from the list itself, so the declared and the listed number of chunks
    // agree in every manifest built here.
    QByteArray xml = "<DownloadManifest PublicationChunkSize=\"4\"><MediaFileGroups ChunkCount=\"" +
                     QByteArray::number(chunks.size()) + "\"><FileName>media/f.bin</FileName>";
    // The escaping keeps the XML well formed when a test passes a chunk name with a character such
    // as & or <.
    for (const QString& c : chunks) xml += "<Chunk>" + c.toHtmlEscaped().toUtf8() + "</Chunk>";
    xml += "</MediaFileGroups></DownloadManifest>";
    // The cipher is called without padding, so the text must fill whole 16-byte blocks. The sum
    // gives 1 to 16 zero bytes: a text of 35 bytes gets 13 and ends at 48, while one of 32 bytes
    // gets a full extra block. A reader of the manifest therefore always meets zeros after the
    // closing tag.
    xml += QByteArray(16 - xml.size() % 16, '\0');
    return AesCbc::encrypt(xml, DownloadManifestLoader::manifestKeyHex(), DownloadManifestLoader::manifestIvHex(),
                           AesCbc::Padding::None)
        .data;
}

// Makes an issue that is not yet known to any store; the test must add it itself. The start lies
// one minute further back than the whole days, so an issue of 8 days is clearly past that age and
// one of 0 days still has a start in the past.
PublicationModelPtr ownedIssue(int id, qint64 startedDaysAgo, bool favorite = false, bool ready = true) {
    auto pub = std::make_shared<PublicationModel>();
    pub->setId(id);
    pub->setUrl(issueUrl(id));
    pub->setGuid(uuid(id));
    pub->setIsReadyToView(ready);
    pub->setFavorite(favorite);
    pub->setDownloadStartTime(QDateTime::currentMSecsSinceEpoch() - startedDaysAgo * DAY_MS - 60'000);
    return pub;
}
}  // namespace

// Each test runs against a store made by the fixture and a catalogue served by a local HTTP
// server. The usual path is makeStore(), then load(), then changes to an issue or the storage
// folder, then another scan. The scan counter tells the tests when a scan has ended, because scans
// finish after the call that starts them has returned.
class TestOwned : public QObject {
    Q_OBJECT
    PubstoreFixture fx;
    TestHttpServer server;
    // The catalogue the server answers with. It is read anew at each request, so a test may
    // replace it up to the moment it loads.
    QByteArray body;
    // Number of ownedPubsUpdated notices since makeStore(). A load brings one, so tests that load
    // first wait for 2 after their own scan, and tests that do not load wait for 1.
    int scans = 0;

    // The address of the catalogue and the login are set before the store is fetched from the
    // fixture. The counter goes back to zero before the listener is added, so the tests can
    // compare it with absolute numbers.
    Pubstore* makeStore() {
        AP::i()->loginScript = server.url("/getPublications.php").toString();
        LastLoginStore::store("reader", "secret");
        Pubstore* store = fx.store();
        scans = 0;
        store->ownedPubsUpdated.add([this] { ++scans; }, this);
        return store;
    }
    // Waits for both the end of loading and a scan notice newer than the call. Waiting for the
    // loading flag alone could return before the owned issues are known. Gives false after ten
    // seconds.
    bool load(Pubstore* store) {
        const int before = scans;
        store->loadPublist(false);
        return QTest::qWaitFor([&] { return !store->pubsLoading() && scans > before; }, 10000);
    }
    // Null when the store has no entity with this id or when it is not a publication. The tests
    // use the result without a check, so the catalogue must have been loaded before.
    PublicationModelPtr pub(Pubstore* store, int id) {
        return std::dynamic_pointer_cast<PublicationModel>(store->entity(id));
    }

private slots:
    void initTestCase() {
        QVERIFY(server.listen());
        // The handler keeps only the pointer to this object and copies the body at request time;
        // that is why one route registered once serves every test.
        server.route("/getPublications.php",
                     [this](const TestHttpRequestRecord&) { return TestHttpResponse::text(body, 200, "text/xml"); });
    }
    void init() {
        fx.setUp();
        // Set again before each test and each data row, since a test may have replaced it. Issue 2
        // carries the later date, which the automatic download test relies on.
        body = "<publist>" + publication(1, "2026-01-01 00:00:00") + publication(2, "2026-02-01 00:00:00") +
               "</publist>";
    }
    // QtTest calls this after a failed test too, so a QVERIFY that returns early does not leave
    // its storage folder or store to the next test.
    void cleanup() { fx.tearDown(); }

    // A: marker and folder, in the catalogue at 0 %; B: marker and folder, not
    // in the catalogue; C: folder without marker.
    void scanFindsIssuesOfTheStorage() {
        // The prepared storage lies in the source tree. Without the environment variable the path
        // would start at /tests, and the check below stops the test instead of letting it scan an
        // empty storage.
        const QDir prepared(qEnvironmentVariable("READER_SOURCE_DIR") + "/tests/data/pubstore/scan");
        QVERIFY(prepared.exists());
        // The files must be in the storage before the store loads, because the test examines the
        // scan that comes with that load.
        for (const QFileInfo& entry : prepared.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(FileOps::copyNow(entry.filePath(), fx.path(entry.fileName())).ok);
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        // load() returns at the first notice. The pause leaves time for a surplus one, which the
        // exact count would then catch.
        QTest::qWait(100);
        QCOMPARE(scans, 1);
        const auto owned = store->ownedPubs();
        QCOMPARE(owned.size(), 2);
        const auto a = pub(store, 1);
        // The list holds shared pointers, so this checks identity: the scan must use the
        // catalogue's own object for issue 1 and not a second one with the same data.
        QVERIFY(owned.contains(a));
        QVERIFY(a->is_ready_to_view());
        QCOMPARE(a->percent_downloaded(), 100);
        QCOMPARE(a->status(), DownloadStatus::COMPLETED);
        PublicationModelPtr b;
        for (const auto& p : owned)
            if (p != a) b = p;
        // The catalogue names only issues 1 and 2, so the guid and the name of this one can come
        // only from the files on the device.
        QCOMPARE(b->guid(), QString("issue-b"));
        QCOMPARE(b->name(), QString("Bee"));
        QCOMPARE(b->issue_tag(), Pubstore::IMPORTED_PUB_TAG);
        // The found issue has an id of its own, but it must not become an entity of the catalogue.
        // Either nothing is stored under that id or it is a different object.
        QVERIFY(!store->entity(b->id()) || store->entity(b->id()) != b);

        // A second scan finds the same issues again, without doubles.
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QCOMPARE(store->ownedPubs().size(), 2);
    }

    // An issue with marker and folder that stands at 40 % is partly readable, so the scan makes it
    // viewable but leaves progress and status as they were. The scan itself asks for no download;
    // only the next load resumes it.
    void scanKeepsProgressOfUnfinishedIssues() {
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        auto a = pub(store, 1);
        a->setPercentDownloaded(40);
        a->setStatus(DownloadStatus::PAUSED);
        fx.placeIssue(uuid(1));
        fx.queue.downloads.clear();
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QVERIFY(store->ownedPubs().contains(a));
        QVERIFY(a->is_ready_to_view());
        QCOMPARE(a->percent_downloaded(), 40);
        QCOMPARE(a->status(), DownloadStatus::PAUSED);
        QVERIFY(fx.queue.downloads.isEmpty());
        QVERIFY(load(store));
        QCOMPARE(fx.queue.downloads, QList<int>{1});  // resumed after the next load
    }

    // A download cut off before its first chunk (the process ended, or a
    // group failed for good) is not taken for a complete issue.
    void scanKeepsCutOffDownloads_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("downloading") << DownloadStatus::DOWNLOADING;
        QTest::newRow("failed group") << DownloadStatus::DOWNLOAD_ERROR;
    }
    // Differs from the paused case above in the progress: at 0 % nothing can be read yet, so the
    // issue is listed as owned but not viewable, and its status stays as it was.
    void scanKeepsCutOffDownloads() {
        QFETCH(QString, status);
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        auto a = pub(store, 1);
        a->setStatus(status);
        a->setPercentDownloaded(0);
        fx.placeIssue(uuid(1));
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QVERIFY(store->ownedPubs().contains(a));
        QVERIFY(!a->is_ready_to_view());
        QCOMPARE(a->percent_downloaded(), 0);
        QCOMPARE(a->status(), status);
    }

    // An issue the store holds as finished (or with no state, as a quit once
    // left it) counts complete only when its index and every group of its
    // manifest are on the device; otherwise it is not shown complete and its
    // download is requested again.
    void scanCountsOnlyWholeIssuesComplete_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("complete");
        // The damage column names what is left out of the folder or, for the archive and the link,
        // what is wrong with it. Status and percent are what the store holds before the scan. The
        // first row starts from 0 % without a status and must still end as completed, since the
        // files decide.
        QTest::newRow("whole") << "" << "" << 0 << true;
        QTest::newRow("whole, completed") << "" << DownloadStatus::COMPLETED << 100 << true;
        QTest::newRow("no index") << "index" << "" << 0 << false;
        QTest::newRow("page movie missing") << "movie" << "" << 0 << false;
        QTest::newRow("media file missing") << "media" << DownloadStatus::COMPLETED << 100 << false;
        QTest::newRow("group archive left") << "archive" << "" << 0 << false;
        QTest::newRow("linked folder") << "link" << DownloadStatus::COMPLETED << 100 << false;
    }
    void scanCountsOnlyWholeIssuesComplete() {
        QFETCH(QString, damage);
        QFETCH(QString, status);
        QFETCH(int, percent);
        QFETCH(bool, complete);
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        auto a = pub(store, 1);
        a->setStatus(status);
        a->setPercentDownloaded(percent);
        const QString guid = uuid(1);
        auto write = [](const QString& path, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The marker here is plain XML followed by two bytes of value 1, so the reader has to
        // accept bytes after the closing tag. The page's jpg is listed but never written, and the
        // media group names no file; the whole rows are expected to count as complete all the
        // same.
        write(fx.path(guid + ".xml"),
              "<DownloadManifest PublicationChunkSize=\"4\">"
              "<HeaderGroup ChunkCount=\"1\"><FileName>index.xml</FileName><Chunk>c/h</Chunk></HeaderGroup>"
              "<PageGroup ChunkCount=\"1\"><FileName>page_001s.swf</FileName><FileName>page_001.jpg</FileName>"
              "<Chunk>c/p</Chunk></PageGroup>"
              "<MediaGroup ChunkCount=\"1\"><Chunk>c/m</Chunk></MediaGroup>"
              "<MediaFileGroups ChunkCount=\"1\"><FileName>media/v.mp4</FileName><Chunk>c/v</Chunk></MediaFileGroups>"
              "</DownloadManifest>\x01\x01");
        // In the link row all files are written to a neighbouring folder and the issue's own
        // folder is a symbolic link to it. Every file can be reached through the link, yet the
        // issue must not count as complete.
        const QString folder = damage == "link" ? fx.path("elsewhere") : fx.path(guid);
        if (damage != "index") write(folder + "/index.xml", "<project name=\"A\"/>");
        if (damage != "movie") write(folder + "/page_001/page_001s.swf", "FWS");
        if (damage != "media") write(folder + "/media/v.mp4", "V");
        // Nothing is missing in this row. The archive lying next to the unpacked files is alone
        // enough to make the issue incomplete.
        if (damage == "archive") write(folder + "/0A1B2C3D-0000-4000-8000-00000000000F.zip", "PK");
        if (damage == "link") QVERIFY(QFile::link(folder, fx.path(guid)));
        fx.queue.downloads.clear();
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QVERIFY(store->ownedPubs().contains(a));
        QCOMPARE(IssueCompleteness::isComplete(Runtime::storageDirectory(), guid), complete);
        QCOMPARE(a->is_ready_to_view(), complete);
        // An incomplete issue loses what the store held: in the row with the missing media file,
        // 100 % and completed become 0 % and an empty status, and issue 1 is requested once.
        QCOMPARE(a->percent_downloaded(), complete ? 100 : 0);
        QCOMPARE(a->status(), complete ? DownloadStatus::COMPLETED : QString());
        QCOMPARE(fx.queue.downloads, complete ? QList<int>() : QList<int>{1});
    }

    // The queue is working on this issue, so the scan must list it without touching its state. The
    // new edition flag is set to show that this, too, survives the scan.
    void scanLeavesRunningDownloadsAlone() {
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        auto a = pub(store, 1);
        a->setStatus(DownloadStatus::DOWNLOADING);
        a->setPercentDownloaded(0);
        a->setNewEditionAvailable(true);
        a->setQueueState(QueueState::Running);
        fx.placeIssue(uuid(1));
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QVERIFY(store->ownedPubs().contains(a));
        QVERIFY(!a->is_ready_to_view());
        QCOMPARE(a->percent_downloaded(), 0);
        QCOMPARE(a->status(), DownloadStatus::DOWNLOADING);
        QVERIFY(a->newEditionAvailable());
    }

    void scanWithMarkerWithoutFolder() {
        fx.placeIssue("lonely", true, false);
        // A folder whose removal was cut short goes; one merely named alike stays.
        QVERIFY(QDir().mkpath(fx.path(".deleting-abc-0001/page_001")));
        QVERIFY(QDir().mkpath(fx.path("x.deleting-abc")));
        // This issue has marker and folder, but its index breaks off inside the first tag. It must
        // not appear among the owned issues, nor stop the scan from sending its notice.
        fx.placeIssue("broken", true, true, "<project");
        Pubstore* store = makeStore();
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 1);
        QTest::qWait(100);
        QCOMPARE(scans, 1);
        QVERIFY(store->ownedPubs().isEmpty());
        // The removal may end after the scan's notice, hence the wait. The name must begin with
        // ".deleting-"; containing it further on, as the other folder's does, is not enough.
        QTRY_VERIFY(!QFileInfo::exists(fx.path(".deleting-abc-0001")));
        QVERIFY(QFileInfo(fx.path("x.deleting-abc")).isDir());
        QVERIFY(QFile::exists(fx.path("lonely.xml")));
    }

    // The twin has the id of the first issue and is ignored. The third has another id but the
    // first one's guid and is accepted, which makes two. Deleting the first drops both, because
    // they share the guid and so the same files.
    void ownedListAddsAndDrops() {
        Pubstore* store = makeStore();
        auto a = ownedIssue(1, 0);
        auto twin = ownedIssue(1, 0);
        auto sameGuid = ownedIssue(3, 0);
        sameGuid->setGuid(uuid(1));
        int notices = 0;
        listen(store, PropertyChangeEvent::Type, [&](Event& e) {
            if (static_cast<PropertyChangeEvent&>(e).property() == Pubstore::OWNED_PUBS_PROPERTY) ++notices;
        }, this);
        store->addOwnedPub(a);
        store->addOwnedPub(twin);
        store->addOwnedPub(sameGuid);
        QCOMPARE(store->ownedPubs().size(), 2);
        store->pubDeleted(a);
        QVERIFY(store->ownedPubs().isEmpty());
        // Two accepted additions and one deletion. The ignored twin gives no notice, and the
        // deletion gives a single one although two entries go.
        QCOMPARE(notices, 3);
        QCOMPARE(scans, 0);
    }

    void importFolder() {
        QTemporaryDir outside;
        const QString folder = outside.filePath("My Issue");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/chunks/chunk_file_0000_000.bin", "AAAA");
        writeFile(folder + "/abc.gzip", encryptedManifest({"chunks/chunk_file_0000_000.bin"}));
        // A second, empty manifest candidate. The guid "abc" checked below shows that the other
        // file is the one taken, and that the guid comes from its name without the ending.
        writeFile(folder + "/zzz.gzip", "");
        Pubstore* store = makeStore();
        store->addImportedPub(folder);
        QTRY_COMPARE(scans, 1);
        QCOMPARE(store->ownedPubs().size(), 1);
        const auto imported = store->ownedPubs().first();
        QCOMPARE(imported->guid(), QString("abc"));
        QCOMPARE(imported->name(), QString("My Issue"));
        // The import starts at 1 and not at 0, and the issue is viewable at once although its
        // download has only just been requested.
        QCOMPARE(imported->percent_downloaded(), 1);
        QVERIFY(imported->is_ready_to_view());
        QCOMPARE(imported->url(), "file://" + folder + "/abc.gzip");
        QCOMPARE(imported->baseURL(), "file://" + folder + "/");
        QCOMPARE(fx.queue.downloads, QList<int>{imported->id()});

        QTemporaryDir empty;
        store->addImportedPub(empty.path());
        // A folder without a manifest gives no scan notice to wait for, so a fixed pause has to do
        // before checking that nothing changed.
        QTest::qWait(200);
        QCOMPARE(scans, 1);
        QCOMPARE(store->ownedPubs().size(), 1);
    }

    // A folder is taken only once its manifest has been read and every chunk
    // it names lies inside it; otherwise nothing of it reaches the shelf or
    // the queue, and the user is told.
    void importRefusesUncheckedFolders_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("manifest not readable") << "garbage";
        QTest::newRow("chunk up and out") << "dotdot";
        QTest::newRow("chunk up and out, percent-encoded") << "encoded";
        QTest::newRow("file address for a chunk") << "fileUrl";
        QTest::newRow("chunk linked to a file outside") << "link";
        QTest::newRow("manifest linked to a file outside") << "linkedManifest";
        QTest::newRow("missing chunk") << "missing";
    }
    void importRefusesUncheckedFolders() {
        QFETCH(QString, kind);
        QTemporaryDir outside;
        // The issue lies two levels below the temporary folder, so "../../secret.txt" leads
        // exactly to the secret file. The file exists, which means a refusal in these rows cannot
        // come from a chunk that is merely missing.
        const QString folder = outside.filePath("import/My Issue");
        const QString secret = outside.filePath("secret.txt");
        writeFile(secret, "SECRET");
        writeFile(folder + "/chunks/c0.bin", "AAAA");
        QString chunk = "chunks/c0.bin";
        if (kind == "dotdot") chunk = "../../secret.txt";
        // Once decoded this is the same path as in the row before; a check of the raw text alone
        // would find no ".." in it.
        if (kind == "encoded") chunk = "%2e%2e/%2e%2e/secret.txt";
        if (kind == "fileUrl") chunk = QUrl::fromLocalFile(secret).toString();
        if (kind == "link") {
            QVERIFY(QFile::link(secret, folder + "/chunks/c1.bin"));
            chunk = "chunks/c1.bin";
        }
        if (kind == "missing") chunk = "chunks/c9.bin";
        // A good chunk always comes first, so a check that stops after the first chunk would let
        // the bad one through.
        QByteArray manifest = encryptedManifest({"chunks/c0.bin", chunk});
        // 64 bytes are four whole cipher blocks. The length alone therefore gives no reason to
        // refuse; the content has to be read.
        if (kind == "garbage") manifest = QByteArray(64, 'g');
        // The manifest behind the link is valid and names only the good chunk, so the link itself
        // is the one reason to refuse.
        if (kind == "linkedManifest") {
            writeFile(outside.filePath("elsewhere.gzip"), manifest);
            QVERIFY(QFile::link(outside.filePath("elsewhere.gzip"), folder + "/abc.gzip"));
        } else {
            writeFile(folder + "/abc.gzip", manifest);
        }
        Pubstore* store = makeStore();
        QSignalSpy refused(store, &Pubstore::importRefused);
        QSignalSpy asked(store, &Pubstore::downloadRequested);
        // Has to stand before the call. It keeps the expected warning out of the log and also
        // makes the test fail when the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("addImportedPub\\(\\) refused"));
        store->addImportedPub(folder);
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().at(0).toString(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(refused.first().at(1).toString(), RM::s("bookshelf.import.unreadable"));
        // The shell's alerts tell the user.
        QCOMPARE(fx.alerts().size(), 1);
        QCOMPARE(fx.alerts().first().message, RM::s("bookshelf.import.unreadable"));
        QCOMPARE(fx.alerts().first().title, RM::s("bookshelf.import.title"));
        // Leaves time for a late scan notice or download request, so that the zero counts below
        // mean something.
        QTest::qWait(100);
        QCOMPARE(scans, 0);
        QCOMPARE(asked.size(), 0);
        QVERIFY(store->ownedPubs().isEmpty());
        QVERIFY(fx.queue.downloads.isEmpty());
    }

    // An imported folder holds the pictures its maker put there, often only
    // "bookshelf.png": a cover the density asks for that the folder lacks
    // falls back to the low-resolution pictures, as a store cover does.
    void importedCoversUseThePicturesOfTheirFolder_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("bookshelf");
        QTest::addColumn<QString>("showcase");
        const QStringList lowOnly{"bookshelf.png"};
        QTest::newRow("desktop, only the low-resolution cover")
            << true << 160 << lowOnly << "bookshelf.png" << "bookshelf.png";
        QTest::newRow("tablet at 2x, only the low-resolution cover")
            << false << 320 << lowOnly << "bookshelf.png" << "bookshelf.png";
        QTest::newRow("tablet at 2x, both low-resolution pictures")
            << false << 320 << QStringList{"bookshelf.png", "showcase.png"} << "bookshelf.png" << "showcase.png";
        QTest::newRow("desktop, the density's picture is there")
            << true << 320 << QStringList{"bookshelf@2x.png", "bookshelf.png"} << "bookshelf@2x.png"
            << "bookshelf@2x.png";
        // Shows which files the desktop asks for at this density: the showcase wants the 2x
        // picture. The first row has the same settings and falls back to "bookshelf.png" because
        // that file exists; here there is nothing to fall back to, so the wanted addresses stay.
        QTest::newRow("no picture at all: the density's address")
            << true << 160 << QStringList{} << "bookshelf.png" << "bookshelf@2x.png";
    }
    void importedCoversUseThePicturesOfTheirFolder() {
        QFETCH(bool, desktop);
        QFETCH(int, dpi);
        QFETCH(QStringList, files);
        QFETCH(QString, bookshelf);
        QFETCH(QString, showcase);
        Runtime::setPlatform(desktop ? Runtime::Platform::Linux : Runtime::Platform::Android);
        Runtime::setScreenDpi(dpi);
        QTemporaryDir outside;
        const QString folder = outside.filePath("My Issue");
        QVERIFY(QDir().mkpath(folder));
        // A plain colour in a lossless format, so one pixel of the loaded cover is enough to tell
        // it from the tile's placeholder.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (const QString& name : files) QVERIFY(red.save(folder + "/" + name, "PNG"));
        writeFile(folder + "/chunks/chunk_file_0000_000.bin", "AAAA");
        writeFile(folder + "/abc.gzip", encryptedManifest({"chunks/chunk_file_0000_000.bin"}));
        Pubstore* store = makeStore();
        store->addImportedPub(folder);
        QTRY_COMPARE(scans, 1);
        const auto imported = store->ownedPubs().first();
        QCOMPARE(imported->bookshelfURL(), "file://" + folder + "/" + bookshelf);
        QCOMPARE(imported->showcaseURL(), "file://" + folder + "/" + showcase);
        // Without files there is no cover to load, and the wait below would run out.
        if (files.isEmpty()) return;
        // The shelf's tile shows the picture instead of its placeholder.
        std::unique_ptr<PhonePubItemRenderer> tile(desktop ? new DesktopPubItemRenderer : new TabletPubItemRenderer);
        tile->resize(300, 340);
        tile->setData(StoreItem::of(imported));
        QTRY_VERIFY(tile->cover()->isLoaded());
        QCOMPARE(QColor(tile->cover()->image().pixel(1, 1)), QColor(Qt::red));
        // A stored fall-back to low resolution after a failed load still finds a picture.
        imported->setUseLowResImage(true);
        // Each row that gets here includes "bookshelf.png", so both addresses must lead to an
        // existing file even when only low resolution is allowed.
        QVERIFY(QFileInfo::exists(QUrl(imported->showcaseURL()).toLocalFile()));
        QVERIFY(QFileInfo::exists(QUrl(imported->bookshelfURL()).toLocalFile()));
    }

    void autoDelete_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("oldIsFavorite");
        QTest::addColumn<bool>("oldDeleted");
        // Only a positive whole number counts as a period. The fraction and the text would both
        // delete the issue of 8 days if they were simply converted. The huge value, 2^40 days, is
        // about 9.5e19 milliseconds and does not fit in 64 bits, so a careless product could wrap
        // round to a wrong limit.
        QTest::newRow("7 days") << QVariant(7) << false << true;
        QTest::newRow("7 days, favorite") << QVariant(7) << true << false;
        QTest::newRow("never") << QVariant(-1) << false << false;
        QTest::newRow("unset") << QVariant() << false << false;
        QTest::newRow("zero") << QVariant(0) << false << false;
        QTest::newRow("fraction") << QVariant(6.5) << false << false;
        QTest::newRow("text") << QVariant(QString("7")) << false << false;
        QTest::newRow("huge") << QVariant(qint64(1) << 40) << false << false;
    }
    void autoDelete() {
        QFETCH(QVariant, setting);
        QFETCH(bool, oldIsFavorite);
        QFETCH(bool, oldDeleted);
        Pubstore* store = makeStore();
        LocalStore::named("rzstore")->setValue(Pubstore::KEY_AUTO_DELETE, setting);
        // With a period of 7 days the three issues lie on either side of the limit: 8 days is over
        // it, 6 is under it, and the one of 30 days is over it but not ready to view, which keeps
        // it in every row.
        auto old = ownedIssue(1, 8, oldIsFavorite);
        auto young = ownedIssue(2, 6);
        auto unreadable = ownedIssue(3, 30, false, false);
        for (const auto& p : {old, young, unreadable}) {
            fx.placeIssue(p->guid());
            store->addOwnedPub(p);
        }
        store->checkAutoDelete();
        // Rows in which nothing is deleted give no event to wait for, so all rows use a fixed
        // pause.
        QTest::qWait(200);
        QCOMPARE(QFile::exists(fx.path(old->guid() + ".xml")), !oldDeleted);
        QCOMPARE(store->ownedPubs().contains(old), !oldDeleted);
        QVERIFY(QFile::exists(fx.path(young->guid() + ".xml")));
        QVERIFY(QFile::exists(fx.path(unreadable->guid() + ".xml")));
        QCOMPARE(store->ownedPubs().size(), oldDeleted ? 2 : 3);
    }

    // An issue found on the device without a stored start (another account's
    // download, a lost store) is dated by its marker file, not taken as older
    // than any deletion period.
    void scannedIssueWithoutStartIsDatedByItsMarker() {
        Pubstore* store = makeStore();
        LocalStore::named("rzstore")->setValue(Pubstore::KEY_AUTO_DELETE, 7);
        QVERIFY(load(store));
        auto a = pub(store, 1);
        // The starting point of the test: a start of 0 means 1970, which would be older than the 7
        // days set above.
        QCOMPARE(a->download_start_time(), qint64(0));
        fx.placeIssue(uuid(1));
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        QTest::qWait(200);
        QVERIFY(store->ownedPubs().contains(a));
        QVERIFY(QFile::exists(fx.path(uuid(1) + ".xml")));
        // The marker was written moments ago, so the start taken from it must lie within a minute
        // of now.
        QVERIFY(qAbs(a->download_start_time() - QDateTime::currentMSecsSinceEpoch()) < 60'000);
    }

    void autoDeleteSparesTheOpenIssue() {
        Pubstore* store = makeStore();
        LocalStore::named("rzstore")->setValue(Pubstore::KEY_AUTO_DELETE, 7);
        auto open = ownedIssue(1, 30);
        auto other = ownedIssue(2, 30);
        for (const auto& p : {open, other}) {
            fx.placeIssue(p->guid());
            store->addOwnedPub(p);
        }
        // The viewer is open on an issue the store was not told of: nothing goes.
        AP::i()->viewingPublication = true;
        store->checkAutoDelete();
        QTest::qWait(100);
        QCOMPARE(store->ownedPubs().size(), 2);

        // Now the store knows which issue is open, so only that one is spared and the other may
        // go, even though the viewer still counts as open.
        store->setOpenPub(open);
        store->checkAutoDelete();
        QTRY_VERIFY(!store->ownedPubs().contains(other));
        // Checked after the other issue has gone, when the deletion has demonstrably run. Before
        // that, the open issue could still be there just because nothing had happened yet.
        QVERIFY(store->ownedPubs().contains(open));
        QVERIFY(QFile::exists(fx.path(open->guid() + ".xml")));
        QVERIFY(QFile::exists(fx.path(open->guid() + "/index.xml")));
    }

    // The viewer marks its issue open while it is shown and clears it when it
    // is popped; automatic deletion follows.
    void viewerMarksItsIssueOpen() {
        Pubstore* store = makeStore();
        LocalStore::named("rzstore")->setValue(Pubstore::KEY_AUTO_DELETE, 7);
        auto open = ownedIssue(1, 30);
        auto other = ownedIssue(2, 30);
        for (const auto& p : {open, other}) {
            fx.placeIssue(p->guid());
            store->addOwnedPub(p);
        }
        ViewNavigator nav;
        nav.resize(320, 480);
        // Gives the navigator a plain view below the viewer, so that popping the viewer has
        // something to return to.
        nav.setFirstView([] { return new View; });
        nav.pushView(new Pubview, QVariant::fromValue(open));
        QVERIFY(AP::i()->viewingPublication);
        QCOMPARE(store->openPub(), open);

        store->checkAutoDelete();
        QTRY_VERIFY(!store->ownedPubs().contains(other));
        QVERIFY(store->ownedPubs().contains(open));
        QVERIFY(QFile::exists(fx.path(open->guid() + ".xml")));

        nav.popView();
        // The viewer may be cleared away after popView() has returned, hence the wait. Once the
        // flag is down, the store must have no open issue either.
        QTRY_VERIFY(!AP::i()->viewingPublication);
        QVERIFY(!store->openPub());
        store->checkAutoDelete();
        QTRY_VERIFY(!store->ownedPubs().contains(open));
        QVERIFY(!QFile::exists(fx.path(open->guid() + ".xml")));
    }

    void autoDownload() {
        AP::i()->autoDownload = true;
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        QCOMPARE(fx.queue.downloads, QList<int>{2});  // the newest issue
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 2);
        // Nothing really downloads here, so issue 2 still stands below 100 % and each scan asks
        // for it again.
        QCOMPARE(fx.queue.downloads, (QList<int>{2, 2}));

        // Full progress ends the requests. Issue 1 is not asked for instead, since only the newest
        // issue is considered.
        pub(store, 2)->setPercentDownloaded(100);
        fx.queue.downloads.clear();
        store->searchForDownloadedPubs();
        QTRY_COMPARE(scans, 3);
        QVERIFY(fx.queue.downloads.isEmpty());
    }

    // An issue whose guid is unsafe is listed but never handed to the queue.
    void unsafeGuidIsNeverDownloaded() {
        AP::i()->autoDownload = true;
        // Issue 2 is the newest and would be the choice of the automatic download, so the refusal
        // is tested on the very issue that would be requested.
        body = "<publist><publication id='1' url='http://h/issue-without-dot' date='2026-01-01 00:00:00'/>"
               "<publication id='2' url='http://h/../x/...zip' date='2026-02-01 00:00:00'/></publist>";
        Pubstore* store = makeStore();
        QVERIFY(load(store));
        QCOMPARE(store->allPubs().size(), 2);
        // Partial progress lets the second load meet an issue that has been started, so resuming
        // is covered as well as the automatic choice.
        pub(store, 1)->setPercentDownloaded(50);
        QVERIFY(load(store));
        QVERIFY(fx.queue.downloads.isEmpty());
    }
};

// The test class with its Q_OBJECT is defined in this source file, so the generated moc code has
// to be included here, after the class.
QTEST_MAIN(TestOwned)
#include "tst_owned.moc"
