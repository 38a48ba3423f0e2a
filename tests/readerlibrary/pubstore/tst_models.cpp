// The issue model, the catalogue containers and the publist reader.
#include "PubstoreFixture.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/AlphaSectionHeaderModel.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/EntityFunctions.h"
#include "readerlibrary/models/GenreModel.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/PickerModel.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/PublistParser.h"

#include <QTest>
#include <functional>

// A change made to an issue (a data-driven column).
Q_DECLARE_METATYPE(std::function<void(PublicationModel&)>)

namespace {
PublistDocument parse(const QByteArray& xml) { return PublistParser::parse(xml); }

// The first publication element of a one-element publist.
std::shared_ptr<PublicationModel> pubFrom(const QByteArray& attributes) {
    // The attributes go into the XML as they are, so callers must escape them and use single
    // quotes consistently. The result is null when the parser delivers no issue.
    const PublistDocument doc = parse("<publist><publication " + attributes + "/></publist>");
    if (doc.publications.empty()) return nullptr;
    return std::make_shared<PublicationModel>(doc.publications.front());
}

// Builds an issue without the parser. It has no url and no guid, so it suits tests of order, dates
// and search but not of files.
std::shared_ptr<PublicationModel> pubAt(int id, const QString& date, const QString& name = {}) {
    auto p = std::make_shared<PublicationModel>();
    p->setId(id);
    p->setName(name);
    p->setDateObject(PublicationModel::dateFromString(date));
    return p;
}

// Collects the names of the fields announced while the action runs. The listener is bound to ctx,
// which ends with this function, so it cannot write into the list afterwards.
QStringList changedFields(QObject* target, const std::function<void()>& action) {
    QStringList fields;
    QObject ctx;
    listen(target, PropertyChangeEvent::Type, [&](Event& e) {
        fields << static_cast<PropertyChangeEvent&>(e).property();
    }, &ctx);
    action();
    return fields;
}

QList<int> ids(const QList<IEntityPtr>& list) {
    QList<int> out;
    for (const auto& e : list) out << e->id();
    return out;
}
}  // namespace

// The tests cover three layers: the parser turns XML into plain entries, the models are built from
// those entries, and containers hold ids that they resolve through a lookup function. Here that
// lookup is answered from a map which a test fills with put, so no catalogue service is needed.
// Signals and events are recorded in local lists and compared as a whole, which catches extra
// notices as well as missing ones.
class TestModels : public QObject {
    Q_OBJECT
    PubstoreFixture fx;
    EntityMap map;

    // The key is read from the entity at this moment, so its id must be set before. A second
    // entity with the same id takes the place of the first.
    void put(const IEntityPtr& e) { map.insert(e->id(), e); }

private slots:
    void init() {
        fx.setUp();
        map.clear();
        // An id that is not in the map gives a null entity, which containers have to pass over.
        ContainerBase::setEntityLookup([this](int id) { return map.value(id); });
    }
    void cleanup() {
        // The lookup is shared by all containers and holds a pointer to this test object, so it is
        // taken away before anything else is torn down.
        ContainerBase::setEntityLookup({});
        fx.tearDown();
    }

    // The guid is the text before the last dot, limited to its last 36 characters. For the uuid
    // zip that is exactly the file name. The text is not cut at slashes, so other urls can yield
    // path separators, which isSafeGuid then turns down.
    void guidFromUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<bool>("safe");
        QTest::newRow("uuid zip") << issueUrl(7) << uuid(7) << true;
        QTest::newRow("no dot") << "http:/host/issue" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("short name") << "a.zip" << "a" << true;
        // Before the last dot stand 33 characters, fewer than 36, so the whole text with its
        // slashes and dots becomes the guid.
        QTest::newRow("separators in the last 36") << "http://h/x/../../../../etc/passwd.zip"
                                                   << "http://h/x/../../../../etc/passwd" << false;
        // The last dot is the third one, which leaves ".." as the guid. As a folder name that
        // would be the parent of the storage directory.
        QTest::newRow("dot dot") << "...zip" << ".." << false;
        QTest::newRow("single dot") << "..zip" << "." << false;
        QTest::newRow("backslash") << "a\\b.zip" << "a\\b" << false;
    }
    void guidFromUrl() {
        QFETCH(QString, url);
        QFETCH(QString, guid);
        QFETCH(bool, safe);
        QCOMPARE(IssueFileNames::guidFromUrl(url), guid);
        QCOMPARE(IssueFileNames::isSafeGuid(guid), safe);
        PublicationModel pub;
        pub.setUrl(url);
        pub.setGuid(guid);
        QCOMPARE(pub.hasSafeGuid(), safe);
        // With a guid that is turned down both paths are empty, so code that builds file names
        // from them must treat empty as "no files".
        QCOMPARE(pub.pathToFolder().isEmpty(), !safe);
        QCOMPARE(pub.downloadManifest().isEmpty(), !safe);
    }

    // The first ".swf" in the file name is replaced, by "preview.jpg" for the preview and by
    // ".jpg" for the thumbnail. Folder names are left alone.
    void derivedFileNames_data() {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("thumbnail");
        QTest::newRow("in a page folder") << "page_001/page3.swf" << "page_001/page3preview.jpg" << "page_001/page3.jpg";
        QTest::newRow("bare name") << "page3.swf" << "page3preview.jpg" << "page3.jpg";
        // The preview lies beside the movie also when a folder's name holds ".swf".
        QTest::newRow("folder named .swf") << "/s/a.swf/b.swf" << "/s/a.swf/bpreview.jpg" << "/s/a.swf/b.jpg";
        // Only the first match changes, so the second ".swf" stays at the end: p.swf.swf becomes
        // ppreview.jpg.swf.
        QTest::newRow("first of the name") << "x/p.swf.swf" << "x/ppreview.jpg.swf" << "x/p.jpg.swf";
        // The match is case-sensitive and the folder's ".swf" does not count, so the path comes
        // back unchanged.
        QTest::newRow("no movie name") << "a.swf/b.SWF" << "a.swf/b.SWF" << "a.swf/b.SWF";
    }
    void derivedFileNames() {
        QFETCH(QString, movie);
        QFETCH(QString, preview);
        QFETCH(QString, thumbnail);
        QCOMPARE(IssueFileNames::previewFileName(movie), preview);
        QCOMPARE(IssueFileNames::thumbnailFileName(movie), thumbnail);
    }

    void updateFromXml() {
        auto pub = pubFrom("id='12' name='Daily' url='" + issueUrl(3).toUtf8() +
                           "' is_showcase='1' date='2026-01-02 03:04:05' display_date='2026-12-24 06:00:00'"
                           " issue_tag='Mon' keywords='Sport' periodical_id='p' edition_id='e1' issue_id='i1'");
        QVERIFY(pub);
        QCOMPARE(pub->id(), 12);
        QCOMPARE(pub->guid(), uuid(3));
        QCOMPARE(pub->baseURL(), QString("http://cdn.example/content/%1/").arg(uuid(3)));
        QVERIFY(pub->is_showcase());
        // display_date takes precedence over date when both are given. The plain issue further
        // down has only date and falls back to it.
        QCOMPARE(pub->date(), QString("2026-12-24 06:00:00"));
        QCOMPARE(pub->dateObject(), QDateTime(QDate(2026, 12, 24), QTime(6, 0), Qt::UTC));
        // The search text is the name, the tag and the keywords in lower case, joined without a
        // separator.
        QCOMPARE(pub->searchText(), QString("dailymonsport"));
        QCOMPARE(pub->issue_id(), QString("i1"));

        auto plain = pubFrom("date='2026-01-02 03:04:05' is_showcase='true' id='x'");
        QCOMPARE(plain->date(), QString("2026-01-02 03:04:05"));
        // Only "1" switches the showcase flag on, so "true" leaves it off. In the same way an id
        // that is no number becomes 0.
        QVERIFY(!plain->is_showcase());
        QCOMPARE(plain->id(), 0);
        QCOMPARE(plain->guid(), QString(""));
        QCOMPARE(plain->baseURL(), QString(""));
    }

    void baseUrlUsesLastSlash() {
        PublicationModel pub;
        pub.setUrl("http://h/abc/x/abc");
        QCOMPARE(pub.baseURL(), QString("http://h/abc/x/"));
    }

    // The newer issue comes first: February against January gives -1. Equal dates give 0 although
    // the ids differ, so the id does not break a tie.
    void dateSorter() {
        auto a = pubAt(1, "2026-01-01 00:00:00");
        auto b = pubAt(2, "2026-01-01 00:00:00");
        auto c = pubAt(3, "2026-02-01 00:00:00");
        QCOMPARE(PublicationModel::dateSorter(*a, *b), 0);
        QCOMPARE(PublicationModel::dateSorter(*c, *a), -1);
        QCOMPARE(PublicationModel::dateSorter(*a, *c), 1);
    }

    // Four calls give two notices, because setting a value the issue already has stays silent.
    // Listeners can therefore take a notice as a real change.
    void changeNoticeOncePerRealChange() {
        PublicationModel pub;
        const QStringList fields = changedFields(&pub, [&] {
            pub.setFavorite(true);
            pub.setFavorite(true);
            pub.setPercentDownloaded(40);
            pub.setPercentDownloaded(40);
        });
        QCOMPARE(fields, QStringList({"favorite", "percent_downloaded"}));
    }

    void coverUrls_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("lowRes");
        QTest::addColumn<QString>("bookshelf");
        QTest::newRow("160") << 160 << false << "bookshelf.png";
        QTest::newRow("240") << 240 << false << "bookshelf_240dpi.png";
        QTest::newRow("320") << 320 << false << "bookshelf@2x.png";
        // The low resolution flag selects the plain image even on a dense screen. Without it, 640
        // would select the @4x image, as the last row shows.
        QTest::newRow("480 low") << 480 << true << "bookshelf.png";
        QTest::newRow("640 low") << 640 << true << "bookshelf.png";
        QTest::newRow("640") << 640 << false << "bookshelf@4x.png";
    }
    void coverUrls() {
        QFETCH(int, dpi);
        QFETCH(bool, lowRes);
        QFETCH(QString, bookshelf);
        Runtime::setScreenDpi(dpi);
        QCOMPARE(Runtime::dpiClass(), dpi);
        auto pub = pubFrom("url='" + issueUrl(1).toUtf8() + "'");
        pub->setUseLowResImage(lowRes);
        QCOMPARE(pub->bookshelfURL(), pub->baseURL() + bookshelf);
    }

    // A cover in the issue's folder is used before the one on the server. The low resolution flag
    // is set on purpose: it would otherwise lead to bookshelf.png, but the file for 320 dpi is
    // found and wins.
    void localCoverWins() {
        Runtime::setScreenDpi(320);
        auto pub = pubFrom("url='" + issueUrl(1).toUtf8() + "'");
        pub->setUseLowResImage(true);
        QVERIFY(QDir().mkpath(pub->pathToFolder()));
        QFile f(pub->pathToFolder() + "/bookshelf@2x.png");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file stays empty, since its existence alone decides and the picture is not read
        // here.
        f.close();
        QCOMPARE(pub->bookshelfURL(), "file://" + QFileInfo(f).absoluteFilePath());
    }

    // On Linux the showcase uses the large bookshelf image even at 160 dpi, while Android has a
    // file of its own. Neither the density nor the low resolution flag changes the Android name.
    void showcaseUrl() {
        Runtime::setScreenDpi(160);
        auto pub = pubFrom("url='" + issueUrl(1).toUtf8() + "'");
        Runtime::setPlatform(Runtime::Platform::Linux);
        QCOMPARE(pub->showcaseURL(), pub->baseURL() + "bookshelf@2x.png");
        Runtime::setPlatform(Runtime::Platform::Android);
        QCOMPARE(pub->showcaseURL(), pub->baseURL() + "showcase.png");
        Runtime::setScreenDpi(480);
        pub->setUseLowResImage(true);
        QCOMPARE(pub->showcaseURL(), pub->baseURL() + "showcase.png");
    }

    // With nothing on disk there is nothing to wait for, so PUB_DELETED has arrived by the time
    // deleteFromDevice returns. The call also resets the favourite mark, the progress, the status
    // and the ready flag.
    void deleteWithoutFilesIsImmediate() {
        auto pub = pubFrom("id='5' url='" + issueUrl(5).toUtf8() + "'");
        pub->setFavorite(true);
        pub->setPercentDownloaded(100);
        pub->setStatus(DownloadStatus::COMPLETED);
        pub->setIsReadyToView(true);
        int deleted = 0;
        listen(pub.get(), PubEvent::PUB_DELETED, [&](Event& e) {
            ++deleted;
            QCOMPARE(static_cast<PubEvent&>(e).pub, pub);
        }, this);
        // No catalogue service exists in this test, so the stop request is recorded by hand in the
        // fixture's queue.
        connect(pub.get(), &PublicationModel::stopDownloadRequested, this, [&] { fx.queue.stops.append(pub->id()); });
        pub->deleteFromDevice();
        QCOMPARE(deleted, 1);
        QVERIFY(!pub->favorite());
        QCOMPARE(pub->percent_downloaded(), 0);
        QCOMPARE(pub->status(), QString(""));
        QVERIFY(!pub->is_ready_to_view());
        QCOMPARE(fx.queue.stops, QList<int>{5});
    }

    void deleteRemovesMarkerAndFolder() {
        auto pub = pubFrom("id='5' url='" + issueUrl(5).toUtf8() + "'");
        fx.placeIssue(uuid(5));
        QFile keep(fx.path("other.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QSignalSpy spy(EventDispatcher::of(pub.get()), &QObject::destroyed);
        int deleted = 0;
        listen(pub.get(), PubEvent::PUB_DELETED, [&](Event&) { ++deleted; }, this);
        pub->deleteFromDevice();
        QVERIFY(!QFile::exists(fx.path(uuid(5) + ".xml")));
        QVERIFY(!QFileInfo::exists(fx.path(uuid(5))));  // renamed aside at once
        // Unlike in the case without files, the event may come after the call has returned, so it
        // is waited for. The old paths are free before that.
        QTRY_COMPARE(deleted, 1);
        // Hidden entries are listed too, so a folder that was renamed aside and never removed
        // would show up here. The unrelated file must be the only thing left.
        QTRY_COMPARE(QDir(fx.storage->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"other.txt"});
    }

    // An issue whose guid could name the storage directory itself (or a place
    // outside it) is reset without any file being touched.
    void deleteWithUnsafeGuidTouchesNoFile_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("no dot") << "http://h/issue";
        QTest::newRow("dot dot") << "...zip";
        QTest::newRow("traversal") << "http://h/../../x.zip";
    }
    void deleteWithUnsafeGuidTouchesNoFile() {
        QFETCH(QString, url);
        auto pub = std::make_shared<PublicationModel>();
        pub->setUrl(url);
        pub->setGuid(IssueFileNames::guidFromUrl(url));
        // A second issue serves as a witness: if the deletion reached the storage directory
        // itself, its marker and folder would be gone.
        fx.placeIssue("keep");
        int deleted = 0;
        listen(pub.get(), PubEvent::PUB_DELETED, [&](Event&) { ++deleted; }, this);
        pub->deleteFromDevice();
        QCOMPARE(deleted, 1);
        // Files can be removed after the call has returned, so the check waits for a late deletion
        // before it looks at the disk.
        QTest::qWait(50);
        QVERIFY(QFileInfo(fx.storage->path()).isDir());
        QVERIFY(QFile::exists(fx.path("keep.xml")));
        QVERIFY(QFile::exists(fx.path("keep/index.xml")));
    }

    void createFromFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << "issue-a" << QByteArray("<project name=\"Alpha\"><page/></project>") << true << "Alpha";
        QTest::newRow("no name") << "issue-b" << QByteArray("<project/>") << true << "";
        QTest::newRow("malformed") << "issue-c" << QByteArray("<project name='x'><page></project>") << false << "";
        QTest::newRow("no index") << "issue-d" << QByteArray() << false << "";
        // An empty folder name stands for this case and makes the test use a path that was never
        // created.
        QTest::newRow("missing folder") << "" << QByteArray() << false << "";
    }
    void createFromFolder() {
        QFETCH(QString, folder);
        QFETCH(QByteArray, index);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QString dir = fx.path("no-such-folder");
        if (!folder.isEmpty()) {
            dir = fx.path(folder);
            fx.placeIssue(folder, false, true, index);
            // The helper above always writes an index file, so the case without one is made by
            // removing it again.
            if (index.isEmpty()) QFile::remove(dir + "/index.xml");
        }
        QList<std::shared_ptr<PublicationModel>> success;
        int errors = 0;
        // The dispatcher is shared by all issues and outlives this test. Binding both listeners to
        // a local object ends them before the lists they write to are gone.
        QObject ctx;
        listen(PublicationModel::dispatcher(), PubEvent::CREATE_PUBLICATION_SUCCESS,
               [&](Event& e) { success << static_cast<PubEvent&>(e).pub; }, &ctx);
        listen(PublicationModel::dispatcher(), PubEvent::CREATE_PUBLICATION_ERROR, [&](Event&) { ++errors; }, &ctx);
        PublicationModel::createFromFolder(dir);
        // Success and error are counted together, because exactly one of them has to come. The
        // short wait afterwards catches a second answer.
        QTRY_COMPARE(success.size() + errors, 1);
        QTest::qWait(20);
        QCOMPARE(success.size() + errors, 1);
        QCOMPARE(success.size(), ok ? 1 : 0);
        if (!ok) return;
        const auto pub = success.first();
        QCOMPARE(pub->name(), name);
        QCOMPARE(pub->guid(), folder);
        QCOMPARE(pub->issue_tag(), QString("Imported"));
        QVERIFY(pub->is_ready_to_view());
        QCOMPARE(pub->percent_downloaded(), 0);
        // The folder has no download address, so one is built from its path: folder issue-a gets a
        // url ending in issue-a/issue-a.gzip. Its base address is then the folder itself, so
        // images are looked up there.
        QCOMPARE(pub->url(), "file://" + dir + "/" + folder + ".gzip");
        QCOMPARE(pub->baseURL(), "file://" + dir + "/");
        // The bounds keep a generated id positive and within a 32-bit int.
        QVERIFY(pub->id() >= 11111 && pub->id() <= 1010101010);
    }

    void storedRecordRoundTrip() {
        Pubstore::registerRecordClasses();
        auto pub = pubFrom("id='9' name='N' url='" + issueUrl(9).toUtf8() + "' date='2026-03-04 05:06:07'");
        pub->setLastPageViewed("News:3");
        pub->setPercentDownloaded(40);
        pub->setStatus(DownloadStatus::PAUSED);
        auto cat = std::make_shared<CategoryModel>();
        cat->setId(100);
        cat->setEntityIds({9});
        put(pub);
        // The category knows only the id 9, so the issue must be in the lookup before its date can
        // be read.
        cat->createAvailableDates();
        LocalStore::named("entities")->setValue("u", QVariantMap{{"9", LocalStore::recordValue(pub)},
                                                                 {"100", LocalStore::recordValue(cat)}});
        QVERIFY(LocalStore::named("entities")->flush());
        // This drops the stores held in memory, so the values read next come from the flushed
        // file. Without it the test would compare objects with themselves.
        LocalStore::resetAllForTests();
        const QVariantMap back = LocalStore::named("entities")->value("u").toMap();
        auto pub2 = LocalStore::recordFrom<PublicationModel>(back.value("9"));
        auto cat2 = LocalStore::recordFrom<CategoryModel>(back.value("100"));
        QVERIFY(pub2 && cat2);
        QVERIFY(pub2 != pub);
        QCOMPARE(pub2->toStored(), pub->toStored());
        QCOMPARE(cat2->toStored(), cat->toStored());
        // The issue of March 2026 gives the year a list that starts with 0, followed by the month
        // 3.
        QCOMPARE(cat2->availableDates().value(2026), (QList<int>{0, 3}));
    }

    // An issue writes itself in the bytes its field map gives, whatever its
    // fields hold.
    void issueWritesTheBytesOfItsFieldMap_data() {
        QTest::addColumn<bool>("filled");
        QTest::newRow("initial") << false;
        QTest::newRow("every field set") << true;
    }
    void issueWritesTheBytesOfItsFieldMap() {
        QFETCH(bool, filled);
        auto pub = std::make_shared<PublicationModel>();
        if (filled) {
            // The values are picked to stretch the encoding: a negative id, letters of two and
            // three bytes in UTF-8, and a description of 300 characters.
            pub = pubFrom(
                "id='-70000' name='K\xc3\xa4se \xe2\x82\xac' description='" + QByteArray(300, 'd') +
                "' url='" + issueUrl(9).toUtf8() +
                "' issue_tag='Mon' is_showcase='1' date='2026-03-04 05:06:07' keywords='k' periodical_id='p'"
                " edition_id='e' issue_id='i'");
            pub->setFavorite(true);
            pub->setLastPageViewed("News:3");
            // This number does not fit into 32 bits, so a writer that shortens it would be caught.
            pub->setDownloadFinishTime(1'700'000'000'123);
            pub->setDownloadStartTime(1);
            pub->setPercentDownloaded(40);
            pub->setIsReadyToView(true);
            pub->setStatus(DownloadStatus::PAUSED);
            pub->setNewEditionAvailable(true);
            pub->setUseLowResImage(true);
        }
        QByteArray own, fromMap;
        {
            StoreWriter ownWriter(&own);
            pub->writeStored(ownWriter);
        }
        // The second way goes through the generic map writer. Both have to agree byte for byte,
        // because a reader cannot tell which of them wrote a record; hex makes a difference
        // readable in the failure message.
        StoreWriter(&fromMap).map(pub->toStored());
        QCOMPARE(own.toHex(), fromMap.toHex());
    }

    // An issue's record written once is written again with each later
    // change, however the change comes: the bytes written are those of its
    // fields as they are now, in a flush and in a write on a worker thread.
    void issueChangedAfterAWriteIsWrittenAnew_data() {
        using Change = std::function<void(PublicationModel&)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("inBackground");
        const QList<std::pair<const char*, Change>> changes = {
            {"favourite", [](PublicationModel& p) { p.setFavorite(true); }},
            {"status", [](PublicationModel& p) { p.setStatus(DownloadStatus::DOWNLOADING); }},
            {"progress", [](PublicationModel& p) { p.setPercentDownloaded(73); }},
            {"last page", [](PublicationModel& p) { p.setLastPageViewed("Sport:4"); }},
            {"name", [](PublicationModel& p) { p.setName("Renamed"); }},
            {"publist entry", [](PublicationModel& p) {
                 // The entry keeps the id, so it updates the existing issue and does not describe
                 // a new one.
                 PublistEntry e;
                 e.id = p.id();
                 e.name = "From the publist";
                 e.url = issueUrl(10);
                 e.date = "2027-01-02 03:04:05";
                 p.updateFromEntry(e);
             }},
            {"record of named values", [](PublicationModel& p) { p.updateFromObj({{"keywords", "new words"}}); }},
        };
        // Each of the seven changes is run with a direct flush and with a background write, which
        // gives 14 rows.
        for (const auto& [name, change] : changes) {
            QTest::addRow("%s, flush", name) << change << false;
            QTest::addRow("%s, worker", name) << change << true;
        }
    }
    void issueChangedAfterAWriteIsWrittenAnew() {
        using Change = std::function<void(PublicationModel&)>;
        QFETCH(Change, change);
        QFETCH(bool, inBackground);
        Pubstore::registerRecordClasses();
        auto pub = pubFrom("id='9' name='N' url='" + issueUrl(9).toUtf8() + "' date='2026-03-04 05:06:07'");
        LocalStore* so = LocalStore::named("entities");
        so->setValue("u", QVariantList{LocalStore::recordValue(pub)});
        // The first write puts the issue on disk in its old state. After the change the test does
        // not call setValue again, so the store has to notice by itself that the issue it holds
        // has changed.
        QVERIFY(so->flush());
        change(*pub);
        // The expected fields are taken after the change and before the second write, so both ways
        // of writing are measured against the same state.
        const QVariantMap expected = pub->toStored();
        if (inBackground) {
            bool written = false;
            so->flushInBackground([&](bool ok) { written = ok; });
            QTRY_VERIFY(written);
        } else {
            QVERIFY(so->flush());
        }
        LocalStore::resetAllForTests();
        const QVariantList back = LocalStore::named("entities")->value("u").toList();
        QCOMPARE(back.size(), 1);
        auto stored = LocalStore::recordFrom<PublicationModel>(back.first());
        QVERIFY(stored);
        QCOMPARE(stored->toStored(), expected);
    }

    // --- containers

    void containerMembersFromXml() {
        const PublistDocument doc = parse(
            "<publist><category id='1' name='It&amp;#39;s &amp;#39;x&amp;#39;' preview_limit='-4'>"
            "<entity id='7'/><group><publication id='5'/></group><entity id='5'/></category></publist>");
        QVERIFY(doc.wellFormed);
        CategoryModel cat(doc.categories.front());
        QCOMPARE(cat.entityIds(), (QList<int>{7, 5}));
        // After the XML is decoded the name still holds three "&#39;" sequences. Only the first of
        // them becomes an apostrophe.
        QCOMPARE(cat.name(), QString("It's &#39;x&#39;"));
        QCOMPARE(cat.preview_limit(), 0);
        QCOMPARE(cat.display_type(), QString(""));
    }

    void membersResolveInOrder() {
        auto cat = std::make_shared<CategoryModel>();
        auto inner = std::make_shared<GenreModel>();
        inner->setId(50);
        put(inner);
        for (int i = 1; i <= 5; ++i) put(pubAt(i, QString("2026-0%1-01 00:00:00").arg(i), QString("n%1").arg(i)));
        cat->setEntityIds({50, 3, 99, 1, 2, 5, 4});
        // The id 99 resolves to nothing and is left out; the others keep the order in which they
        // were listed, not the order of their dates.
        QCOMPARE(ids(cat->entities()), (QList<int>{50, 3, 1, 2, 5, 4}));
        // The limit takes the first three members that resolve: 50, 3 and 1. Issue 5 is the newest
        // and still does not appear, so the limit does not mean the three newest.
        QCOMPARE(ids(cat->getEntitiesSortedByDate(3)), (QList<int>{50, 3, 1}));
        QCOMPARE(ids(cat->getEntitiesSortedById()), (QList<int>{50, 5, 4, 3, 2, 1}));
        // The top issue is the first member that is an issue: the genre 50 is passed over and 3 is
        // taken, although 5 is newer. A container holding only other containers has none, so
        // callers must expect null.
        QCOMPARE(cat->getTopPub()->id(), 3);
        GenreModel empty;
        empty.setEntityIds({50});
        QVERIFY(!empty.getTopPub());
    }

    // "Banana" comes before "apple", as in a comparison by character code, where a capital B (66)
    // precedes a small a (97). An alphabetical order that ignores case would be the other way
    // round.
    void nameSorter() {
        GenreModel a, b;
        a.setName("Banana");
        b.setName("apple");
        QCOMPARE(EntityFunctions::nameSorter(a, b), -1);
        QCOMPARE(EntityFunctions::nameSorter(b, a), 1);
        QCOMPARE(EntityFunctions::nameSorter(a, a), 0);
        QCOMPARE(AlphaSectionHeaderModel("B").name, QString("B"));
    }

    void query_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("matches");
        // One term is enough for a match: "sport" is in the keywords of issue 1 and "news" in the
        // description of issue 2. The newer issue, 2, comes first.
        QTest::newRow("two terms") << "  sport   news" << QList<int>{2, 1};
        // A query without any term finds nothing, not everything.
        QTest::newRow("white space") << " \t " << QList<int>{};
        QTest::newRow("tag") << "MON" << QList<int>{3};
    }
    void query() {
        QFETCH(QString, query);
        QFETCH(QList<int>, matches);
        auto a = pubAt(1, "2026-01-01 00:00:00", "One");
        a->setKeywords("Sport");
        auto b = pubAt(2, "2026-02-01 00:00:00", "Two");
        b->setDescription("Daily news");
        auto c = pubAt(3, "2026-03-01 00:00:00", "Three");
        c->setIssueTag("Mon");
        put(a);
        put(b);
        put(c);
        auto genre = std::make_shared<GenreModel>();
        genre->setId(10);
        put(genre);
        GenreModel g;
        // The genre 10 is a member too, but a search returns issues only, so it appears in no
        // result.
        g.setEntityIds({1, 2, 3, 10});
        QList<int> got;
        for (const auto& p : g.getEntitiesForQuery(query)) got << p->id();
        QCOMPARE(got, matches);
    }

    void availableDates() {
        // Noon in UTC keeps the local day and month in any time zone near UTC.
        put(pubAt(1, "2025-03-10 12:00:00"));
        put(pubAt(2, "2025-05-10 12:00:00"));
        put(pubAt(3, "2025-05-20 12:00:00"));
        put(pubAt(4, "2026-01-15 12:00:00"));
        auto genre = std::make_shared<GenreModel>();
        genre->setId(10);
        put(genre);
        CategoryModel cat;
        cat.setEntityIds({10, 1, 2, 3, 4});
        cat.createAvailableDates();
        // Each month is listed once although May has two issues, and 0 stands before the months.
        // The genre has no date and adds nothing.
        QCOMPARE(cat.availableDates().value(2025), (QList<int>{0, 3, 5}));
        QCOMPARE(cat.availableDates().value(2026), (QList<int>{0, 1}));
        // The newest year is chosen at first, with month 0.
        QCOMPARE(cat.currentYear(), 2026);
        QCOMPARE(cat.currentMonth(), 0);
        cat.setCurrentYear(2025);
        cat.setCurrentMonth(5);
        QCOMPARE(ids(cat.getPubsForCurrentDate()), (QList<int>{3, 2}));
        // April 2025 has no issue, so 4 is not in the list {0, 3, 5}, and validating moves the
        // month to 5.
        cat.setCurrentMonth(4);
        cat.validateCurrentMonth();
        QCOMPARE(cat.currentMonth(), 5);
        cat.setCurrentMonth(0);
        // Called without an argument, the method picks a month itself: from {0, 3, 5} it takes 5.
        cat.setCurrentMonth();
        QCOMPARE(cat.currentMonth(), 5);

        CategoryModel none;
        none.setEntityIds({10});
        none.createAvailableDates();
        QVERIFY(none.availableDates().isEmpty());
        // With no issue to date there is no year to choose, and -1 says so. Asking for the issues
        // of the current date then gives an empty list.
        QCOMPARE(none.currentYear(), -1);
        QVERIFY(none.getPubsForCurrentDate().isEmpty());
    }

    // --- the publist reader

    void damagedPublists_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<int>("publications");
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("text") << QByteArray("not xml at all") << false << 0;
        // An issue had been read before the document broke off, yet none is delivered: a damaged
        // publist counts as a whole and not up to the damage.
        QTest::newRow("unclosed") << QByteArray("<publist><publication id='1'>") << false << 0;
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << false << 0;
        QTest::newRow("bad entity") << QByteArray("<publist>&bogus;</publist>") << false << 0;
        // The 300 levels are correct XML but deeper than the reader accepts, so the document is
        // treated like a damaged one.
        QTest::newRow("too deep") << QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) << false << 0;
        // Elements with unknown names are passed through, so an issue inside them is still found.
        QTest::newRow("unknown elements") << QByteArray("<x><y><publication id='1'/></y><z q='1'/></x>") << true << 1;
        QTest::newRow("root is an issue") << QByteArray("<publication id='3'/>") << true << 1;
        QTest::newRow("absurd numbers") << QByteArray("<p><publication id='99999999999999999999' "
                                                      "date='9999-99-99 99:99:99'/></p>") << true << 1;
        QTest::newRow("no attributes") << QByteArray("<p><publication/><category/></p>") << true << 1;
    }
    void damagedPublists() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, wellFormed);
        QFETCH(int, publications);
        const PublistDocument doc = parse(xml);
        QCOMPARE(doc.wellFormed, wellFormed);
        QCOMPARE(int(doc.publications.size()), publications);
        for (const PublistEntry& e : doc.publications) {
            PublicationModel pub(e);
            // A missing or impossible date must still leave a valid date object, since sorting and
            // the date lists depend on it.
            QVERIFY(pub.dateObject().isValid());
        }
    }

    // Only web addresses are kept as issue urls; the issue itself stays.
    void issueUrlsMustBeWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("http") << issueUrl(1) << true;
        // The scheme is compared without regard to case, and the url is kept exactly as written.
        QTest::newRow("https upper case") << issueUrl(2).replace("http:", "HTTPS:") << true;
        QTest::newRow("file") << "file:///var/issues/a/a.zip" << false;
        QTest::newRow("file upper case") << "FILE:/var/issues/a/a.zip" << false;
        QTest::newRow("ftp") << "ftp://cdn.example/a/a.zip" << false;
        QTest::newRow("drive letter") << "C:\\issues\\a.zip" << false;
        QTest::newRow("bare path") << "/var/issues/a/a.zip" << false;
        // The scheme has to stand at the start; finding "http:" somewhere in the text is not
        // enough.
        QTest::newRow("http in the middle") << "x-http://cdn.example/a.zip" << false;
    }
    void issueUrlsMustBeWebAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        const PublistDocument doc = parse("<publist><publication id='4' name='N' url='" + url.toUtf8() +
                                          "'/><publication id='5'/></publist>");
        QVERIFY(doc.wellFormed);
        QCOMPARE(int(doc.publications.size()), 2);
        QCOMPARE(doc.publications.front().url, kept ? url : QString());
        QCOMPARE(doc.publications.front().name, QString("N"));
        // One refused address is counted for issue 4. Issue 5 has no url at all and does not add
        // to the count.
        QCOMPARE(doc.refusedUrls, kept ? 0 : 1);
        PublicationModel pub(doc.publications.front());
        // Without a url no guid can be derived, so a refused issue has no file paths either.
        QCOMPARE(pub.hasSafeGuid(), kept);
    }

    // A catalogue with more issues than any publisher's keeps the first ones.
    void issueCountIsBounded() {
        QByteArray xml = "<publist>";
        // Three issues over the limit are enough to see which ones are dropped. The ids run from
        // 1, so the last one kept has an id equal to the limit.
        const int count = int(PublistParser::MAX_ISSUES) + 3;
        xml.reserve(count * 24);
        for (int i = 1; i <= count; ++i) xml += "<publication id='" + QByteArray::number(i) + "'/>";
        // The category comes after the limit has been reached. It must still be read, which shows
        // that the reader drops issues and does not stop.
        xml += "<category id='0'><entity id='7'/></category></publist>";
        const PublistDocument doc = parse(xml);
        QVERIFY(doc.wellFormed);
        QCOMPARE(qsizetype(doc.publications.size()), PublistParser::MAX_ISSUES);
        QCOMPARE(doc.publications.back().id, int(PublistParser::MAX_ISSUES));
        QCOMPARE(doc.droppedIssues, qsizetype(3));
        QCOMPARE(int(doc.categories.size()), 1);
        QCOMPARE(doc.categories.front().memberIds, QList<int>{7});
    }

    // Members of nested containers belong to every container around them.
    void nestedContainerMembers() {
        const PublistDocument doc = parse(
            "<publist><picker id='1'><entity id='10'/><category id='2'><publication id='5'/><entity id='6'/>"
            "</category><entity id='6'/></picker><genre id='3'><entity id='5'/></genre></publist>");
        QVERIFY(doc.wellFormed);
        // References are listed before nested issues, so 10 and 6 precede 5 although 5 comes
        // before 6 in the text. The id 6 is referred to twice and kept once.
        QCOMPARE(doc.pickers.front().memberIds, (QList<int>{10, 6, 5}));
        QCOMPARE(doc.categories.front().memberIds, (QList<int>{6, 5}));
        QCOMPARE(doc.genres.front().memberIds, QList<int>{5});
        QCOMPARE(int(doc.publications.size()), 1);
    }

    // Each local-state field announces its real changes with its own value.
    void localStateChanges_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("favorite") << int(LocalStateField::Favorite);
        QTest::newRow("last page") << int(LocalStateField::LastPageViewed);
        QTest::newRow("finish") << int(LocalStateField::DownloadFinishTime);
        QTest::newRow("start") << int(LocalStateField::DownloadStartTime);
        QTest::newRow("percent") << int(LocalStateField::PercentDownloaded);
        QTest::newRow("ready") << int(LocalStateField::IsReadyToView);
        QTest::newRow("status") << int(LocalStateField::Status);
        QTest::newRow("new edition") << int(LocalStateField::NewEditionAvailable);
        QTest::newRow("low res") << int(LocalStateField::UseLowResImage);
    }
    void localStateChanges() {
        QFETCH(int, field);
        PublicationModel pub;
        QList<int> seen;
        connect(&pub, &PublicationModel::localStateChanged, this, [&](LocalStateField f) { seen << int(f); });
        // The enumerator's number is used as the index into this table, so the setters must stand
        // in the order of LocalStateField. A new field needs its setter at the matching place.
        const std::function<void()> set[] = {
            [&] { pub.setFavorite(true); },
            [&] { pub.setLastPageViewed("News:2"); },
            [&] { pub.setDownloadFinishTime(5); },
            [&] { pub.setDownloadStartTime(5); },
            [&] { pub.setPercentDownloaded(40); },
            [&] { pub.setIsReadyToView(true); },
            [&] { pub.setStatus(DownloadStatus::DOWNLOADING); },
            [&] { pub.setNewEditionAvailable(true); },
            [&] { pub.setUseLowResImage(true); },
        };
        set[field]();
        set[field]();  // the same value again: no change
        QCOMPARE(seen, QList<int>{field});
        // Publist fields are not local state.
        pub.setName("Other");
        // The name and the url come from the publist, so setting them must not add to the recorded
        // local changes.
        pub.setUrl(issueUrl(1));
        QCOMPARE(seen, QList<int>{field});
    }

    void queueState() {
        PublicationModel pub;
        int notices = 0;
        connect(&pub, &PublicationModel::queueStateChanged, this, [&] { ++notices; });
        QCOMPARE(pub.queueState(), QueueState::None);
        QVERIFY(!pub.isDownloading());
        // Waiting already counts as downloading, while a failed download does not, although the
        // issue still has a queue state other than None.
        const std::pair<QueueState, bool> steps[] = {{QueueState::Waiting, true}, {QueueState::Running, true},
                                                     {QueueState::Failed, false}, {QueueState::None, false}};
        for (const auto& [state, downloading] : steps) {
            pub.setQueueState(state);
            QCOMPARE(pub.isDownloading(), downloading);
        }
        pub.setQueueState(QueueState::None);
        // The four steps are four changes. Setting None once more repeats the current state and
        // brings no fifth notice.
        QCOMPARE(notices, 4);
    }

    // Deleting an issue asks for its on-demand media and its download to go,
    // and tells when the files are gone.
    void deleteAsksInsteadOfCalling() {
        auto pub = pubFrom("id='5' url='" + issueUrl(5).toUtf8() + "'");
        QStringList order;
        connect(pub.get(), &PublicationModel::onDemandContentDeletionRequested, this, [&] { order << "ondemand"; });
        connect(pub.get(), &PublicationModel::stopDownloadRequested, this, [&] { order << "stop"; });
        connect(pub.get(), &PublicationModel::filesDeleted, this, [&] { order << "deleted"; });
        listen(pub.get(), PubEvent::PUB_DELETED, [&](Event&) { order << "event"; }, this);
        pub->deleteFromDevice();
        // The issue has no files, so the whole sequence is complete when the call returns. The
        // requests to other parts come first, and filesDeleted precedes the PUB_DELETED event.
        QCOMPARE(order, (QStringList{"ondemand", "stop", "deleted", "event"}));
    }

    // An answer that reports an error is a well-formed document. Callers have to look at
    // isErrorAnswer as well as wellFormed before they take an empty list for an empty catalogue.
    void errorAnswer() {
        const PublistDocument doc = parse("<publist error=\"true\" reason=\"Wrong password\"/>");
        QVERIFY(doc.wellFormed && doc.isErrorAnswer);
        QCOMPARE(doc.reason, QString("Wrong password"));
    }
};

QTEST_MAIN(TestModels)
#include "tst_models.moc"
