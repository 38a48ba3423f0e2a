/*
 * Checks writing, reading and unpacking of zip archives. Most tests build a small archive with
 * ZipWriter in a temporary folder, close it, unpack it with unzipToFolder() and compare the
 * result, the expected warning and the files that filesBelow() finds on disk. Entries refused for
 * their name, for being a link or for a link in their path are skipped, and the unpack still
 * succeeds. Damaged data and exceeded size bounds fail it, and an entry too big for the free space
 * is both skipped and a failure.
 */
#include <QtTest>
#include "platform/core/Zip.h"

namespace {
// Lists files at any depth, hidden and system ones included, as paths relative to the folder. They
// are sorted because QDirIterator promises no order. Folders are not listed, so an empty result
// means no files, not that nothing was created; a missing folder gives an empty result as well.
QStringList filesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with content that is not empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class TestZip : public QObject {
    Q_OBJECT
private slots:
    void writerOutputPassesUnzipTest() {
        QTemporaryDir tmp;
        const QString src = tmp.filePath("page.swf");
        { QFile f(src); QVERIFY(f.open(QIODevice::WriteOnly)); f.write(QByteArray(5000, 'S')); }
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("a.zip")));
        QVERIFY(w.addDirectory("issue/"));
        QVERIFY(w.addFile("issue/1/page.swf", src));
        QVERIFY(w.addBytes("issue/index.xml", "<issue/>"));
        // A zip file ends with its central directory, so the archive can be read by others only
        // after close() has succeeded.
        QVERIFY2(w.close(), qPrintable(w.errorString()));
        QProcess p;
        p.start("unzip", {"-t", tmp.filePath("a.zip")});
        if (!p.waitForStarted(5000)) QSKIP("unzip not installed");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("No errors detected"));
    }
    void readerListsAndReadsAnArchiveOfTheZipTool() {
        QTemporaryDir tmp;
        QDir(tmp.path()).mkpath("in/sub");
        { QFile f(tmp.filePath("in/sub/b.txt")); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("bee"); }
        { QFile f(tmp.filePath("in/a.txt")); QVERIFY(f.open(QIODevice::WriteOnly)); f.write(QByteArray(100000, 'a')); }
        QProcess p;
        p.setWorkingDirectory(tmp.filePath("in"));
        // Naming a.txt before sub fixes the order of the entries. With -r the folder gets an entry
        // of its own, so the indexes are 0 for a.txt, 1 for sub/ and 2 for sub/b.txt.
        p.start("zip", {"-r", "-q", tmp.filePath("t.zip"), "a.txt", "sub"});
        if (!p.waitForStarted(5000)) QSKIP("zip not installed");
        QVERIFY(p.waitForFinished(10000) && p.exitCode() == 0);

        ZipReader r;
        QVERIFY(r.open(tmp.filePath("t.zip")));
        QStringList names;
        for (const ZipEntry& e : r.entries()) names << e.name;
        QCOMPARE(names, QStringList({"a.txt", "sub/", "sub/b.txt"}));
        QByteArray bytes;
        QVERIFY(r.readEntry(2, &bytes));
        QCOMPARE(bytes, QByteArray("bee"));
        // The entry holds 100000 bytes and the caller allows 1000, so the read is refused with an
        // error instead of being cut short.
        QVERIFY(!r.readEntry(0, &bytes, 1000));  // bounded
        QVERIFY(r.errorString().contains("too large"));

        ZipReader mem;
        QVERIFY(mem.openBytes(readFile(tmp.filePath("t.zip"))));
        QCOMPARE(mem.entryCount(), 3);
    }
    void damagedArchivesAreErrors_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(300, 'z');
        // The length is given because the literal contains zero bytes and would otherwise end at
        // the first one. It is the start of a local file header with no central directory after
        // it.
        QTest::newRow("local header only") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8);
    }
    void damagedArchivesAreErrors() {
        QFETCH(QByteArray, content);
        QTemporaryDir tmp;
        { QFile f(tmp.filePath("bad.zip")); QVERIFY(f.open(QIODevice::WriteOnly)); f.write(content); }
        ZipReader r;
        QVERIFY(!r.open(tmp.filePath("bad.zip")));
        QVERIFY(!r.errorString().isEmpty());
        QVERIFY(!r.openBytes(content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Cannot"));
        const UnzipResult u = unzipToFolder(tmp.filePath("bad.zip"), tmp.filePath("out"));
        QVERIFY(!u.ok);
        QVERIFY(filesBelow(tmp.filePath("out")).isEmpty());
    }
    void corruptEntryDataFailsTheUnzip() {
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("a.zip")));
        QVERIFY(w.addBytes("x.txt", QByteArray(4000, 'q') + "tail"));
        QVERIFY(w.close());
        QByteArray bytes = readFile(tmp.filePath("a.zip"));
        // The first match is the name in the local header, which comes before the copy in the
        // central directory. Skipping its 5 characters and 10 more bytes leads into the data.
        const int at = bytes.indexOf("x.txt") + 5 + 10;  // inside the compressed data
        // XOR with a value other than zero is sure to change the byte. The file keeps its length,
        // so the offsets in the central directory still hold and only the entry's data is wrong.
        bytes[at] = char(bytes[at] ^ 0x5a);
        { QFile f(tmp.filePath("a.zip")); QVERIFY(f.open(QIODevice::WriteOnly)); f.write(bytes); }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Cannot read entry x.txt"));
        const UnzipResult u = unzipToFolder(tmp.filePath("a.zip"), tmp.filePath("out"));
        QVERIFY(!u.ok);
        QVERIFY(filesBelow(tmp.filePath("out")).isEmpty());  // no half file under its name
    }
    void hostileEntriesAreSkipped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("symlink");
        QTest::newRow("absolute") << "/abs" << false;
        QTest::newRow("absolute deep") << "/tmp/kelbrin-zip-escape" << false;
        // Drive letters and backslashes are ordinary characters in a Linux file name, but they are
        // refused on every platform this test runs on.
        QTest::newRow("drive letter") << "C:\\x" << false;
        QTest::newRow("drive letter slash") << "c:/x" << false;
        QTest::newRow("dot dot") << "../x" << false;
        QTest::newRow("dot dot inside") << "a/../../x" << false;
        QTest::newRow("dot dot at end") << "a/.." << false;
        QTest::newRow("backslash traversal") << "a\\..\\..\\x" << false;
        QTest::newRow("backslash absolute") << "\\x" << false;
        QTest::newRow("symlink out") << "link" << true;
        // The place of a link makes no difference: one in a subfolder is skipped like one at the
        // top. Both rows point to the same target.
        QTest::newRow("symlink inside") << "a/link" << true;
    }
    void hostileEntriesAreSkipped() {
        QFETCH(QString, name);
        QFETCH(bool, symlink);
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("h.zip")));
        // There is a good entry on each side of the refused one, so the test also shows that a
        // skip does not end the unpack.
        QVERIFY(w.addBytes("good.txt", "good"));
        if (symlink) QVERIFY(w.addSymlink(name, "../../.."));
        else QVERIFY(w.addBytes(name, "evil"));
        QVERIFY(w.addBytes("later/ok.txt", "ok"));
        QVERIFY(w.close());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Skipped entry"));
        // The target lies two levels down, so a name such as "../x" that got through would land in
        // deep/, still inside the temporary folder, where the listing of the whole tree would find
        // it.
        const UnzipResult u = unzipToFolder(tmp.filePath("h.zip"), tmp.filePath("deep/out"));
        QVERIFY2(u.ok, qPrintable(u.error));
        // The skipped list holds the name as it stands in the archive, backslashes included.
        QCOMPARE(u.skipped, QStringList({name}));
        QCOMPARE(filesBelow(tmp.filePath("deep/out")), QStringList({"good.txt", "later/ok.txt"}));
        QCOMPARE(filesBelow(tmp.path()), QStringList({"deep/out/good.txt", "deep/out/later/ok.txt", "h.zip"}));
        QVERIFY(!QFile::exists("/abs") && !QFile::exists("/tmp/kelbrin-zip-escape"));
    }
    // The one rule for entry names: whether a name is safe in itself, and
    // where it is written (relative to the root; "" refused). Strict names
    // land anywhere below the root; the publisher's names only inside the
    // issue folder GUID below the storage root.
    void entryRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("publisher");
        // Safe and destination are separate results. A name can be safe and still have an empty
        // destination, when it names a folder or lies outside the part of the tree that may be
        // written.
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("destination");
        const QString g = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD");
        // Odd but safe names.
        QTest::newRow("plain") << "a.swf" << false << true << "a.swf";
        QTest::newRow("nested") << "0A1B/1/page.swf" << false << true << "0A1B/1/page.swf";
        // Only a segment that is exactly ".." is refused; dots inside or at the start of a longer
        // name are kept.
        QTest::newRow("dots in name") << "a..b/..c" << false << true << "a..b/..c";
        QTest::newRow("dot segment") << "./a" << false << true << "a";
        QTest::newRow("spaces and unicode") << "a b/ü €.txt" << false << true << "a b/ü €.txt";
        QTest::newRow("folder") << "dir/" << false << true << "";
        // Unsafe in themselves.
        QTest::newRow("empty") << "" << false << false << "";
        // Joined from parts because a plain literal would end at the zero character.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false << false << "";
        QTest::newRow("dotdot") << ".." << false << false << "";
        QTest::newRow("dot dot") << "../x" << false << false << "";
        QTest::newRow("dot dot inside") << "a/../../x" << false << false << "";
        QTest::newRow("dot dot at end") << "a/.." << false << false << "";
        QTest::newRow("absolute") << "/abs" << false << false << "";
        QTest::newRow("absolute deep") << "/tmp/kelbrin-zip-escape" << false << false << "";
        QTest::newRow("drive letter") << "C:\\x" << false << false << "";
        QTest::newRow("drive letter slash") << "c:/x" << false << false << "";
        QTest::newRow("backslash traversal") << "a\\..\\..\\x" << false << false << "";
        QTest::newRow("backslash absolute") << "\\x" << false << false << "";
        // Strict names may not contain a backslash at all, even where it would do no more than
        // separate two folders.
        QTest::newRow("backslash as separator") << "a\\b.txt" << false << false << "";
        // The publisher's names: both separators, one leading one dropped.
        QTest::newRow("p backslashes") << g + "\\1\\page1.swf" << true << true << g + "/1/page1.swf";
        QTest::newRow("p slashes") << g + "/1/page1.swf" << true << true << g + "/1/page1.swf";
        // One leading separator is dropped, so "\GUID\index.xml" becomes "GUID/index.xml".
        QTest::newRow("p leading backslash") << "\\" + g + "\\index.xml" << true << true << g + "/index.xml";
        QTest::newRow("p leading slash") << "/" + g + "/index.xml" << true << true << g + "/index.xml";
        // Only one leading separator is dropped; what remains still starts with a slash and is
        // refused as absolute.
        QTest::newRow("p two leading slashes") << "//etc/passwd" << true << false << "";
        QTest::newRow("p absolute backslash") << "\\\\server\\share\\x" << true << false << "";
        QTest::newRow("p drive letter") << "C:\\x\\y.swf" << true << false << "";
        QTest::newRow("p drive relative") << "c:evil.swf" << true << false << "";
        QTest::newRow("p dotdot out") << g + "\\..\\..\\evil.txt" << true << false << "";
        // This path would end inside the issue folder if it were resolved. It is refused all the
        // same, because a ".." segment is never worked out.
        QTest::newRow("p dotdot inside") << g + "/1/../2/a.jpg" << true << false << "";
        QTest::newRow("p dotdot backslash") << "..\\evil.txt" << true << false << "";
        // Nothing is wrong with the name itself, but it leads outside the issue folder and so gets
        // no destination.
        QTest::newRow("p other issue") << "OTHER-GUID/page.swf" << true << true << "";
        QTest::newRow("p storage top") << "rzstore.store" << true << true << "";
        QTest::newRow("p issue folder itself") << g << true << true << "";
        // Guards against a plain comparison of text: this folder's path begins with the issue
        // folder's path, yet it is another folder. The match has to end at a separator.
        QTest::newRow("p sibling with the same prefix") << g + "-x/a.txt" << true << true << "";
        QTest::newRow("p folder entry") << g + "/1/" << true << true << "";
        QTest::newRow("p empty") << "" << true << false << "";
    }
    void entryRule() {
        QFETCH(QString, name);
        QFETCH(bool, publisher);
        QFETCH(bool, safe);
        QFETCH(QString, destination);
        const QString root = QStringLiteral("/s/storage");
        const ZipNames names = publisher ? ZipNames::Publisher : ZipNames::Strict;
        const QString allowed = publisher ? root + "/0A1B2C3D-0000-4000-8000-00000000ABCD" : root;
        // The normaliser answers a refused name with an empty string, so a result that is not
        // empty means safe.
        QCOMPARE(!normaliseZipEntryName(name, names).isEmpty(), safe);
        // This function takes no naming mode and applies the strict rule, so the publisher rows
        // cannot be compared with it.
        if (!publisher) QCOMPARE(isSafeZipEntryName(name), safe);
        const ZipEntryTarget t = resolveZipEntry(name, root, allowed, names);
        if (destination.isEmpty()) {
            QVERIFY2(!t.ok(), qPrintable(t.destination));
            // A refused target must not carry a path that a caller could write to by mistake.
            QVERIFY(t.destination.isEmpty());
        } else {
            QVERIFY2(t.ok(), qPrintable(t.refusal));
            QCOMPARE(t.destination, root + QLatin1Char('/') + destination);
        }
    }

    // A deflated entry far beyond any real ratio fails the unpack before
    // anything is written; stored and ordinary entries unpack.
    void compressionRatioBound_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        // Deflate shrinks zeros by roughly 1000 to 1, far beyond the 200 allowed below.
        QTest::newRow("1 MiB of zeros") << QByteArray(1024 * 1024, '\0') << false;
        QByteArray text;
        for (int i = 0; i < 5000; ++i) text += "entry line " + QByteArray::number(i) + "\n";
        QTest::newRow("text") << text << true;
        // At 4000 bytes the entry lies far below the allowance of 65536, so its ratio does not
        // count against it.
        QTest::newRow("small zeros within the allowance") << QByteArray(4000, '\0') << true;
    }
    void compressionRatioBound() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("r.zip")));
        // This harmless entry comes before the oversized one. It must be missing from the disk too
        // when the unpack fails, so the ratios have to be checked before the first write.
        QVERIFY(w.addBytes("first.txt", "first"));
        QVERIFY(w.addBytes("data.bin", bytes));
        QVERIFY(w.close());
        UnzipOptions options;
        options.maxRatio = 200;
        options.ratioAllowance = 64 * 1024;
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Entry data.bin unpacks to"));
        const UnzipResult u = unzipToFolder(tmp.filePath("r.zip"), tmp.filePath("out"), options);
        QCOMPARE(u.ok, ok);
        if (ok) {
            QCOMPARE(filesBelow(tmp.filePath("out")), QStringList({"data.bin", "first.txt"}));
        } else {
            QCOMPARE(u.failure, UnzipResult::Failure::TooLarge);
            QVERIFY(filesBelow(tmp.filePath("out")).isEmpty());
        }
    }
    // All entries together keep within the total bound, or nothing is written.
    void totalSizeBound_data() {
        QTest::addColumn<qint64>("maxTotal");
        QTest::addColumn<bool>("ok");
        // The entries hold 5 + 3000 + 3000 = 6005 bytes. A bound of 6004 fails, 6005 is still
        // allowed, and -1 switches the bound off.
        QTest::newRow("one byte short") << qint64(6004) << false;
        QTest::newRow("exactly") << qint64(6005) << true;
        QTest::newRow("no bound") << qint64(-1) << true;
    }
    void totalSizeBound() {
        QFETCH(qint64, maxTotal);
        QFETCH(bool, ok);
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("t.zip")));
        QVERIFY(w.addBytes("first.txt", "first"));
        QVERIFY(w.addBytes("a.bin", QByteArray(3000, 'a')));
        QVERIFY(w.addBytes("b.bin", QByteArray(3000, 'b')));
        QVERIFY(w.close());
        UnzipOptions options;
        options.maxTotalBytes = maxTotal;
        if (!ok) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] The entries unpack to more than"));
        const UnzipResult u = unzipToFolder(tmp.filePath("t.zip"), tmp.filePath("out"), options);
        QCOMPARE(u.ok, ok);
        if (ok) {
            QCOMPARE(filesBelow(tmp.filePath("out")), QStringList({"a.bin", "b.bin", "first.txt"}));
        } else {
            QCOMPARE(u.failure, UnzipResult::Failure::TooLarge);
            QVERIFY(filesBelow(tmp.filePath("out")).isEmpty());
        }
    }
    void linkAlreadyInTheFolderIsNotFollowed() {
        QTemporaryDir tmp;
        QDir(tmp.path()).mkpath("out");
        QDir(tmp.path()).mkpath("outside");
        // The link is in place before the unpack, and the entry names below are harmless in
        // themselves. Only a look at the folder on disk can show that they lead outside.
        QVERIFY(QFile::link(tmp.filePath("outside"), tmp.filePath("out/link")));
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("l.zip")));
        QVERIFY(w.addBytes("link/x.txt", "evil"));
        QVERIFY(w.addBytes("link/new/y.txt", "evil"));
        QVERIFY(w.close());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Skipped entry \"link/x.txt\""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[Zip\\] Skipped entry \"link/new/y.txt\""));
        const UnzipResult u = unzipToFolder(tmp.filePath("l.zip"), tmp.filePath("out"));
        QVERIFY(u.ok);
        QCOMPARE(u.skipped.size(), 2);
        QVERIFY(filesBelow(tmp.filePath("outside")).isEmpty());
        // Checked separately because filesBelow() does not list folders: a folder made through the
        // link would otherwise go unnoticed.
        QVERIFY(!QFileInfo::exists(tmp.filePath("outside/new")));
    }
    void entryLargerThanFreeSpaceIsRejected() {
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("f.zip")));
        QVERIFY(w.addBytes("small.txt", "s"));
        QVERIFY(w.addBytes("big.bin", QByteArray(10000, 0)));
        QVERIFY(w.close());
        UnzipOptions o;
        // Takes the place of the real free space: the entry of 1 byte fits into 5000, the one of
        // 10000 does not.
        o.freeSpaceOverride = 5000;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipped entry \"big.bin\": not enough free space"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not enough free space for big.bin"));
        const UnzipResult u = unzipToFolder(tmp.filePath("f.zip"), tmp.filePath("out"), o);
        // Unlike a refused name, missing space makes the result a failure, although the entry that
        // fitted has been written and stays.
        QVERIFY(!u.ok);
        QCOMPARE(u.skipped, QStringList({"big.bin"}));
        QCOMPARE(filesBelow(tmp.filePath("out")), QStringList({"small.txt"}));
    }
    void stripTopFolderAndOverwrite() {
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("hp.zip")));
        QVERIFY(w.addDirectory("homepage/"));
        QVERIFY(w.addBytes("homepage/index.html", "new"));
        QVERIFY(w.addBytes("homepage/img/a.png", "png"));
        QVERIFY(w.close());
        QDir(tmp.path()).mkpath("out");
        { QFile f(tmp.filePath("out/index.html")); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("old"); }
        UnzipOptions o;
        // Takes the first folder off each name, so homepage/img/a.png is written as img/a.png, and
        // the entry for homepage/ itself leaves no folder behind.
        o.stripTopFolder = true;
        QStringList written;
        o.onFileWritten = [&](const QString& p) { written << QFileInfo(p).fileName(); };
        const UnzipResult u = unzipToFolder(tmp.filePath("hp.zip"), tmp.filePath("out"), o);
        QVERIFY(u.ok);
        // Files are reported in the order of the archive, and the folder entry is not reported.
        // The listing below is sorted, so there img/a.png comes first.
        QCOMPARE(written, QStringList({"index.html", "a.png"}));
        QCOMPARE(filesBelow(tmp.filePath("out")), QStringList({"img/a.png", "index.html"}));
        QCOMPARE(readFile(tmp.filePath("out/index.html")), QByteArray("new"));
        // Counts the unpacked content, 3 bytes of "new" and 3 of "png".
        QCOMPARE(u.bytesWritten, 6);
    }
    void asyncUnzipReportsOnTheCallingThreadAfterReturning() {
        QTemporaryDir tmp;
        ZipWriter w;
        QVERIFY(w.open(tmp.filePath("a.zip")));
        QVERIFY(w.addBytes("1/page.swf", "swf"));
        QVERIFY(w.addBytes("2/page.swf", "swf"));
        QVERIFY(w.close());
        QStringList events;
        // Set only after the call below has returned, so the result callback can prove that it was
        // not run from inside that call.
        bool returned = false;
        unzipToFolderAsync(tmp.filePath("a.zip"), tmp.filePath("out"), this,
                           [&](const UnzipResult& r) {
                               QVERIFY(returned);
                               QCOMPARE(QThread::currentThread(), thread());
                               events << (r.ok ? "done" : "failed");
                           },
                           [&](const QString& p) { events << QDir(tmp.filePath("out")).relativeFilePath(p); });
        returned = true;
        // No report may have reached the test yet; they are delivered once the event loop runs in
        // the wait below.
        QVERIFY(events.isEmpty());
        // Two files and one result. The wait also keeps the locals that the callbacks refer to
        // alive until the last report is in.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 5000);
        QCOMPARE(events, QStringList({"1/page.swf", "2/page.swf", "done"}));
    }
};

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
