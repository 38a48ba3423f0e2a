/*
 * Runs FileOps on real files in temporary folders and checks both the reported result and what is
 * left on disk. The operations are asynchronous: they take a context object and a callback, and
 * await spins the event loop until the callback has delivered its result. Overwriting has to be
 * asked for by a last argument of true, and copies have to come out private to the user.
 */
#include <sys/stat.h>
#include <QtTest>
#include "platform/core/FileOps.h"

namespace {
// Makes missing parent folders first. The file closes when the function returns, so its bytes are
// written before an operation starts.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Returns the permission bits alone, without the file type, or -1 when the path cannot be
// examined; -1 matches no expected mode.
int modeOf(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
// A missing file reads as empty, so the tests compare with non-empty contents to prove that the
// file exists.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestFileOps : public QObject {
    Q_OBJECT

    // Waits for an operation's completion and checks it came after the call
    // returned, on this thread.
    template <typename R, typename Start>
    R await(Start start) {
        std::optional<R> result;
        // Still false while start runs. A callback made from inside the call would copy that false
        // into afterReturn and fail the check below.
        bool returned = false;
        bool afterReturn = false;
        QThread* calledOn = nullptr;
        start([&](const R& r) {
            afterReturn = returned;
            calledOn = QThread::currentThread();
            result = r;
        });
        returned = true;
        // The Qt Test macros leave the function with a plain return, which does not compile in one
        // that returns R. The void lambda takes that return, so after a failure await still
        // carries on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000); }();
        [&] {
            QVERIFY(afterReturn);
            QCOMPARE(calledOn, thread());
        }();
        // After a timeout there is no result, and a default R is returned so that callers have
        // something to examine.
        return result.value_or(R{});
    }

private slots:
    void copyFileAndFolder() {
        QTemporaryDir tmp;
        write(tmp.filePath("src/a.txt"), "A");
        write(tmp.filePath("src/sub/b.txt"), "B");
        auto r = await<FileResult>([&](auto done) { FileOps::copy(tmp.filePath("src"), tmp.filePath("dst"), this, done); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(read(tmp.filePath("dst/sub/b.txt")), QByteArray("B"));
        QCOMPARE(read(tmp.filePath("src/a.txt")), QByteArray("A"));
        // The first copy already made dst/a.txt, so this one must be refused. The same copy with
        // true at the end replaces it.
        r = await<FileResult>([&](auto done) { FileOps::copy(tmp.filePath("src/a.txt"), tmp.filePath("dst/a.txt"), this, done); });
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("already exists"));
        write(tmp.filePath("src/a.txt"), "A2");
        r = await<FileResult>([&](auto done) { FileOps::copy(tmp.filePath("src/a.txt"), tmp.filePath("dst/a.txt"), this, done, true); });
        QVERIFY(r.ok);
        QCOMPARE(read(tmp.filePath("dst/a.txt")), QByteArray("A2"));
    }
    // Copies, and the folders made for them, are readable by the user only,
    // whatever the originals' permissions.
    void copiesArePrivate_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void copiesArePrivate() {
        QFETCH(bool, folder);
        QTemporaryDir tmp;
        write(tmp.filePath("src/a.txt"), "A");
        write(tmp.filePath("src/sub/b.txt"), "B");
        // Equals mode 0644. The subfolder gets the execute bits too, 0755, so the originals are
        // readable by everyone and a copy that kept their modes would fail.
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(tmp.filePath("src/a.txt"), open));
        QVERIFY(QFile::setPermissions(tmp.filePath("src/sub/b.txt"), open));
        QVERIFY(QFile::setPermissions(tmp.filePath("src/sub"), open | QFileDevice::ExeOwner |
                                                                   QFileDevice::ExeGroup |
                                                                   QFileDevice::ExeOther));
        const QString from = tmp.filePath(folder ? "src" : "src/a.txt");
        // The folder "new" does not exist, so copy has to make it. In the file row dst is also
        // made on the way; in the folder row it is the copy itself. Both must be 0700.
        const QString to = tmp.filePath(folder ? "new/dst" : "new/dst/a.txt");
        // With umask 022 new folders would normally be 0755 and files 0644, so private modes
        // cannot come from the environment. The umask belongs to the whole process, so it is held
        // until await has the result and put back before any check can end the test.
        const mode_t previous = umask(022);
        auto r = await<FileResult>([&](auto done) { FileOps::copy(from, to, this, done); });
        umask(previous);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(modeOf(tmp.filePath("new")), 0700);
        QCOMPARE(modeOf(tmp.filePath("new/dst")), 0700);
        QCOMPARE(modeOf(tmp.filePath("new/dst/a.txt")), 0600);
        QCOMPARE(read(tmp.filePath("new/dst/a.txt")), QByteArray("A"));
        if (folder) {
            QCOMPARE(modeOf(tmp.filePath("new/dst/sub")), 0700);
            QCOMPARE(modeOf(tmp.filePath("new/dst/sub/b.txt")), 0600);
        }
        QCOMPARE(modeOf(tmp.filePath("src/a.txt")), 0644);  // the original is left as it was
    }
    void moveReplacesOnlyWhenAsked() {
        QTemporaryDir tmp;
        write(tmp.filePath("issue/1/page.swf"), "new");
        write(tmp.filePath("target/1/page.swf"), "old");
        // The target folder exists and replacing was not asked for, so the move must fail and
        // leave the old page in place.
        auto r = await<FileResult>([&](auto done) { FileOps::move(tmp.filePath("issue"), tmp.filePath("target"), this, done); });
        QVERIFY(!r.ok);
        QCOMPARE(read(tmp.filePath("target/1/page.swf")), QByteArray("old"));
        r = await<FileResult>([&](auto done) { FileOps::move(tmp.filePath("issue"), tmp.filePath("target"), this, done, true); });
        QVERIFY(r.ok);
        QCOMPARE(read(tmp.filePath("target/1/page.swf")), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(tmp.filePath("issue")));
        // Nothing but the target may remain: the source is gone and no working or backup folder is
        // left beside it.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"target"}));
    }
    void cannotCopyIntoItself() {
        QTemporaryDir tmp;
        write(tmp.filePath("a/x"), "x");
        // The target lies inside the source, where a recursive copy could keep meeting its own
        // output, so it must be refused.
        auto r = await<FileResult>([&](auto done) { FileOps::copy(tmp.filePath("a"), tmp.filePath("a/b"), this, done); });
        QVERIFY(!r.ok);
    }
    void removeFolderRecursivelyAndMissingPath() {
        QTemporaryDir tmp;
        write(tmp.filePath("g/1/2/3.txt"), "3");
        auto r = await<FileResult>([&](auto done) { FileOps::remove(tmp.filePath("g"), this, done); });
        QVERIFY(r.ok);
        QVERIFY(!QFileInfo::exists(tmp.filePath("g")));
        // The folder is already gone. Removing a missing path is reported as an error, not taken
        // as success.
        r = await<FileResult>([&](auto done) { FileOps::remove(tmp.filePath("g"), this, done); });
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("does not exist"));
    }
    void removeDoesNotFollowLinks() {
        QTemporaryDir tmp;
        write(tmp.filePath("keep/precious.txt"), "p");
        QDir().mkpath(tmp.filePath("cache"));
        // A link to a folder outside the one being removed. Removal has to delete the link itself
        // and not descend into its target.
        QVERIFY(QFile::link(tmp.filePath("keep"), tmp.filePath("cache/link")));
        auto r = await<FileResult>([&](auto done) { FileOps::remove(tmp.filePath("cache"), this, done); });
        QVERIFY(r.ok);
        QCOMPARE(read(tmp.filePath("keep/precious.txt")), QByteArray("p"));
    }
    void listGivesSortedEntries() {
        QTemporaryDir tmp;
        write(tmp.filePath("c/b.png"), "12");
        write(tmp.filePath("c/a.png"), "1");
        QDir().mkpath(tmp.filePath("c/hires"));
        auto r = await<FileListResult>([&](auto done) { FileOps::list(tmp.filePath("c"), this, done); });
        QVERIFY(r.ok);
        QStringList names;
        // Builds one string per entry, such as "a.png1" for a file of one byte and "hires/0" for a
        // folder. Folder sizes depend on the file system, so 0 stands in for them. b.png was
        // written first, so the expected order shows the sorting.
        for (const FileEntry& e : r.entries) names << e.name + (e.isDir ? "/" : "") + QString::number(e.isDir ? 0 : e.size);
        QCOMPARE(names, QStringList({"a.png1", "b.png2", "hires/0"}));
        r = await<FileListResult>([&](auto done) { FileOps::list(tmp.filePath("nope"), this, done); });
        QVERIFY(!r.ok);
    }
    void freeSpaceOfANotYetExistingPath() {
        QTemporaryDir tmp;
        // None of the three nested folders exists, so the answer has to come from the part of the
        // path that does.
        auto r = await<FreeSpaceResult>([&](auto done) { FileOps::freeSpace(tmp.filePath("not/yet/there"), this, done); });
        QVERIFY(r.ok);
        QVERIFY(r.bytesAvailable > 0);
    }
    void callbackIsDroppedWithItsContext() {
        QTemporaryDir tmp;
        write(tmp.filePath("a"), "a");
        bool called = false;
        auto* ctx = new QObject;
        // The callback writes to a local variable through a reference and is bound to ctx, which
        // is deleted before the event loop runs again.
        FileOps::copy(tmp.filePath("a"), tmp.filePath("b"), ctx, [&](const FileResult&) { called = true; });
        delete ctx;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tmp.filePath("b")), 5000);  // the work still happens
        // Keeps the event loop running a little after the file appears, so that a callback wrongly
        // kept alive would have time to arrive.
        QTest::qWait(50);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
