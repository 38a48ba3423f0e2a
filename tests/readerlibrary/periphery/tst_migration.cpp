// The migration of issues stored by an older desktop installation, on a
// prepared old storage folder.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/migration/PubMover.h"
#include "readerlibrary/utils/migration/RecursiveCopier.h"

namespace {
// The ids share the 8-4-4-4-12 form and differ only in their last four digits, so mixing up two
// issue folders shows in a path check.
const QString G1 = "0A1B2C3D-0000-1111-2222-333344445555";
const QString G2 = "0A1B2C3D-0000-1111-2222-333344446666";
const QString G3 = "0A1B2C3D-0000-1111-2222-333344447777";
const QString G4 = "0A1B2C3D-0000-1111-2222-333344448888";

// The parent folders are made first, because opening a file for writing does not create them. A
// failing QVERIFY here returns from this helper only, so the calling test is marked as failed but
// runs on.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A missing file and an empty file both come back as empty bytes, so comparing with non-empty
// content also proves that the file exists.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Each test fills an old store and a current storage folder under one temporary root, lets a
// PubMover look at them, and checks the files on both sides afterwards. The tests call
// hasPubsToMove first, connect their spies, then call movePubs and wait for complete in the event
// loop. deleteOldStorageDirectory comes last, and what it spares is checked as closely as what it
// removes.
class TestMigration : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root;
    // Paths below root, set anew by init. The old store lies inside appFolder, so clearing the
    // installation folder also reaches files beside the store.
    QString appFolder, oldStore, current;

private slots:
    // The new root has to exist before the environment is reset, since the storage path handed
    // over lies in it. Replacing the pointer also deletes the folder tree of the previous test.
    void init() {
        root = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(root->filePath("storage"), root->path());
        appFolder = root->filePath("home/Library/Preferences/com.kelbrin.soravel");
        oldStore = appFolder + "/Local Store";
        current = root->filePath("storage");
        QDir().mkpath(oldStore);
        QDir().mkpath(current);
    }
    // The shared objects are reset while the root folder still exists, because only the next init
    // replaces it.
    void cleanup() {
        AP::resetForTests();
        LocalStore::resetAllForTests();
        Runtime::resetForTests();
    }

    void guidNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("guid");
        QTest::newRow("guid") << G1 << true;
        QTest::newRow("lower case") << G1.toLower() << true;
        // The whole name has to match: an id followed by an extension is a file belonging to an
        // issue, not an issue folder.
        QTest::newRow("marker file name") << G1 + ".xml" << false;
        QTest::newRow("short group") << "0A1B2C3-0000-1111-2222-333344445555" << false;
        QTest::newRow("other folder") << "help" << false;
        // The two escaped bytes are one letter in UTF-8, so the name still has 36 characters in
        // the right groups. Only a check limited to ASCII hex digits turns it down.
        QTest::newRow("non-ASCII letter")
            << QString::fromUtf8("0A1B2C3\xC3\x84-0000-1111-2222-333344445555") << false;
    }
    void guidNames() {
        QFETCH(QString, name);
        QFETCH(bool, guid);
        QCOMPARE(PubMover::isGuidName(name), guid);
    }

    // The folder does hold an issue, so the answer comes from both paths being equal and not from
    // an empty folder.
    void sameFolderHasNothingToMove() {
        write(current + "/" + G1 + "/index.xml", "<x/>");
        PubMover mover(current, current);
        QVERIFY(!mover.hasPubsToMove());
    }

    void missingOldFolderHasNothingToMove() {
        PubMover mover(root->filePath("nowhere/Local Store"), current);
        QVERIFY(!mover.hasPubsToMove());
        QCOMPARE(mover.totalPubsToMove, 0u);
    }

    // Of the entries in the old store, G1 and the empty G2 count, which gives 2. G3 is passed over
    // because of its zip, "notes" is no id, and the G1 marker is a file and not a folder.
    void issuesMoveAndSkippedOnesStay() {
        write(oldStore + "/" + G1 + "/index.xml", "<project name=\"one\"/>");
        write(oldStore + "/" + G1 + "/pages/page1/page.swf", QByteArray(5000, 'a'));
        write(current + "/" + G1 + "/pages/page1/page.swf", "stale");  // replaced by the copy
        QDir().mkpath(oldStore + "/" + G2);                            // empty: deleted and counted
        write(oldStore + "/" + G3 + "/index.xml", "<project name=\"three\"/>");
        write(oldStore + "/" + G3 + ".zip", "zip");  // being imported: skipped and kept
        write(oldStore + "/notes/readme.txt", "keep me out of the move");
        write(oldStore + "/" + G1 + ".xml", "<manifest/>");

        PubMover mover(oldStore, current);
        QVERIFY(mover.hasPubsToMove());
        QCOMPARE(mover.totalPubsToMove, 2u);
        QVERIFY(mover.pubWasSkipped);
        QSignalSpy complete(&mover, &PubMover::complete);
        QSignalSpy counts(&mover, &PubMover::pubsToMoveChange);
        mover.movePubs();
        // Right after the call the mover is busy and the count still stands at 2, so callers must
        // wait for complete and not rely on the return of movePubs.
        QVERIFY(mover.moving);
        QCOMPARE(mover.pubsToMove(), 2u);
        QTRY_COMPARE(complete.size(), 1);
        // The extra 50 ms give a wrongly repeated complete signal time to arrive before it is
        // counted again.
        QTest::qWait(50);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(mover.pubsToMove(), 0u);
        QCOMPARE(counts.last().first().toUInt(), 0u);

        QCOMPARE(read(current + "/" + G1 + "/index.xml"), QByteArray("<project name=\"one\"/>"));
        QCOMPARE(read(current + "/" + G1 + "/pages/page1/page.swf"), QByteArray(5000, 'a'));
        QVERIFY(!QFileInfo::exists(oldStore + "/" + G1));
        QVERIFY(!QFileInfo::exists(oldStore + "/" + G2));
        QVERIFY(!QFileInfo::exists(current + "/" + G3));
        QVERIFY(QFileInfo::exists(oldStore + "/" + G3 + "/index.xml"));
        QVERIFY(QFileInfo::exists(oldStore + "/notes/readme.txt"));
        QVERIFY(mover.failedPubs.isEmpty());

        // Deleting the old folder keeps the skipped issue and its zip.
        write(appFolder + "/other.dat", "x");
        // The move left "notes" in place, but this call removes it together with other.dat beside
        // the store. Issues that were skipped are the exception, along with their zip.
        mover.deleteOldStorageDirectory();
        QVERIFY(!QFileInfo::exists(appFolder + "/other.dat"));
        QVERIFY(!QFileInfo::exists(oldStore + "/notes"));
        QVERIFY(QFileInfo::exists(oldStore + "/" + G3 + "/index.xml"));
        QVERIFY(QFileInfo::exists(oldStore + "/" + G3 + ".zip"));
        QVERIFY(QFileInfo::exists(current + "/" + G1 + "/index.xml"));
    }

    // One issue that cannot be copied must not hold up the others: G1 is reported through
    // pubFailed, G4 is still moved, and complete arrives once in spite of the failure.
    void failingCopyEndsWithTheSourceKept() {
        write(oldStore + "/" + G1 + "/index.xml", "<x/>");
        write(oldStore + "/" + G1 + "/page.swf", "movie");
        write(oldStore + "/" + G4 + "/index.xml", "<y/>");
        // A folder where the file's copy has to go: it cannot be replaced.
        QDir().mkpath(current + "/" + G1 + "/page.swf/inner");
        PubMover mover(oldStore, current, nullptr, 2);
        QVERIFY(mover.hasPubsToMove());
        QSignalSpy complete(&mover, &PubMover::complete);
        QSignalSpy failed(&mover, &PubMover::pubFailed);
        mover.movePubs();
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 5000);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), G1);
        QCOMPARE(mover.failedPubs, QStringList{G1});
        QCOMPARE(read(oldStore + "/" + G1 + "/page.swf"), QByteArray("movie"));
        QCOMPARE(read(current + "/" + G4 + "/index.xml"), QByteArray("<y/>"));
        QVERIFY(!QFileInfo::exists(oldStore + "/" + G4));
        // The old folder holds the only copy of page.swf at this point, so the deletion has to
        // spare failed issues as well as skipped ones.
        mover.deleteOldStorageDirectory();
        QCOMPARE(read(oldStore + "/" + G1 + "/page.swf"), QByteArray("movie"));
    }

    // An old folder that is a symbolic link leads to files that are not the
    // old installation's: nothing is moved or deleted through it, and the
    // mover says so. Deleting a linked installation folder removes the link.
    void linkedOldFolderIsLeftAlone_data() {
        QTest::addColumn<bool>("linkInstallationFolder");
        QTest::newRow("installation folder is a link") << true;
        QTest::newRow("storage folder is a link") << false;
    }
    void linkedOldFolderIsLeftAlone() {
        QFETCH(bool, linkInstallationFolder);
        const QString elsewhere = root->filePath("elsewhere");
        // The folder made by init has to go first, because QFile::link does not replace an
        // existing entry. The link then points at nothing until the writes below create its
        // target.
        QDir(appFolder).removeRecursively();
        QDir().mkpath(QFileInfo(appFolder).path());
        QString target;
        if (linkInstallationFolder) {
            target = elsewhere + "/Local Store";
            QVERIFY(QFile::link(elsewhere, appFolder));
        } else {
            target = elsewhere;
            QDir().mkpath(appFolder);
            write(appFolder + "/other.dat", "x");
            QVERIFY(QFile::link(elsewhere, oldStore));
        }
        write(target + "/" + G1 + "/index.xml", "<x/>");
        write(target + "/" + G1 + "/page.swf", "movie");
        write(target + "/notes.txt", "someone else's");

        PubMover mover(oldStore, current);
        // The spy is connected before hasPubsToMove because that call itself reports the refusal.
        // The path reported is that of the link, not of the folder it leads to.
        QSignalSpy refused(&mover, &PubMover::linkedOldFolder);
        QVERIFY(!mover.hasPubsToMove());
        QVERIFY(mover.oldFolderIsLink);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(), linkInstallationFolder ? appFolder : oldStore);
        QCOMPARE(mover.totalPubsToMove, 0u);
        QVERIFY(!QFileInfo::exists(current + "/" + G1));

        mover.deleteOldStorageDirectory();
        QCOMPARE(read(target + "/" + G1 + "/page.swf"), QByteArray("movie"));
        QCOMPARE(read(target + "/" + G1 + "/index.xml"), QByteArray("<x/>"));
        QCOMPARE(read(target + "/notes.txt"), QByteArray("someone else's"));
        if (linkInstallationFolder) {
            // exists() follows links and would also be false for a link whose target is gone, so
            // isSymLink is checked to prove that the link itself was removed.
            QVERIFY(!QFileInfo(appFolder).isSymLink());
            QVERIFY(!QFileInfo::exists(appFolder));
        } else {
            QVERIFY(QFileInfo(oldStore).isSymLink());
        }
    }

    // G1 holds nested folders but no file, so no finished file copy can bring the move to its end.
    // It must still complete and remove the source.
    void treeWithoutFilesCompletes() {
        QDir().mkpath(oldStore + "/" + G1 + "/pages/empty");
        PubMover mover(oldStore, current);
        QVERIFY(mover.hasPubsToMove());
        QSignalSpy complete(&mover, &PubMover::complete);
        mover.movePubs();
        QTRY_COMPARE(complete.size(), 1);
        QVERIFY(!QFileInfo::exists(oldStore + "/" + G1));
    }

    // The copier has no start call: it begins by itself once the event loop runs, which leaves
    // time to connect the spies. A filled folder in the place of a.txt makes every attempt fail.
    // The id it reports is the last part of the source path, "src".
    void copierRetriesABoundedNumberOfTimes() {
        write(root->filePath("src/a.txt"), "a");
        QDir().mkpath(root->filePath("dst/a.txt/blocked"));
        RecursiveCopier copier(root->filePath("src"), root->filePath("dst"), nullptr, 3);
        QSignalSpy complete(&copier, &RecursiveCopier::complete);
        QSignalSpy failed(&copier, &RecursiveCopier::failed);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        // A further attempt after the reported failure would show within these 400 ms as a second
        // failed or a late complete.
        QTest::qWait(400);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(copier.pubGuid(), QString("src"));
    }
};

QTEST_MAIN(TestMigration)
#include "tst_migration.moc"
