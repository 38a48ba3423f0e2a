/*
 * Tests LocalStore, which keeps named key/value stores as CBOR files, and StoreWriter, which
 * encodes their values. Most tests follow one path: set values on a named store, flush it, drop
 * the instances in memory, then open the store again so that its data has to come from the file.
 * Others compare encoded bytes, either between flush() and a background write or between
 * StoreWriter and Qt's own QCborValue. Small record classes stand in for application data and are
 * turned back into objects through aliases registered once for the run. Stores are shared by name
 * across the process, so each test gets its own folder and starts with no instances.
 */
#include <sys/stat.h>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QUrl>
#include <QtTest>
#include <limits>
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"

namespace {
// Plain record with one field each of text, number and list. SelfWriting derives from it and has
// to yield the same bytes, so a field added here must be added in SelfWriting::writeStored() as
// well.
class Issue : public StorableRecord {
public:
    QString guid;
    int downloadStatus = 0;
    QVariantList tags;
    QVariantMap toStored() const override { return {{"guid", guid}, {"downloadStatus", downloadStatus}, {"tags", tags}}; }
    void fromStored(const QVariantMap& f) override {
        guid = f.value("guid").toString();
        // A missing or non-numeric field gives 0, because QVariant::toInt() returns 0 when it
        // cannot convert.
        downloadStatus = f.value("downloadStatus").toInt();
        tags = f.value("tags").toList();
    }
};

// A record that holds another record, so saving and loading one also covers nesting.
class Category : public StorableRecord {
public:
    QString name;
    std::shared_ptr<Issue> latest;
    QVariantMap toStored() const override {
        // The nested record is passed on as a record value, not as its field map, so that it keeps
        // its class in the file. With no latest issue an invalid QVariant is stored, and the key
        // is still there.
        return {{"name", name}, {"latest", latest ? LocalStore::recordValue(latest) : QVariant()}};
    }
    void fromStored(const QVariantMap& f) override {
        name = f.value("name").toString();
        latest = LocalStore::recordFrom<Issue>(f.value("latest"));
    }
};

// An Issue that writes its own fields.
class SelfWriting : public Issue {
public:
    // Must give the same bytes as Issue::toStored(). A QVariantMap iterates in key order, so the
    // keys go out sorted here: downloadStatus, guid, tags.
    void writeStored(StoreWriter& w) const override {
        // The count has to equal the number of key/value pairs that follow, since a CBOR map
        // announces its length first. A fourth field needs a 4 here and its place in the sorted
        // order.
        w.startMap(3);
        w.text(QLatin1StringView("downloadStatus"));
        w.integer(downloadStatus);
        w.text(QLatin1StringView("guid"));
        w.text(guid);
        w.text(QLatin1StringView("tags"));
        w.value(tags);
    }
};

// Left out of initTestCase(), so it has no alias; unregisteredRecordIsStoredAsFields() depends on
// that.
class Unregistered : public StorableRecord {
public:
    QVariantMap toStored() const override { return {{"x", 1}}; }
    void fromStored(const QVariantMap&) override {}
};
}  // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around each test and each data row.
// m_dir is therefore a new empty folder every time, and no test can read what another one stored.
class TestLocalStore : public QObject {
    Q_OBJECT
    QTemporaryDir* m_dir = nullptr;

    // What a new process sees: no instance in memory, only the files.
    void restart() { LocalStore::resetAllForTests(); }
    // A file that cannot be opened gives an empty array, the same as an empty file. Callers that
    // compare two results must first check that one of them is not empty.
    static QByteArray storeFileBytes(const QString& name) {
        QFile f(LocalStore::filePathFor(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The store's file as flush() writes it, then as a write on a worker
    // writes the same values (empty when that write does not end well).
    static std::pair<QByteArray, QByteArray> flushAndBackgroundBytes(LocalStore* so, const QString& name) {
        // A failed flush gives two empty arrays, which would compare equal; the callers' isEmpty()
        // check catches that.
        if (!so->flush()) return {};
        const QByteArray bySyncFlush = storeFileBytes(name);
        // With the file gone, the bytes read at the end can only come from the background write
        // and not from the flush before it.
        QFile::remove(LocalStore::filePathFor(name));
        bool written = false;
        so->flushInBackground([&](bool ok) { written = ok; });
        // A write reported as failed leaves written false, so the wait runs into its timeout and
        // the second array stays empty. The caller's comparison then fails.
        if (!QTest::qWaitFor([&] { return written; })) return {bySyncFlush, {}};
        return {bySyncFlush, storeFileBytes(name)};
    }

private slots:
    void initTestCase() {
        // Done once for the whole run: the resets in init(), cleanup() and restart() leave the
        // aliases in place, and later tests still get their records back.
        LocalStore::registerClassAlias<Issue>("PublicationModelAlias");
        LocalStore::registerClassAlias<Category>("CategoryModelAlias");
        // Written under the issues' alias; read back, the alias makes Issues.
        LocalStore::registerClassAlias<SelfWriting>("PublicationModelAlias");
        // This call has to stay after the one for SelfWriting. Both classes share the alias, and
        // the tests that read records back expect it to create an Issue.
        LocalStore::registerClassAlias<Issue>("PublicationModelAlias");
    }
    // The new folder is set before the reset, so stores opened by the test are looked up there.
    void init() {
        m_dir = new QTemporaryDir;
        Runtime::setStorageDirectory(m_dir->path());
        LocalStore::resetAllForTests();
    }
    // The instances go first, while their folder still exists; deleting the QTemporaryDir then
    // removes the folder and the files in it.
    void cleanup() {
        LocalStore::resetAllForTests();
        delete m_dir;
    }

    // Store files and their folder are the user's alone, also when a file
    // from before was readable by all.
    void storeFilesArePrivate() {
        // Gives only the permission bits, or -1 when stat() fails, so a missing file fails the
        // comparison instead of passing by chance.
        auto modeOf = [](const QString& path) {
            struct stat st {};
            return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        // Under umask 022 a file made with default rights would get 0644 and a folder 0755. The
        // 0600 and 0700 expected below therefore have to come from the store itself.
        const mode_t previous = umask(022);
        LocalStore* store = LocalStore::named("private");
        store->setValue("k", "v");
        const bool flushed = store->flush();
        // The umask belongs to the whole process and QVERIFY returns from the function on failure.
        // That is why the result of flush() is kept and checked only after the old mask is back.
        umask(previous);
        QVERIFY(flushed);
        const QString path = QDir(m_dir->path()).filePath("localstores/private.store");
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
        // Makes the mode 0604, so the next flush has to tighten a file that already exists, not
        // just create a private one.
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        store->setValue("k", "w");
        QVERIFY(store->flush());
        QCOMPARE(modeOf(path), 0600);
        restart();
        QCOMPARE(LocalStore::named("private")->value("k").toString(), QString("w"));
    }

    void recordComesBackAsItsClassAfterRestart() {
        auto issue = std::make_shared<Issue>();
        issue->guid = "0A1B2C3D-0000-1111-2222-333344445555";
        issue->downloadStatus = 3;
        issue->tags = {"a", 2, true};
        auto cat = std::make_shared<Category>();
        cat->name = "Daily";
        cat->latest = issue;
        LocalStore* so = LocalStore::named("entities");
        // The issue goes into the store twice, directly under "17" and as the latest of the
        // category under "3". This covers a record inside a plain map and a record inside a
        // record.
        so->setValue("anna", QVariantMap{{"17", LocalStore::recordValue(issue)}, {"3", LocalStore::recordValue(cat)}});
        QVERIFY(so->flush());

        restart();
        const QVariantMap map = LocalStore::named("entities")->value("anna").toMap();
        auto back = LocalStore::recordFrom<Issue>(map.value("17"));
        QVERIFY(back);
        // A different pointer shows that the object was built from the file and is not the live
        // one still held by this test.
        QVERIFY(back != issue);
        QCOMPARE(back->guid, issue->guid);
        QCOMPARE(back->downloadStatus, 3);
        QCOMPARE(back->tags, QVariantList({"a", 2, true}));
        auto backCat = LocalStore::recordFrom<Category>(map.value("3"));
        QVERIFY(backCat);
        QCOMPARE(backCat->name, QString("Daily"));
        QVERIFY(backCat->latest);
        QCOMPARE(backCat->latest->guid, issue->guid);
        QVERIFY(!LocalStore::recordFrom<Category>(map.value("17")));  // not of that class
    }
    // One row for each kind of value, with containers nested inside containers in the last two.
    void plainValuesSurviveRestart_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("int") << QVariant(-1);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("text") << QVariant(QString("Grüße"));
        // The explicit length is needed: the first byte is zero, and without a length QByteArray
        // would stop there and hold nothing.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
        QTest::newRow("map") << QVariant(QVariantMap{{"anna", "W/\"abc\""}, {"nested", QVariantMap{{"k", 1}}}});
        QTest::newRow("list") << QVariant(QVariantList{1, "two", QVariantList{3}});
    }
    void plainValuesSurviveRestart() {
        QFETCH(QVariant, value);
        LocalStore::named("rzstore")->setValue("k", value);
        QVERIFY(LocalStore::named("rzstore")->flush());
        restart();
        const QVariant back = LocalStore::named("rzstore")->value("k");
        QCOMPARE(back, value);
    }
    // Asking twice for one name reaches the same data with no flush in between, while another name
    // gets a store of its own.
    void twoHandlesSeeTheSameData() {
        LocalStore* a = LocalStore::named("rzstore");
        LocalStore* b = LocalStore::named("rzstore");
        a->setValue("autoDownload", true);
        QCOMPARE(b->value("autoDownload").toBool(), true);
        QVERIFY(LocalStore::named("other") != a);
        QVERIFY(!LocalStore::named("other")->contains("autoDownload"));
    }
    // setValue() changes memory only. The file must be absent before flushAll() and hold the value
    // after it.
    void unflushedChangesAreNotOnDiskUntilFlushAll() {
        LocalStore::named("rzstore")->setValue("deviceId", "X");
        QVERIFY(!QFile::exists(LocalStore::filePathFor("rzstore")));
        LocalStore::flushAll();
        restart();
        QCOMPARE(LocalStore::named("rzstore")->value("deviceId").toString(), QString("X"));
    }
    // The first flush writes status 1. The issue is then changed without any call on the store, so
    // flushAll() cannot rely on setValue() having announced a change; status 4 must still reach
    // the file.
    void flushAllWritesRecordsChangedInPlace() {
        auto issue = std::make_shared<Issue>();
        issue->downloadStatus = 1;
        LocalStore::named("entities")->setValue("anna", QVariantMap{{"1", LocalStore::recordValue(issue)}});
        QVERIFY(LocalStore::named("entities")->flush());
        issue->downloadStatus = 4;  // the store holds the object itself
        LocalStore::flushAll();
        restart();
        auto back = LocalStore::recordFrom<Issue>(LocalStore::named("entities")->value("anna").toMap().value("1"));
        QVERIFY(back);
        QCOMPARE(back->downloadStatus, 4);
    }
    // A write on a worker thread gives the same file as flush(); its outcome
    // comes on the UI thread; a change made meanwhile stays to be written;
    // a flush() right after it lands last.
    void backgroundWriteLandsInOrder() {
        auto fileBytes = [] {
            QFile f(LocalStore::filePathFor("rzstore"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        LocalStore* so = LocalStore::named("rzstore");
        QVariantList big;
        // 20000 entries keep the encoding and writing busy for a while, which makes it likely that
        // the later setValue() falls into a running write.
        for (int i = 0; i < 20000; ++i) big.append(QVariantMap{{"n", i}, {"t", QString("text %1").arg(i)}});
        so->setValue("big", big);
        so->setValue("k", "first");
        QVERIFY(so->flush());
        const QByteArray bySyncFlush = fileBytes();

        so->setValue("k", "second");
        QList<QThread*> doneOn;
        bool written = false;
        // Notes the thread of each call, so the checks below can tell that the outcome came once
        // and on the thread that asked for the write.
        so->flushInBackground([&](bool ok) {
            written = ok;
            doneOn.append(QThread::currentThread());
        });
        // The background write has already taken its data, so "third" must not get into this file.
        // It only leaves the store dirty, as checked below.
        so->setValue("k", "third");  // while the write runs
        QTRY_COMPARE(doneOn.size(), 1);
        QVERIFY(written);
        QCOMPARE(doneOn.first(), QThread::currentThread());
        QVERIFY(so->isDirty());
        // Dropping the instances does not save them: "third" is lost, and the file still holds
        // "second" from the background write.
        restart();
        QCOMPARE(LocalStore::named("rzstore")->value("k").toString(), QString("second"));
        QCOMPARE(LocalStore::named("rzstore")->value("big").toList().size(), 20000);

        // The same data writes the same bytes either way.
        so = LocalStore::named("rzstore");
        // The reloaded store holds the same big list, and with k back at "first" its data equals
        // what the first flush() wrote. The bytes can therefore be compared directly.
        so->setValue("k", "first");
        bool ended = false;
        so->flushInBackground([&](bool) { ended = true; });
        QTRY_VERIFY(ended);
        QCOMPARE(fileBytes(), bySyncFlush);
        // No value changed during this write, so nothing is left to be written, unlike after the
        // first one.
        QVERIFY(!so->isDirty());

        // A flush() while a background write runs comes after it.
        so->setValue("k", "background");
        int reported = 0;
        so->flushInBackground([&](bool) { ++reported; });
        so->setValue("k", "sync");
        // By the time flush() returns, the outcome of the earlier background write must have been
        // reported: the count is checked at once, with no event loop running in between. The wait
        // after it shows that the report does not come a second time.
        QVERIFY(so->flush());
        QCOMPARE(reported, 1);
        QTest::qWait(50);
        QCOMPARE(reported, 1);
        restart();
        QCOMPARE(LocalStore::named("rzstore")->value("k").toString(), QString("sync"));
    }

    // Records are live objects: a store holding one is written on the
    // calling thread, record included.
    void backgroundWriteOfRecordsWritesThemAll() {
        auto issue = std::make_shared<Issue>();
        issue->guid = "g-1";
        LocalStore* so = LocalStore::named("entities");
        so->setValue("anna", QVariantList{LocalStore::recordValue(issue)});
        bool written = false;
        so->flushInBackground([&](bool ok) { written = ok; });
        // Waits for a success. A failed write leaves written false and ends in a timeout.
        QTRY_VERIFY(written);
        restart();
        const QVariantList back = LocalStore::named("entities")->value("anna").toList();
        QCOMPARE(back.size(), 1);
        QVERIFY(LocalStore::recordFrom<Issue>(back.first()));
        QCOMPARE(LocalStore::recordFrom<Issue>(back.first())->guid, QString("g-1"));
    }

    // Records are encoded on the calling thread for a write on a worker: the
    // file holds the same bytes as a flush() of the same data, records among
    // other values included.
    void backgroundWriteOfRecordsGivesTheFlushBytes() {
        auto issue = std::make_shared<Issue>();
        issue->guid = "g-1";
        issue->tags = {"a", 2};
        // latest stays null here, so an empty nested field is encoded as well.
        auto category = std::make_shared<Category>();
        category->name = "Sport";
        LocalStore* so = LocalStore::named("entities");
        so->setValue("anna", QVariantList{LocalStore::recordValue(issue), LocalStore::recordValue(category)});
        // The same issue object also sits in the list under "anna", here next to a plain number.
        so->setValue("mixed", QVariantMap{{"first", LocalStore::recordValue(issue)}, {"n", 3}});
        so->setValue("plain", QStringList{"x", "y"});
        const auto [bySyncFlush, byWorker] = flushAndBackgroundBytes(so, "entities");
        // Without this check, two empty results from a failed flush would pass as equal.
        QVERIFY(!bySyncFlush.isEmpty());
        QCOMPARE(byWorker.toHex(), bySyncFlush.toHex());
    }

    // Wherever a record sits in a value, a background write stores it as a
    // flush() does, beside a large tree of plain values written alike.
    void backgroundWriteStoresRecordsAtAnyDepth_data() {
        // depth counts the containers around the record: 1 is the list alone, and every further
        // step adds one map.
        QTest::addColumn<int>("depth");
        QTest::newRow("a list of records") << 1;
        QTest::newRow("that list in a map") << 2;
        QTest::newRow("that list three maps down") << 4;
    }
    void backgroundWriteStoresRecordsAtAnyDepth() {
        QFETCH(int, depth);
        auto issue = std::make_shared<Issue>();
        issue->guid = "g-deep";
        QVariant nested = QVariantList{LocalStore::recordValue(issue)};
        // Wraps from the inside out. Depth 4 runs levels 1 to 3 and gives level3 > level2 > level1
        // > list; depth 1 skips the loop and leaves the bare list.
        for (int level = 1; level < depth; ++level) nested = QVariantMap{{QString("level%1").arg(level), nested}};
        QVariantMap marks;
        // Builds 200 pages of 20 strokes, 4000 small lists in all, none of which holds a record.
        for (int page = 0; page < 200; ++page) {
            QVariantList strokes;
            for (int s = 0; s < 20; ++s) strokes.append(QVariantList{page, s * 0.5, "PEN"});
            marks.insert(QString::number(page), QVariantMap{{"drawingData", strokes}});
        }
        LocalStore* so = LocalStore::named("entities");
        so->setValue("marks", QVariantMap{{"issue", marks}});
        so->setValue("deep", nested);
        const auto [bySyncFlush, byWorker] = flushAndBackgroundBytes(so, "entities");
        QVERIFY(!bySyncFlush.isEmpty());
        QCOMPARE(byWorker.toHex(), bySyncFlush.toHex());
        restart();
        QVariant back = LocalStore::named("entities")->value("deep");
        // Unwraps in the opposite order, outermost map first: for depth 4 it takes level3, level2,
        // then level1.
        for (int level = depth - 1; level >= 1; --level) back = back.toMap().value(QString("level%1").arg(level));
        QCOMPARE(back.toList().size(), 1);
        QVERIFY(LocalStore::recordFrom<Issue>(back.toList().first()));
        QCOMPARE(LocalStore::recordFrom<Issue>(back.toList().first())->guid, QString("g-deep"));
    }

    // A store dropped while it is written in the background: the write ends,
    // nothing is reported.
    void storeDroppedWhileWritingInBackground() {
        LocalStore* so = LocalStore::named("rzstore");
        QVariantList big;
        for (int i = 0; i < 20000; ++i) big.append(QString("entry %1").arg(i));
        so->setValue("big", big);
        int reported = 0;
        so->flushInBackground([&](bool) { ++reported; });
        // Drops the store right after the write was started. Nothing was flushed by hand, so the
        // 20000 entries found at the end can only come from that background write.
        LocalStore::resetAllForTests();
        // Runs the event loop for a moment, so that a report still queued for the dropped store
        // would arrive and be counted.
        QTest::qWait(50);
        QCOMPARE(reported, 0);
        QCOMPARE(LocalStore::named("rzstore")->value("big").toList().size(), 20000);
    }

    // A flush that breaks off must fail visibly and leave the old file byte for byte, so that the
    // next start still finds "old".
    void interruptedFlushKeepsThePreviousFile() {
        LocalStore* so = LocalStore::named("rzstore");
        so->setValue("k", "old");
        QVERIFY(so->flush());
        const QByteArray before = [] {
            QFile f(LocalStore::filePathFor("rzstore"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        so->setValue("k", "new");
        LocalStore::failNextFlushForTests();
        // Has to be set before the flush. Qt Test also fails the test when an announced message
        // does not come, so this checks the log line as well.
        QTest::ignoreMessage(QtCriticalMsg, "[LocalStore] Store rzstore: flush interrupted");
        QVERIFY(!so->flush());
        QFile f(LocalStore::filePathFor("rzstore"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Nothing but the store file is left in the folder.
        QCOMPARE(QDir(QFileInfo(f).absolutePath()).entryList(QDir::Files), QStringList({"rzstore.store"}));
        restart();
        QCOMPARE(LocalStore::named("rzstore")->value("k").toString(), QString("old"));
    }
    // Three kinds of unusable content: bytes that are not CBOR, no bytes at all, and a valid CBOR
    // map without the format, version and data entries of a store file. The last shows that
    // decoding well is not enough.
    void damagedFileIsSetAsideAndStoreStartsEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("not cbor at all \xff\xfe");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other cbor") << QByteArray("\xa1\x61\x61\x01");  // {"a": 1}
    }
    void damagedFileIsSetAsideAndStoreStartsEmpty() {
        QFETCH(QByteArray, content);
        LocalStore::named("rzstore")->setValue("k", QVariantList{1, 2, 3, "some text to cut"});
        QVERIFY(LocalStore::named("rzstore")->flush());
        // Without the restart, named() would hand out the instance in memory and the damaged file
        // would not be read.
        restart();
        const QString path = LocalStore::filePathFor("rzstore");
        {
            // The inner block closes the file, which writes out its buffer before the store is
            // opened.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[LocalStore\\] Store rzstore is damaged .*set aside"));
        LocalStore* so = LocalStore::named("rzstore");
        QVERIFY(so->keys().isEmpty());
        QVERIFY(!QFile::exists(path));
        // The damaged file is kept under a new name with its content unchanged, even when it is
        // empty, and no longer stands in the way of the next flush.
        const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"rzstore.store.damaged-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // The store works on.
        so->setValue("k", 1);
        QVERIFY(so->flush());
        restart();
        QCOMPARE(LocalStore::named("rzstore")->value("k").toInt(), 1);
    }
    void truncatedFileIsDamaged() {
        LocalStore::named("rzstore")->setValue("k", QString(200, 'x'));
        QVERIFY(LocalStore::named("rzstore")->flush());
        restart();
        const QString path = LocalStore::filePathFor("rzstore");
        // The 200 characters make up most of the file, so half its size ends inside that text, and
        // the length announced for it runs past the end of the file.
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("damaged"));
        QVERIFY(LocalStore::named("rzstore")->keys().isEmpty());
    }
    // Without an alias the file cannot name the class. The fields are kept as an ordinary map, and
    // a warning is logged.
    void unregisteredRecordIsStoredAsFields() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no registered alias"));
        LocalStore::named("s")->setValue("r", LocalStore::recordValue(std::make_shared<Unregistered>()));
        QVERIFY(LocalStore::named("s")->flush());
        restart();
        QCOMPARE(LocalStore::named("s")->value("r").toMap(), QVariantMap({{"x", 1}}));
    }
    // Path parts in a store name must not lead out of the localstores folder. Such a name still
    // has to work as a store and find its data again after a restart.
    void storeNamesCannotLeaveTheFolder() {
        const QString path = LocalStore::filePathFor("../../etc/x");
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_dir->path()).filePath("localstores"));
        LocalStore::named("../x")->setValue("a", 1);
        QVERIFY(LocalStore::named("../x")->flush());
        restart();
        QCOMPARE(LocalStore::named("../x")->value("a").toInt(), 1);
    }
    // A file laid out as a QCborValue tree (how stores have been written all
    // along) loads, and writing the same data again gives the same bytes.
    void fileBuiltAsCborTreeLoadsAndIsRewrittenUnchanged() {
        QCborMap many;
        // The numbers are padded to five digits, k00000 to k02999, so inserting them by number is
        // also inserting them in text order. QCborMap keeps the order of insertion while a
        // QVariantMap sorts, and only sorted keys can be rewritten unchanged.
        for (int i = 0; i < 3000; ++i) many.insert(QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0')), i);
        QCborMap fields;
        fields.insert(QStringLiteral("downloadStatus"), 2);
        fields.insert(QStringLiteral("guid"), QStringLiteral("G-1"));
        fields.insert(QStringLiteral("tags"), QCborArray{QStringLiteral("a"), 1.5, QCborValue(QCborValue::Null)});
        // These keys are inserted in sorted order too, with the non-ASCII one last. A new entry
        // has to go in at its sorted place, or the comparison at the end fails.
        QCborMap data;
        data.insert(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
        data.insert(QStringLiteral("date"), QCborValue(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC)));
        data.insert(QStringLiteral("many"), many);
        // The form of a record in the file: tag 27 around an array of the alias and the map of
        // fields.
        data.insert(QStringLiteral("rec"), QCborValue(QCborTag(27), QCborArray{QStringLiteral("PublicationModelAlias"), fields}));
        data.insert(QStringLiteral("url"), QCborValue(QUrl("http://127.0.0.1:8470/x?y=z")));
        data.insert(QString::fromUtf8("\xc3\xa4"), true);
        QCborMap top;
        top.insert(QStringLiteral("format"), QStringLiteral("kelbrin-localstore"));
        top.insert(QStringLiteral("version"), 1);
        top.insert(QStringLiteral("data"), data);
        const QByteArray bytes = top.toCborValue().toCbor();
        // Nothing has been flushed in this test, so the folder for the stores may not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(LocalStore::filePathFor("rzstore")).absolutePath()));
        {
            QFile f(LocalStore::filePathFor("rzstore"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }

        LocalStore* so = LocalStore::named("rzstore");
        const QVariantMap back = so->value("many").toMap();
        QCOMPARE(back.size(), 3000);
        QCOMPARE(back.value("k02999").toInt(), 2999);
        QCOMPARE(so->value("url").toUrl(), QUrl("http://127.0.0.1:8470/x?y=z"));
        QCOMPARE(so->value("date").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC));
        QCOMPARE(so->value(QString::fromUtf8("\xc3\xa4")).toBool(), true);
        auto rec = LocalStore::recordFrom<Issue>(so->value("rec"));
        QVERIFY(rec);
        QCOMPARE(rec->guid, QString("G-1"));
        // The CBOR null in the list comes back as an invalid QVariant and keeps its place.
        QCOMPARE(rec->tags, QVariantList({"a", 1.5, QVariant()}));

        QVERIFY(so->flush());
        QFile f(LocalStore::filePathFor("rzstore"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }
    // Every kind of value is written in the bytes QCborValue gives for it,
    // the form store files have always had.
    void writerGivesTheBytesOfTheCborTree_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QCborValue>("tree");
        // The values lie on both sides of the points where a CBOR integer needs more bytes: 23
        // fits into the first byte, 24 takes one more, 256 two, 65536 four and 4294967296 eight. A
        // negative n is stored as -1 - n, so -24 becomes 23 and still fits, while -25 becomes 24
        // and does not.
        const qint64 ints[] = {0,
                               1,
                               23,
                               24,
                               255,
                               256,
                               65535,
                               65536,
                               4294967295LL,
                               4294967296LL,
                               std::numeric_limits<qint64>::max(),
                               -1,
                               -24,
                               -25,
                               -256,
                               -257,
                               -65537,
                               std::numeric_limits<qint64>::min()};
        for (qint64 i : ints) QTest::addRow("int %lld", i) << QVariant(i) << QCborValue(i);
        // A QVariant holding an int has another type than the qint64 rows above, so it needs a row
        // of its own.
        QTest::newRow("int32") << QVariant(-70000) << QCborValue(-70000);
        QTest::newRow("true") << QVariant(true) << QCborValue(true);
        QTest::newRow("false") << QVariant(false) << QCborValue(false);
        QTest::newRow("null") << QVariant() << QCborValue(QCborValue::Null);
        QTest::newRow("double") << QVariant(1.5) << QCborValue(1.5);
        // Text lengths are encoded like integers, so they step at the same points; 70000 needs a
        // four-byte length.
        for (int n : {0, 1, 23, 24, 255, 256, 70000}) {
            const QString text(n, QLatin1Char('a'));
            QTest::addRow("ascii %d", n) << QVariant(text) << QCborValue(text);
        }
        // Mixes characters of one, two, three and four UTF-8 bytes. The text is 9 UTF-16 units but
        // 14 bytes long, so a length taken from QString::size() would be wrong.
        const QString wide = QString::fromUtf8("K\xc3\xa4se \xe2\x82\xac \xf0\x9f\x98\x80");
        QTest::newRow("non-ascii") << QVariant(wide) << QCborValue(wide);
        // Half a surrogate pair has no valid UTF-8 form; the writer has to put out the same
        // replacement as Qt.
        QTest::newRow("lone surrogate")
            << QVariant(QString(QChar(0xd800))) << QCborValue(QString(QChar(0xd800)));
        QTest::newRow("bytes") << QVariant(QByteArray(300, '\xff')) << QCborValue(QByteArray(300, '\xff'));
        // Covers the first and last four-digit years, a year with three digits, milliseconds, UTC,
        // an offset of one hour, a zero offset, local time and an invalid date. The local row
        // depends on the machine's time zone, but both sides use the same one.
        const QDateTime dates[] = {QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC),
                                   QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                                   QDateTime(QDate(999, 12, 31), QTime(23, 59), Qt::UTC),
                                   QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::OffsetFromUTC, 3600),
                                   QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::OffsetFromUTC, 0),
                                   QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::LocalTime),
                                   QDateTime()};
        for (const QDateTime& d : dates)
            QTest::addRow("date %s", qPrintable(d.toString(Qt::ISODateWithMs)))
                << QVariant(d) << QCborValue(d);
        QTest::newRow("url") << QVariant(QUrl("http://127.0.0.1/x?y=z"))
                             << QCborValue(QUrl("http://127.0.0.1/x?y=z"));
        QTest::newRow("list") << QVariant(QVariantList{1, "a", QVariant(), QVariantList{}})
                              << QCborValue(QCborArray{1, "a", QCborValue(QCborValue::Null), QCborArray{}});
        QTest::newRow("string list") << QVariant(QStringList{"x", wide}) << QCborValue(QCborArray{"x", wide});
        // The keys are given as b, a and expected as a, b, in the nested form too.
        QTest::newRow("map") << QVariant(QVariantMap{{"b", 2}, {"a", QVariantMap{{"z", true}}}})
                             << QCborValue(QCborMap{{"a", QCborMap{{"z", true}}}, {"b", 2}});
        // A hash has no fixed order, so its keys must be sorted while writing, or equal data could
        // give different bytes.
        QTest::newRow("hash") << QVariant(QVariantHash{{"b", 2}, {"a", 1}})
                              << QCborValue(QCborMap{{"a", 1}, {"b", 2}});
    }
    void writerGivesTheBytesOfTheCborTree() {
        QFETCH(QVariant, value);
        QFETCH(QCborValue, tree);
        QByteArray bytes;
        // The writer appends straight to the given array, so the encoding is tested without a
        // store or a file.
        StoreWriter(&bytes).value(value);
        QCOMPARE(bytes.toHex(), tree.toCbor().toHex());
    }
    // A record that writes itself must give what its field map gives.
    void selfWritingRecordMatchesItsFieldMap() {
        auto rec = std::make_shared<SelfWriting>();
        rec->guid = "G-1";
        // 300 does not fit into one byte, so the integer is written with a two-byte value.
        rec->downloadStatus = 300;
        rec->tags = {"a", 2};
        QByteArray own, fromMap;
        StoreWriter(&own).value(LocalStore::recordValue(rec));
        // Copying into a plain Issue keeps the three fields but drops the writeStored() override,
        // so this side is encoded from toStored().
        StoreWriter(&fromMap).value(LocalStore::recordValue(std::make_shared<Issue>(*rec)));
        QCOMPARE(own.toHex(), fromMap.toHex());
    }
    void removeAndClear() {
        LocalStore* so = LocalStore::named("lastLogin");
        so->setValue("username", "anna");
        so->setValue("password", "p");
        so->remove("password");
        QVERIFY(so->flush());
        restart();
        QCOMPARE(LocalStore::named("lastLogin")->keys(), QStringList({"username"}));
        // Clears a store that was loaded from a file with one key. The flush has to write the
        // empty state over it, or "username" would be back after the restart.
        LocalStore::named("lastLogin")->clear();
        QVERIFY(LocalStore::named("lastLogin")->flush());
        restart();
        QVERIFY(LocalStore::named("lastLogin")->keys().isEmpty());
    }
};

// Gives the tests a QCoreApplication without a display; its event loop is what lets the waits
// above receive the background reports.
QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"
