// The pieces of the download pipeline on their own (where zip entries may
// land is tested with the zip rule in platform/core): the group unzipper, the chunk-group downloader against
// a local HTTP server with failing, broken and hanging answers, the manifest loader and the unzip worker
// program.
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include "TestHttpServer.h"
#include "platform/core/AesCbc.h"
#include "platform/core/Runtime.h"
#include "platform/core/Worker.h"
#include "platform/core/Zip.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/GroupDownloader.h"
#include "readerlibrary/download/GroupUnzipper.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/download/ZipEntryPath.h"
#include "readerlibrary/workers/Workers.h"

namespace {
// Names the test issue's folder. Zip entries begin with it and m_issue ends with it, so an entry
// kGuid/1/page1.swf is expected at m_issue/1/page1.swf.
const QString kGuid = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD");

// A missing or unreadable file gives the same empty array as an empty one, so tests that depend on
// a file being absent ask QFileInfo::exists() or filesBelow() instead.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes missing parent folders and replaces earlier content. If the file can't be opened, QVERIFY
// records the failure and returns from this helper, not from the test that called it. The file is
// closed on return, so a job may read it at once.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bytes that deflate only a little, like an issue's pictures and movies.
QByteArray noise(int size, quint32 seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        // A linear congruential generator: the same seed gives the same bytes, and the unsigned
        // arithmetic wraps by definition. The top byte is taken because the low bits of such a
        // generator repeat after short periods. Seed 1 becomes 1103527590, whose top byte is 65.
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// An entry that deflates about 60:1, well within the per-entry ratio.
QByteArray mostlyZeros(int size, quint32 seed) {
    QByteArray b(size, '\0');
    // The replacement is as long as the part it replaces, so the size stays. For 64 KiB this gives
    // 1024 bytes of noise, which hardly shrink, and 64512 zeros, which nearly vanish; that sets
    // the ratio. Below 64 bytes there is no noise at all.
    b.replace(0, size / 64, noise(size / 64, seed));
    return b;
}

// Every file below root, relative to it.
QStringList filesBelow(const QString& root) {
    QStringList files;
    // Hidden files are listed too, and QDir::System adds broken symbolic links, so a stray file is
    // not missed because of its name or kind.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order; sorting lets the result be compared with a fixed list.
    files.sort();
    return files;
}

// Record what a job reports through its signals.
struct UnzipRecorder {
    QStringList swfs;
    int completes = 0;
    QStringList errors;
    QList<DownloadError> kinds;
    // The lambdas write into this recorder, so it has to outlive the job. The tests declare it
    // before the job, and locals are destroyed in reverse order.
    void attach(GroupUnzipper& u) {
        QObject::connect(&u, &GroupUnzipper::swfUnzipped, [this](const QString& p) { swfs.append(p); });
        QObject::connect(&u, &GroupUnzipper::finished, [this](DownloadError e, const QString& t) {
            // Success and failure arrive through the same signal, and None marks success. A
            // failure adds one item to each of kinds and errors, so the same index in both lists
            // belongs to the same failure.
            if (e == DownloadError::None) {
                ++completes;
                return;
            }
            kinds.append(e);
            errors.append(t);
        });
    }
    // True after the first end of either sort. Tests wait for this and then compare the exact
    // counts, so an unexpected failure shows up at once and not as a time-out.
    bool done() const { return completes + errors.size() > 0; }
};

struct GroupRecorder {
    // Counts chunks that were accepted. chunkWindow() subtracts it from the requests the server
    // has seen to learn how many are under way.
    int chunks = 0;
    int completes = 0;
    QStringList swfs;
    QStringList errors;
    QList<DownloadError> kinds;
    void attach(GroupDownloader& g) {
        QObject::connect(&g, &GroupDownloader::chunkDownloaded, [this] { ++chunks; });
        QObject::connect(&g, &GroupDownloader::swfUnzipped, [this](const QString& p) { swfs.append(p); });
        QObject::connect(&g, &GroupDownloader::finished, [this](DownloadError e, const QString& t) {
            if (e == DownloadError::None) {
                ++completes;
                return;
            }
            kinds.append(e);
            errors.append(t);
        });
    }
    bool done() const { return completes + errors.size() > 0; }
};

struct ManifestRecorder {
    QDomDocument doc;
    QStringList errors;
    QList<DownloadError> kinds;
    int loaded = 0;
    void attach(DownloadManifestLoader& l) {
        QObject::connect(&l, &DownloadManifestLoader::finished,
                         [this, &l](DownloadError e, const QString& t) {
                             if (e == DownloadError::None) {
                                 // The document is taken over while the loader is still there.
                                 // QDomDocument is a shared handle, so this copy keeps the tree
                                 // after the loader is gone.
                                 doc = l.manifest();
                                 ++loaded;
                                 return;
                             }
                             kinds.append(e);
                             errors.append(t);
                         });
    }
    bool done() const { return loaded + errors.size() > 0; }
};

// Writes the archive to path and returns its bytes, for tests that serve or damage them. The
// result is empty if the file can't be opened for writing.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries, const QString& path) {
    ZipWriter w;
    if (!w.open(path)) return {};
    for (const auto& e : entries) w.addBytes(e.first, e.second);
    // The archive's directory goes at the end of a zip file, so the bytes are read back only after
    // the writer is closed.
    w.close();
    return fileBytes(path);
}

// A media-file group of kChunks chunks of kChunk bytes (the last one shorter)
// served at /g/<i>.bin, each request answered by answer(i, the chunk's bytes).
struct ServedGroup {
    // Nine chunks of 1000 bytes and a last one of 300 make a file of 9300 bytes.
    static constexpr int kChunks = 10, kChunk = 1000;
    QByteArray expected;
    GroupInfo job;
    ServedGroup(TestHttpServer& server, const QString& issue,
                const std::function<TestHttpResponse(int, const QByteArray&)>& answer) {
        QStringList urls;
        for (int i = 0; i < kChunks; ++i) {
            // A seed for each chunk makes their contents differ, so two swapped or repeated chunks
            // can't go unnoticed when the file is compared with expected.
            const QByteArray body = noise(i + 1 < kChunks ? kChunk : 300, quint32(i + 1));
            expected += body;
            const QByteArray path = "/g/" + QByteArray::number(i) + ".bin";
            // The route keeps its own copies of answer, i and body, because it is called long
            // after this constructor has returned.
            server.route(path, [answer, i, body](const TestHttpRequestRecord&) { return answer(i, body); });
            urls << server.url(QString::fromLatin1(path)).toString();
        }
        job = GroupInfo(urls, issue + "/media/group.bin", false, GroupInfo::MEDIA_FILE_GROUPS, issue);
        // With a known size a chunk's place does not depend on those before it: chunk 9 belongs at
        // byte 9000, whether or not chunk 8 has arrived.
        job.chunkSize = kChunk;
    }
};
}  // namespace

// Each piece of the download is run alone, with real files in a temporary folder and, where it
// needs one, a local server. The jobs report through signals, so a test attaches a recorder first,
// starts the job, lets the event loop run until done(), and then compares both the reports and
// what lies on disk. Tests that expect silence wait a fixed time instead and check that nothing
// came.
class TestDownloadParts : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built from the canonical path, so that paths the jobs report still compare equal when the
    // system's temporary folder is reached through a symbolic link.
    QString m_storage;
    QString m_issue;
    // What the group downloaders and manifest loaders of a test are built with.
    DownloadPolicy m_policy;

private slots:
    void init() {
        // Assigning a new directory destroys the previous one, which removes the last test's files
        // with it.
        m_dir = std::make_unique<QTemporaryDir>();
        // The storage directory sits one level down so that escapes can be seen.
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/storage");
        QDir().mkpath(m_storage);
        Runtime::setStorageDirectory(m_storage);
        m_issue = m_storage + QLatin1Char('/') + kGuid;
        QDir().mkpath(m_issue);
        // One test object runs all the tests, so a time-out or window set by one would otherwise
        // stay in force for the next.
        m_policy = {};
        // The held-group test derives its waiting time from this delay, so that it outlasts the
        // moment when an unheld group would unpack.
        m_policy.unpackDelayMs = 100;
    }
    // The limits are static and outlast a test. Zeros bring the defaults back, which
    // issueBoundFollowsTheDeclaredSize() counts on after unzipRefusesBombs() has lowered them.
    void cleanup() { UnpackLimits::set(0, 0, 0); }

    void pageMovieName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("movie");
        QTest::newRow("swf") << "a/page1.swf" << true;
        // The ending is compared with case. An upper-case page is therefore unpacked like any
        // other file but not reported as a movie, which the unzip tests below expect of page2.SWF.
        QTest::newRow("upper") << "a/page1.SWF" << false;
        QTest::newRow("jpg") << "a/page1.jpg" << false;
        QTest::newRow("dot in folder") << "a.swf/page" << false;
        QTest::newRow("swf in name") << "a/page.swf.jpg" << false;
    }
    void pageMovieName() {
        QFETCH(QString, path);
        QFETCH(bool, movie);
        QCOMPARE(ZipEntryPath::isPageMovie(path), movie);
    }

    // One crafted archive with a table of hostile entry names: only the good
    // entries are written, all inside the issue folder; nothing else appears
    // anywhere in the temporary tree.
    void unzipSkipsHostileEntries() {
        const QString archive = m_issue + "/group.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        // The names climb with either kind of slash, start at a root, a drive or a network share,
        // or name another top folder or none. The last one resolves to a sibling called kGuid-x:
        // its path begins with the same characters as the issue folder's, so a bare comparison of
        // prefixes would let it in.
        const QStringList hostile = {"..\\outside1.txt",
                                     kGuid + "\\..\\..\\outside2.txt",
                                     "/../outside3.txt",
                                     "C:\\outside4.txt",
                                     "C:outside5.txt",
                                     "\\\\host\\share\\outside6.txt",
                                     "//outside7.txt",
                                     "OTHER-ISSUE\\stolen.swf",
                                     "toplevel.txt",
                                     kGuid + "/../" + kGuid + "-x/outside8.txt"};
        for (const QString& name : hostile) QVERIFY(w.addBytes(name, "evil"));
        // A link that was created would let a later entry be written through it to a place
        // outside. The second link carries a page movie's ending, so it also shows that a skipped
        // entry is not reported.
        QVERIFY(w.addSymlink(kGuid + "/link", "/etc"));
        QVERIFY(w.addSymlink(kGuid + "/1/linked.swf", "/etc/passwd"));
        // A leading backslash and backslash separators are accepted when the rest leads into the
        // issue folder: this entry becomes 1/page1.swf.
        QVERIFY(w.addBytes("\\" + kGuid + "\\1\\page1.swf", "movie1"));
        QVERIFY(w.addBytes(kGuid + "/1/page1.jpg", "image1"));
        QVERIFY(w.addBytes(kGuid + "\\2\\page2.SWF", "upper"));
        QVERIFY(w.close());

        UnzipRecorder d;
        GroupUnzipper unzipper;
        d.attach(unzipper);
        unzipper.setIssueFolder(m_issue);
        unzipper.unzip(archive);
        QTRY_VERIFY(d.done());
        QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(';')));
        // Refused names are passed over without an error, so one bad entry does not cost the
        // reader the rest of the group.
        QCOMPARE(d.completes, 1);
        QCOMPARE(d.swfs, QStringList{m_issue + "/1/page1.swf"});
        QCOMPARE(fileBytes(m_issue + "/1/page1.swf"), QByteArray("movie1"));
        QStringList expected = {"storage/" + kGuid + "/1/page1.jpg", "storage/" + kGuid + "/1/page1.swf",
                                "storage/" + kGuid + "/2/page2.SWF", "storage/" + kGuid + "/group.zip"};
        // Listed from the temporary root, one level above the storage, so that an entry that
        // climbed out is seen too. The archive is still there because the unzipper does not remove
        // it; the group downloader does.
        QCOMPARE(filesBelow(m_dir->path()), expected);
    }

    // A deflated entry far larger than its compressed size, or a group of
    // more entries than any issue has, is refused before anything is written.
    // So is a group whose entries, each within the ratio, together unpack
    // far beyond the archive's own size.
    void unzipRefusesBombs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("deflated zeros") << "bomb";
        QTest::newRow("too many entries") << "entries";
        QTest::newRow("beyond the archive's total") << "total";
    }
    void unzipRefusesBombs() {
        QFETCH(QString, kind);
        const QString archive = m_issue + "/bomb.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        // A harmless entry comes first. Since the folder holds nothing but the archive afterwards,
        // the refusal must have come before the first write, not on reaching the bad entry.
        QVERIFY(w.addBytes(kGuid + "/a.txt", "first"));
        if (kind == "bomb") {
            // Deflate packs zeros at close to 1000:1, so these 8 MiB take only some 8 KiB in the
            // archive.
            QVERIFY(w.addBytes(kGuid + "/zeros.bin", QByteArray(8 * 1024 * 1024, '\0')));
        } else if (kind == "total") {
            // About 60:1 each; 2.5 MiB from some 45 KiB, beyond 20 times plus 64 KiB.
            UnpackLimits::set(20, 64 * 1024, 0);
            // Allowed are about 20 * 45 KiB + 64 KiB = 964 KiB, while 40 entries of 64 KiB unpack
            // to 2560 KiB. No single entry is out of line; only the sum is.
            for (int i = 0; i < 40; ++i)
                QVERIFY(w.addBytes(kGuid + "/p/" + QString::number(i), mostlyZeros(64 * 1024, i + 1)));
        } else {
            // Together with a.txt this makes MAX_ENTRIES + 1, the smallest number that is refused.
            for (qint64 i = 0; i < GroupUnzipper::MAX_ENTRIES; ++i)
                QVERIFY(w.addBytes(kGuid + "/e/" + QString::number(i), "x"));
        }
        QVERIFY(w.close());
        UnzipRecorder d;
        GroupUnzipper unzipper;
        d.attach(unzipper);
        unzipper.setIssueFolder(m_issue);
        unzipper.unzip(archive);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 60000);
        QCOMPARE(d.completes, 0);
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::TooLarge});
        QCOMPARE(filesBelow(m_issue), QStringList{"bomb.zip"});
    }

    // The groups of one issue share its budget: each unpack spends what it
    // wrote, and a group beyond what is left is refused before it writes.
    void unzipKeepsToTheIssueBudget() {
        // The budget is shared by pointer. Each round makes an unzipper of its own, so what the
        // first group spent can reach the second only through this object.
        auto budget = std::make_shared<UnpackBudget>(1024 * 1024);
        QList<DownloadError> results;
        for (int group = 0; group < 2; ++group) {
            const QString archive = m_issue + QString("/g%1.zip").arg(group);
            ZipWriter w;
            QVERIFY(w.open(archive));
            // Noise hardly shrinks, so the ratio limits can't be what refuses the second group.
            // The first takes 600 of 1024 KiB and leaves 424, too little for another 600.
            QVERIFY(w.addBytes(kGuid + QString("/g%1/picture.jpg").arg(group), noise(600 * 1024, group + 7)));
            QVERIFY(w.close());
            UnzipRecorder d;
            GroupUnzipper unzipper;
            d.attach(unzipper);
            unzipper.setIssueFolder(m_issue);
            unzipper.setBudget(budget);
            unzipper.unzip(archive);
            QTRY_VERIFY(d.done());
            results << (d.completes == 1 ? DownloadError::None : d.kinds.value(0));
        }
        QCOMPARE(results, (QList<DownloadError>{DownloadError::None, DownloadError::TooLarge}));
        // A refused group spends nothing: still 424 KiB after both.
        QCOMPARE(budget->remaining(), qint64(1024 * 1024 - 600 * 1024));
        QCOMPARE(filesBelow(m_issue), (QStringList{"g0.zip", "g0/picture.jpg", "g1.zip"}));
    }

    // What an issue may unpack follows the size its manifest declares.
    void issueBoundFollowsTheDeclaredSize_data() {
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<qint64>("bound");
        // A declared size of 0 gives no base to reckon from, so the full setting applies and not
        // just the margin.
        QTest::newRow("none declared") << qint64(0) << UnpackLimits::DEFAULT_MAX_ISSUE_BYTES;
        QTest::newRow("2 MiB") << qint64(2 << 20)
                               << qint64(2 << 20) * UnpackLimits::DEFAULT_TOTAL_RATIO + UnpackLimits::DEFAULT_MARGIN;
        // The parentheses are needed: without them the shift would be read as one more value for
        // the row. The declared size is 1 TiB, and the bound stops at the setting.
        QTest::newRow("held at the setting") << (qint64(1) << 40) << UnpackLimits::DEFAULT_MAX_ISSUE_BYTES;
        // Half the largest qint64 times a ratio above 2 no longer fits. A wrapped product could
        // turn negative and refuse everything, so the bound has to be settled without relying on
        // it.
        QTest::newRow("no overflow") << std::numeric_limits<qint64>::max() / 2 << UnpackLimits::DEFAULT_MAX_ISSUE_BYTES;
    }
    void issueBoundFollowsTheDeclaredSize() {
        QFETCH(qint64, declared);
        QFETCH(qint64, bound);
        QCOMPARE(UnpackLimits::forIssue(declared), bound);
    }

    // Compressible data of a real issue (text at about 10:1) unpacks.
    void unzipKeepsOrdinaryRatios() {
        const QString archive = m_issue + "/text.zip";
        QByteArray text;
        // The number repeats every 97 lines, so the text shrinks well without being uniform. Some
        // 460,000 bytes come out, and comparing all of them shows that the limits did not cut the
        // file short.
        for (int i = 0; i < 20000; ++i) text += "line " + QByteArray::number(i % 97) + " of a page text\n";
        ZipWriter w;
        QVERIFY(w.open(archive));
        QVERIFY(w.addBytes(kGuid + "/index.xml", text));
        QVERIFY(w.close());
        UnzipRecorder d;
        GroupUnzipper unzipper;
        d.attach(unzipper);
        unzipper.setIssueFolder(m_issue);
        unzipper.unzip(archive);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
        QCOMPARE(fileBytes(m_issue + "/index.xml"), text);
    }

    // Every page movie is told once, in the order written, and the end only
    // after all of them, also when the reports are handed over in several
    // turns (a large group) or the archive turns out damaged after them.
    void unzipReportsEveryPageMovieBeforeItsEnd_data() {
        QTest::addColumn<int>("movies");
        QTest::addColumn<bool>("damagedAfter");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("many") << 3000 << false;
        QTest::newRow("many, then a damaged entry") << 3000 << true;
    }
    void unzipReportsEveryPageMovieBeforeItsEnd() {
        QFETCH(int, movies);
        QFETCH(bool, damagedAfter);
        const QString archive = m_issue + "/movies.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        // Not a page movie, so it must not appear among the reports although it is written first.
        QVERIFY(w.addBytes(kGuid + "/index.xml", "<Publication/>"));
        QStringList expected;
        for (int i = 1; i <= movies; ++i) {
            // The second arg() fills both places marked %2, so page 7 becomes kGuid/7/page7.swf.
            const QString name = QStringLiteral("%1/%2/page%2.swf").arg(kGuid).arg(i);
            QVERIFY(w.addBytes(name, "movie"));
            expected.append(m_storage + QLatin1Char('/') + name);
        }
        QVERIFY(w.close());
        if (damagedAfter) {
            // The last entry's data is cut into: its check fails once every
            // movie before it is written.
            QByteArray bytes = fileBytes(archive);
            // The entry names do not contain "movie", so the last match is the data of the last
            // entry. The check below fails the test if the writer did not keep that data as plain
            // bytes.
            const qsizetype at = bytes.lastIndexOf("movie");
            QVERIFY(at > 0);
            // One byte is changed and none added, so sizes and offsets stay true and only the
            // checksum of the last entry fails.
            bytes[at] = 'X';
            writeBytes(archive, bytes);
            // A movie whose check fails is not told; the 2999 before it are.
            expected.removeLast();
        }
        GroupUnzipper unzipper;
        unzipper.setIssueFolder(m_issue);
        QStringList told;
        qsizetype toldAtEnd = -1;
        int ends = 0;
        DownloadError result = DownloadError::None;
        connect(&unzipper, &GroupUnzipper::swfUnzipped, [&](const QString& p) { told.append(p); });
        connect(&unzipper, &GroupUnzipper::finished, [&](DownloadError e, const QString&) {
            ++ends;
            result = e;
            // Notes how many movies were known when the end came. If the list is still that long
            // later on, none was told after the end.
            toldAtEnd = told.size();
        });
        unzipper.unzip(archive);
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 60000);
        // Leaves time for a second end or a late movie, which the next checks would then catch.
        QTest::qWait(20);
        QCOMPARE(ends, 1);
        // The damage changes the result but not the reports before it: those movies were written
        // whole and may be used.
        QCOMPARE(result, damagedAfter ? DownloadError::DamagedArchive : DownloadError::None);
        QCOMPARE(told, expected);
        QCOMPARE(toldAtEnd, told.size());
    }

    // A group's page movies are handed over a slice at a time: with a slow
    // receiver, other events (a repeating zero-delay timer here) run between
    // the slices, and not only once every movie is told.
    void unzipLetsOtherEventsRunBetweenItsReports() {
        const QString archive = m_issue + "/slow.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        QVERIFY(w.addBytes(kGuid + "/index.xml", "<Publication/>"));
        constexpr int kMovies = 300;
        for (int i = 1; i <= kMovies; ++i)
            QVERIFY(w.addBytes(QStringLiteral("%1/%2/page%2.swf").arg(kGuid).arg(i), "movie"));
        QVERIFY(w.close());
        GroupUnzipper unzipper;
        unzipper.setIssueFolder(m_issue);
        int told = 0;
        bool ended = false;
        connect(&unzipper, &GroupUnzipper::swfUnzipped, [&](const QString&) {
            ++told;
            // Blocks the thread on purpose. Handing over all 300 movies then takes at least 300
            // ms, far longer than one slice.
            QThread::msleep(1);
        });
        connect(&unzipper, &GroupUnzipper::finished, [&](DownloadError, const QString&) { ended = true; });
        int ticksWhileTelling = 0;
        QTimer tick;
        // A timer without interval fires once in each turn of the event loop, so its ticks count
        // the turns.
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, [&] {
            // Only ticks between the first and the last movie count; those during unpacking or
            // after the end would prove nothing. Slices of 4 ms make about 75 turns, so asking for
            // 10 leaves room for a slow machine.
            if (told > 0 && told < kMovies) ++ticksWhileTelling;
        });
        tick.start();
        unzipper.unzip(archive);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QCOMPARE(told, kMovies);
        // 300 ms of receiving, 4 ms a slice: many turns of the event loop between.
        QVERIFY2(ticksWhileTelling >= 10, qPrintable(QString::number(ticksWhileTelling)));
    }

    // A receiver that stops the unpack hears of no page movie after that and
    // of no end.
    void unzipStoppedByAReceiverTellsNoMore() {
        const QString archive = m_issue + "/movies.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        for (int i = 1; i <= 500; ++i)
            QVERIFY(w.addBytes(QStringLiteral("%1/%2/page%2.swf").arg(kGuid).arg(i), "movie"));
        QVERIFY(w.close());
        GroupUnzipper unzipper;
        unzipper.setIssueFolder(m_issue);
        int told = 0, ends = 0;
        connect(&unzipper, &GroupUnzipper::swfUnzipped, [&] {
            // stop() is called from inside the unzipper's own signal, in the middle of a slice.
            // The rest of that slice must be dropped as well, not just the slices after it.
            if (++told == 10) unzipper.stop();
        });
        connect(&unzipper, &GroupUnzipper::finished, [&] { ++ends; });
        unzipper.unzip(archive);
        QTRY_VERIFY_WITH_TIMEOUT(told >= 10, 20000);
        // Reports that were already queued would arrive in this time and raise the count above 10.
        QTest::qWait(300);
        QCOMPARE(told, 10);
        QCOMPARE(ends, 0);
    }

    // The 22 bytes are a 4-byte signature and 18 zeros. An archive that says it has no entries is
    // a success, while a file of no bytes at all is damaged, as the next test expects.
    void unzipEmptyArchiveCompletes() {
        const QString archive = m_issue + "/empty.zip";
        // Only the end record: a valid archive without entries.
        writeBytes(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        UnzipRecorder d;
        GroupUnzipper unzipper;
        d.attach(unzipper);
        unzipper.setIssueFolder(m_issue);
        unzipper.unzip(archive);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
    }

    void unzipDamaged_data() {
        QTest::addColumn<int>("keep");   // bytes of a good archive kept; -1: flip bytes
        QTest::newRow("empty file") << 0;
        QTest::newRow("few bytes") << 10;
        // -2 keeps the first half. A zip file's directory is at its end, so the cut removes it
        // while the start still looks like an archive.
        QTest::newRow("half") << -2;
        QTest::newRow("flipped") << -1;
    }
    void unzipDamaged() {
        QFETCH(int, keep);
        const QString archive = m_issue + "/bad.zip";
        QByteArray bytes = zipOf({{kGuid + "/1/page1.swf", QByteArray(5000, 'x')},
                                  {kGuid + "/1/page2.swf", QByteArray(5000, 'y')}},
                                 archive);
        // The flipped bytes are 40 to 199. They lie inside the file: two local headers of 78
        // bytes, two directory records of 94 and the end record of 22 make 366 bytes before any
        // data. XOR with a value other than zero changes each of them.
        if (keep >= 0)
            bytes = bytes.left(keep);
        else if (keep == -2)
            bytes = bytes.left(bytes.size() / 2);
        else
            for (int i = 40; i < 200; ++i) bytes[i] = char(bytes[i] ^ 0x5a);
        writeBytes(archive, bytes);
        UnzipRecorder d;
        GroupUnzipper unzipper;
        d.attach(unzipper);
        unzipper.setIssueFolder(m_issue);
        unzipper.unzip(archive);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 0);
        QCOMPARE(d.errors.size(), 1);
        const QString text = d.errors.first();
        // Where the damage is noticed depends on how much of the file is left, so either text is
        // accepted, but nothing else.
        QVERIFY2(text.contains(GroupUnzipper::NOT_A_ZIP) || text.contains(GroupUnzipper::TOO_SHORT), qPrintable(text));
        // Nothing half-written stays under a page's name.
        QVERIFY(!QFileInfo::exists(m_issue + "/1/page2.swf") || fileBytes(m_issue + "/1/page2.swf").size() == 5000);
    }

    // Chunk groups against a local server --------------------------------

    // A chunk is requested again as often as the policy says.
    void chunkRetries_data() {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("completes");
        // Taken from the default policy so that the rows follow it. They hold for a default of 4:
        // four failures are made good by the fifth request, and five use up all of them.
        const int usual = DownloadPolicy{}.chunkRetries;
        QTest::newRow("fails twice then arrives") << usual << 2 << true;
        QTest::newRow("fails four times then arrives") << usual << 4 << true;
        QTest::newRow("fails five times") << usual << 5 << false;
        QTest::newRow("one retry, fails once then arrives") << 1 << 1 << true;
        QTest::newRow("one retry, fails twice") << 1 << 2 << false;
        QTest::newRow("no retry, fails once") << 0 << 1 << false;
    }
    void chunkRetries() {
        QFETCH(int, retries);
        QFETCH(int, failures);
        QFETCH(bool, completes);
        m_policy.chunkRetries = retries;
        TestHttpServer server;
        QVERIFY(server.listen());
        int failed = 0;
        server.route("/c/0.bin", TestHttpResponse::text("AAA"));
        server.route("/c/1.bin", [&](const TestHttpRequestRecord&) {
            // Only requests for the middle chunk are counted and failed; its neighbours answer at
            // once, so the result depends on this chunk alone.
            if (failed < failures) {
                ++failed;
                return TestHttpResponse::text("broken", 500);
            }
            return TestHttpResponse::text("BBB");
        });
        server.route("/c/2.bin", TestHttpResponse::text("CCC"));
        GroupInfo job({server.url("/c/0.bin").toString(), server.url("/c/1.bin").toString(),
                       server.url("/c/2.bin").toString()},
                      m_issue + "/media/file.bin", false, GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 10000);
        // Gives a second end or a surplus request time to appear before the counts are compared.
        QTest::qWait(200);
        if (completes) {
            QCOMPARE(d.completes, 1);
            QCOMPARE(d.chunks, 3);
            QVERIFY(d.errors.isEmpty());
            QCOMPARE(fileBytes(job.writeFile), QByteArray("AAABBBCCC"));
            // Every failure costs one request and the success one more: four failures make five.
            QCOMPARE(server.requestCount("/c/1.bin"), failures + 1);
        } else {
            QCOMPARE(d.completes, 0);
            QCOMPARE(d.errors.size(), 1);
            QCOMPARE(server.requestCount("/c/1.bin"), retries + 1);
            // This job has no chunk size, so its chunks are fetched one after the other, and the
            // third is not asked for once the second has failed.
            QCOMPARE(server.requestCount("/c/2.bin"), 0);
        }
    }

    // A connection that closes mid-body, or an answer that hangs, is tried
    // again; the group file holds each body exactly once.
    void brokenTransfers_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dropped") << "drop";
        QTest::newRow("closed mid-body") << "stall";
        QTest::newRow("hanging") << "hang";
    }
    void brokenTransfers() {
        QFETCH(QString, kind);
        // Far below the 5 seconds of the hanging answer, so that the time-out ends the first try
        // and not the late answer.
        m_policy.chunkIdleTimeoutMs = 500;
        TestHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body(100000, 'Z');
        int calls = 0;
        server.route("/c/0.bin", TestHttpResponse::text("head"));
        server.route("/c/1.bin", [&](const TestHttpRequestRecord&) {
            TestHttpResponse r = TestHttpResponse::text(body);
            // Only the first request is spoiled; the second gets the whole body.
            if (calls++ == 0) {
                if (kind == "drop") r.drop = true;
                // 30000 of 100000 bytes arrive before the connection closes. The retry has to
                // start at the chunk's beginning: the file must have 100004 bytes with the 4 of
                // "head", where keeping the first part would give 130004.
                if (kind == "stall") r.stallAfter = 30000;
                if (kind == "hang") r.delayMs = 5000;
            }
            return r;
        });
        GroupInfo job({server.url("/c/0.bin").toString(), server.url("/c/1.bin").toString()},
                      m_issue + "/media/file.bin", false, GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 15000);
        QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(';')));
        QCOMPARE(d.completes, 1);
        QCOMPARE(fileBytes(job.writeFile), QByteArray("head") + body);
        QCOMPARE(calls, 2);
    }

    // Answers a hostile or broken server gives for a chunk in the middle of a
    // media-file group. Every one is retried like a failed chunk and ends the
    // group in an error; the media file keeps its previous content and no
    // part of the failed group is left behind.
    void hostileChunks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("truncated, matching length") << "truncated" << int(DownloadError::DamagedChunk);
        QTest::newRow("bytes appended") << "appended" << int(DownloadError::DamagedChunk);
        QTest::newRow("length shorter than sent") << "shortLength" << int(DownloadError::DamagedChunk);
        QTest::newRow("204 answer") << "204" << int(DownloadError::DamagedChunk);
        QTest::newRow("2xx with empty body") << "empty" << int(DownloadError::DamagedChunk);
        QTest::newRow("oversized, announced") << "oversized" << int(DownloadError::DamagedChunk);
        QTest::newRow("oversized, unannounced") << "oversizedNoLength" << int(DownloadError::DamagedChunk);
        QTest::newRow("gzip bomb 20 MiB") << "gzip20" << int(DownloadError::ServerAnswer);
        QTest::newRow("gzip bomb 100 MiB") << "gzip100" << int(DownloadError::ServerAnswer);
        QTest::newRow("slow drip") << "drip" << int(DownloadError::Network);
    }
    void hostileChunks() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        constexpr int kChunk = 1000;
        m_policy.chunkIdleTimeoutMs = 400;
        m_policy.chunkDeadlineBaseMs = 700;
        // At 2^40 bytes a second, 1000 bytes take about a nanosecond, so time granted for the size
        // adds nothing to the 700 ms above.
        m_policy.minBytesPerSecond = qint64(1) << 40;
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse bad = TestHttpResponse::text(QByteArray(kChunk, 'B'));
        // The announced length shrinks along with the body, so the transfer itself looks complete.
        // Only the chunk size tells: 600 bytes where a middle chunk must have 1000.
        if (kind == "truncated") bad.body.truncate(600);
        if (kind == "appended") bad.body += "0123456789";
        // The client is told to expect 500 of the 1000 bytes, so what it gets is short by the same
        // rule.
        if (kind == "shortLength") bad.contentLength = 500;
        if (kind == "204") bad = TestHttpResponse::text({}, 204);
        if (kind == "empty") bad.body.clear();
        // The sizes are far beyond the 1000 bytes expected, once with the length announced and
        // once without, where the excess shows only as the bytes come in.
        if (kind == "oversized") bad.body = QByteArray(50 * 1024 * 1024, 'O');
        if (kind == "oversizedNoLength") {
            bad.body = QByteArray(5 * 1024 * 1024, 'O');
            bad.omitContentLength = true;
        }
        if (kind == "gzip20") bad = TestHttpResponse::gzip(QByteArray(20 * 1024 * 1024, '\0'));
        if (kind == "gzip100") bad = TestHttpResponse::gzip(QByteArray(100 * 1024 * 1024, '\0'));
        if (kind == "drip") bad.dripIntervalMs = 150;  // inside the idle time-out, past the deadline
        server.route("/h/0.bin", TestHttpResponse::text(QByteArray(kChunk, 'A')));
        server.route("/h/1.bin", bad);
        server.route("/h/2.bin", TestHttpResponse::text(QByteArray(300, 'C')));
        GroupInfo job({server.url("/h/0.bin").toString(), server.url("/h/1.bin").toString(),
                       server.url("/h/2.bin").toString()},
                      m_issue + "/media/file.mp4", false, GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        job.chunkSize = kChunk;
        // The earlier file stands for a copy the reader still uses. It survives because chunks are
        // gathered in a part file that takes its place only when the group is complete.
        writeBytes(job.writeFile, "OLD");
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 30000);
        QCOMPARE(d.completes, 0);
        // One entry, however often the chunk was tried: retries are not reported as errors of
        // their own.
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError(error)});
        // The first request and the four retries of the default policy.
        QCOMPARE(server.requestCount("/h/1.bin"), 5);
        QCOMPARE(server.requestCount("/h/2.bin"), 0);
        QCOMPARE(fileBytes(job.writeFile), QByteArray("OLD"));
        QCOMPARE(filesBelow(m_issue + "/media"), QStringList{"file.mp4"});
        // Chunk requests ask for the bytes as stored.
        QCOMPARE(server.requests().first().header("accept-encoding"), QByteArray("identity"));
    }

    // The last chunk may be shorter than the chunk size; the complete file
    // replaces the previous one.
    void chunkSizeRule() {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/k/0.bin", TestHttpResponse::text("AAAA"));
        server.route("/k/1.bin", TestHttpResponse::text("BB"));
        GroupInfo job({server.url("/k/0.bin").toString(), server.url("/k/1.bin").toString()},
                      m_issue + "/media/k.bin", false, GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        // The first chunk must have exactly 4 bytes; the last may have fewer, here 2, which gives
        // a file of 6.
        job.chunkSize = 4;
        writeBytes(job.writeFile, "OLD");
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
        QCOMPARE(fileBytes(job.writeFile), QByteArray("AAAABB"));
        QCOMPARE(filesBelow(m_issue + "/media"), QStringList{"k.bin"});
    }

    // A server that gzips the chunks although the identity encoding was asked
    // for still delivers the issue: each chunk is decoded, and the chunk size
    // rule holds for the decoded bytes.
    void gzippedChunksAreDecoded() {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Compressed, 1000 equal bytes are only a few dozen. Measured as sent, the chunk would be
        // far too short, so the size has to be checked after decoding.
        server.route("/g/0.bin", TestHttpResponse::gzip(QByteArray(1000, 'A')));
        server.route("/g/1.bin", TestHttpResponse::gzip(QByteArray(300, 'B')));
        GroupInfo job({server.url("/g/0.bin").toString(), server.url("/g/1.bin").toString()},
                      m_issue + "/media/g.bin", false, GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        job.chunkSize = 1000;
        GroupRecorder d;
        GroupDownloader g;
        d.attach(g);
        g.download(job);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
        QCOMPARE(fileBytes(job.writeFile), QByteArray(1000, 'A') + QByteArray(300, 'B'));
        // A single request shows that the chunk was accepted at once and not after a retry.
        QCOMPARE(server.requestCount("/g/0.bin"), 1);
    }

    // Only an issue imported from a folder reads chunks from files.
    void localChunksOnlyWhenAllowed() {
        const QString source = m_dir->path() + "/outside.txt";
        // The file exists and can be read, so the refusal can only be due to the kind of address.
        writeBytes(source, "SECRET");
        GroupInfo job({QUrl::fromLocalFile(source).toString()}, m_issue + "/media/copy.bin", false,
                      GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::RefusedUrl});
        QVERIFY(!QFileInfo::exists(job.writeFile));
        QVERIFY(!QFileInfo::exists(GroupDownloader::partFile(job)));
    }

    // A zip group is joined, unpacked, reported and its archive removed.
    void zipGroupUnpacks() {
        TestHttpServer server;
        QVERIFY(server.listen());
        const QByteArray zip = zipOf({{kGuid + "\\1\\page1.swf", "m1"}, {kGuid + "\\1\\page1.jpg", "j1"}},
                                     m_dir->path() + "/src.zip");
        // Byte 50 falls inside the first entry's name, so neither half is an archive on its own.
        // Only joining both in the right order gives one that unpacks.
        server.route("/z/0.bin", TestHttpResponse::text(zip.left(50)));
        server.route("/z/1.bin", TestHttpResponse::text(zip.mid(50)));
        const QString archive = m_issue + "/ABCDEF01-0000-4000-8000-000000000001.zip";
        GroupInfo job({server.url("/z/0.bin").toString(), server.url("/z/1.bin").toString()}, archive, true,
                      GroupInfo::PAGE_GROUP, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
        QCOMPARE(d.swfs, QStringList{m_issue + "/1/page1.swf"});
        QCOMPARE(fileBytes(m_issue + "/1/page1.jpg"), QByteArray("j1"));
        // Waited for separately, since the end may be reported before the archive is deleted.
        QTRY_VERIFY(!QFileInfo::exists(archive));
    }

    void zipGroupWithoutChunksIsDamaged() {
        m_policy.unpackDelayMs = 1;
        // With an empty list there is nothing to request, and the group goes straight to unpacking
        // an archive that has no bytes. It must end with an error there and neither wait for a
        // chunk nor count as complete.
        GroupInfo job({}, m_issue + "/ABCDEF01-0000-4000-8000-000000000002.zip", true, GroupInfo::HEADER_GROUP, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.errors.size(), 1);
        QVERIFY(d.errors.first().contains(GroupUnzipper::TOO_SHORT));
        QCOMPARE(d.completes, 0);
    }

    // A stopped group reports nothing more and leaves no part of its file.
    void stoppedGroupReportsNothing() {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/c/0.bin", TestHttpResponse::text("AAA"));
        GroupInfo job({server.url("/c/0.bin").toString()}, m_issue + "/f.bin", false, GroupInfo::MEDIA_FILE_GROUPS,
                      m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(job);
        // Stopped before the event loop has run, so no answer can have been handled yet.
        g.stop();
        // Longer than a local answer and the 100 ms unpack delay together, so anything still
        // pending would show.
        QTest::qWait(500);
        QCOMPARE(d.chunks + d.completes + int(d.errors.size()), 0);
        QVERIFY(!QFileInfo::exists(job.writeFile));
        QVERIFY(!QFileInfo::exists(GroupDownloader::partFile(job)));
    }

    // With a chunk size, several chunks of a group are requested at once, no
    // more than the policy's window; chunks that arrive out of order still
    // land at their own place.
    void chunkWindow_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void chunkWindow() {
        QFETCH(int, window);
        m_policy.chunkWindow = window;
        TestHttpServer server;
        QVERIFY(server.listen());
        const ServedGroup group(server, m_issue, [](int i, const QByteArray& body) {
            // Later chunks answer sooner, so that they arrive first.
            TestHttpResponse r = TestHttpResponse::text(body);
            // Chunk 0 answers after 300 ms and chunk 9 after 30.
            r.delayMs = (ServedGroup::kChunks - i) * 30;
            return r;
        });
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        int asked = 0, peak = 0;
        connect(&server, &TestHttpServer::requestReceived, this, [&](const TestHttpRequestRecord&) {
            ++asked;
            // Requests seen minus chunks accepted gives those under way. That holds only as long
            // as no chunk is retried, since a retry would count as a new request; the request
            // count checked below rules it out.
            peak = std::max(peak, asked - d.chunks);
        });
        g.download(group.job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 15000);
        QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(';')));
        QCOMPARE(d.chunks, ServedGroup::kChunks);
        QCOMPARE(fileBytes(group.job.writeFile), group.expected);
        QCOMPARE(server.requestCount(), ServedGroup::kChunks);
        QVERIFY2(peak <= window, qPrintable(QString::number(peak)));
        // With a wider window at least two must overlap, otherwise the test would also pass for a
        // downloader that works one by one. How close it gets to four is a matter of timing and is
        // not checked.
        if (window > 1) QVERIFY2(peak >= 2, qPrintable(QString::number(peak)));
    }

    // A chunk tried again while the chunks after it arrive: the file holds
    // every chunk once, at its place, and no more than the group's length.
    void retriedChunkInAWindow_data() {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QString>("kind");
        QTest::newRow("middle chunk fails once") << 5 << "status";
        QTest::newRow("middle chunk cut off once") << 5 << "stall";
        // The last chunk has 300 bytes, but its first try delivers 800. Left in place, they would
        // stretch the file to 9800 bytes, so the retry must leave it at 9300 and not merely
        // overwrite the start.
        QTest::newRow("last chunk's longer try cut off") << 9 << "stall";
    }
    void retriedChunkInAWindow() {
        QFETCH(int, chunk);
        QFETCH(QString, kind);
        m_policy.chunkIdleTimeoutMs = 400;
        TestHttpServer server;
        QVERIFY(server.listen());
        // The lambda captures by value and is copied for each route. The flag is shared through a
        // pointer so that all copies see when the one bad answer has been given.
        auto first = std::make_shared<bool>(true);
        const ServedGroup group(server, m_issue, [=](int i, const QByteArray& body) {
            TestHttpResponse r = TestHttpResponse::text(body);
            if (i != chunk || !*first) return r;
            *first = false;
            if (kind == "status") r = TestHttpResponse::text("broken", 500);
            if (kind == "stall") {
                // More bytes than the chunk has, then nothing.
                r.body = noise(ServedGroup::kChunk, 99);
                r.stallAfter = 800;
            }
            return r;
        });
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(group.job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 15000);
        QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(';')));
        QCOMPARE(fileBytes(group.job.writeFile), group.expected);
        // Ten chunks and one retry. The chunks that arrived in the meantime are kept and not
        // fetched again.
        QCOMPARE(server.requestCount(), ServedGroup::kChunks + 1);
    }

    // A chunk that fails for good while others are under way ends the whole
    // group: nothing more is asked for, and the media file keeps its
    // previous content.
    void chunkFailingInAWindowEndsTheGroup() {
        TestHttpServer server;
        QVERIFY(server.listen());
        const ServedGroup group(server, m_issue, [](int i, const QByteArray& body) {
            TestHttpResponse r = i == 6 ? TestHttpResponse::text("broken", 500) : TestHttpResponse::text(body);
            // The delay keeps neighbouring chunks under way while chunk 6 fails, so the group has
            // open requests to drop when it ends.
            r.delayMs = 50;
            return r;
        });
        writeBytes(group.job.writeFile, "OLD");
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        g.download(group.job);
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 15000);
        // Read as soon as the group has ended and compared again after 300 ms: an equal count
        // means that no further chunk was requested.
        const int asked = server.requestCount();
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::ServerAnswer});
        QCOMPARE(server.requestCount("/g/6.bin"), m_policy.chunkRetries + 1);
        QTest::qWait(300);
        QCOMPARE(server.requestCount(), asked);
        QCOMPARE(d.completes, 0);
        QCOMPARE(fileBytes(group.job.writeFile), QByteArray("OLD"));
        QCOMPARE(filesBelow(m_issue + "/media"), QStringList{"group.bin"});
    }

    // A held group transfers, then waits: nothing of it is unpacked or moved
    // into place until it is released.
    void heldGroupWaitsForItsRelease_data() {
        QTest::addColumn<bool>("zip");
        QTest::newRow("zip group") << true;
        QTest::newRow("media file") << false;
    }
    void heldGroupWaitsForItsRelease() {
        QFETCH(bool, zip);
        TestHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body = zip ? zipOf({{kGuid + "\\1\\page1.swf", "m1"}}, m_dir->path() + "/held.zip")
                                    : QByteArray("MEDIA");
        server.route("/held/0.bin", TestHttpResponse::text(body));
        const QString target = zip ? m_issue + "/ABCDEF01-0000-4000-8000-000000000003.zip" : m_issue + "/media/held.bin";
        // The file that shows the group has gone on: an unpacked page for a zip group, the target
        // itself for a media file.
        const QString placed = zip ? m_issue + "/1/page1.swf" : target;
        GroupInfo job({server.url("/held/0.bin").toString()}, target, zip,
                      zip ? GroupInfo::PAGE_GROUP : GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        GroupRecorder d;
        GroupDownloader g(m_policy);
        d.attach(g);
        QSignalSpy transferred(&g, &GroupDownloader::transferred);
        // Set before the download starts, so the group can't slip through to unpacking first.
        g.setUnpackHeld(true);
        g.download(job);
        QTRY_COMPARE(transferred.size(), 1);
        // 400 ms with the delay of 100 set in init(). A group that was not held would have
        // finished by then.
        QTest::qWait(2 * m_policy.unpackDelayMs + 200);
        QCOMPARE(d.completes + int(d.errors.size()), 0);
        QVERIFY(!QFileInfo::exists(placed));
        // The release alone sets the group going again; download() is not called a second time.
        g.setUnpackHeld(false);
        QTRY_VERIFY(d.done());
        QCOMPARE(d.completes, 1);
        QVERIFY(QFileInfo::exists(placed));
    }

    // A media file stopped while it waits for its move leaves no part of it.
    void heldMediaFileStoppedLeavesNothing() {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/held/0.bin", TestHttpResponse::text("MEDIA"));
        GroupInfo job({server.url("/held/0.bin").toString()}, m_issue + "/media/held.bin", false,
                      GroupInfo::MEDIA_FILE_GROUPS, m_issue);
        GroupRecorder d;
        // Made with new so that it can be destroyed before the folder is looked at.
        auto* g = new GroupDownloader(m_policy);
        d.attach(*g);
        QSignalSpy transferred(g, &GroupDownloader::transferred);
        g->setUnpackHeld(true);
        g->download(job);
        QTRY_COMPARE(transferred.size(), 1);
        // The part file is there while the group waits, so its absence at the end means that it
        // was removed.
        QVERIFY(QFileInfo::exists(GroupDownloader::partFile(job)));
        g->stop();
        delete g;
        QCOMPARE(d.completes + int(d.errors.size()), 0);
        QCOMPARE(filesBelow(m_issue + "/media"), QStringList());
    }

    // Manifest --------------------------------------------------------------

    void manifestUrl_data() {
        QTest::addColumn<QString>("issueUrl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zip") << "http://h/c/A.zip" << "http://h/c/A.gzip";
        // Only the first ".zip" is replaced, even when it belongs to a folder and the file name
        // keeps its ending.
        QTest::newRow("first zip only") << "http://h/x.zip/A.zip" << "http://h/x.gzip/A.zip";
        QTest::newRow("space") << "http://h/my issue/A.zip" << "http://h/my%20issue/A.gzip";
        // An address that is already escaped must not be escaped again, which would turn %20 into
        // %2520.
        QTest::newRow("escaped once") << "http://h/my%20issue/A.zip" << "http://h/my%20issue/A.gzip";
    }
    void manifestUrl() {
        QFETCH(QString, issueUrl);
        QFETCH(QString, expected);
        QCOMPARE(DownloadManifestLoader::manifestUrl(issueUrl).toString(QUrl::FullyEncoded), expected);
    }

    void manifestFiller_data() {
        QTest::addColumn<int>("filler");
        QTest::newRow("zero bytes") << 0;
        QTest::newRow("pkcs7") << -1;
        QTest::newRow("ones") << 1;
    }
    // Fetched, decrypted, stored as the marker file and parsed; a second load
    // reads the marker file and asks the server nothing.
    void manifestFiller() {
        QFETCH(int, filler);
        QByteArray plain = "<DownloadManifest PublicationChunkSize=\"10\"><HeaderGroup ChunkCount=\"0\"/></DownloadManifest>";
        // The text has 92 bytes, so 4 are missing to the next multiple of 16. A text that already
        // fitted would get a full 16.
        const int pad = 16 - plain.size() % 16;
        // -1 stands for the padding whose bytes hold their own number, here four times 4.
        // Encryption is called without padding because the filler is already in place.
        plain += QByteArray(pad, char(filler < 0 ? pad : filler));
        const AesResult cipher = AesCbc::encrypt(plain, DownloadManifestLoader::manifestKeyHex(),
                                                 DownloadManifestLoader::manifestIvHex(), AesCbc::Padding::None);
        QVERIFY(cipher.ok);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/c/" + kGuid.toUtf8() + ".gzip", TestHttpResponse::text(cipher.data));
        const QString marker = m_storage + "/" + kGuid + ".xml";
        // The second round uses a new loader with the same marker path, so the file is the only
        // thing that carries over.
        for (int round = 0; round < 2; ++round) {
            ManifestRecorder d;
            DownloadManifestLoader loader(server.url("/c/" + kGuid + ".zip").toString(), marker, nullptr, m_policy);
            d.attach(loader);
            loader.getManifest();
            QTRY_VERIFY(d.done());
            QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(';')));
            QCOMPARE(d.doc.documentElement().attribute("PublicationChunkSize"), QString("10"));
        }
        QCOMPARE(server.requestCount(), 1);
        // The marker holds the decrypted bytes with their filler, 96 in all, so reading it back
        // has to cope with the filler as well.
        QCOMPARE(fileBytes(marker), plain);
    }

    void manifestFailures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << QByteArray("nope") << 404;
        // AES works in blocks of 16 bytes, so 17 can't be decrypted. The 64 bytes of the next row
        // can, but what comes out is not XML.
        QTest::newRow("not whole blocks") << QByteArray(17, 'x') << 200;
        QTest::newRow("garbage blocks") << QByteArray(64, 'x') << 200;
    }
    void manifestFailures() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/c/A.gzip", TestHttpResponse::text(body, status));
        const QString marker = m_storage + "/A.xml";
        ManifestRecorder d;
        DownloadManifestLoader loader(server.url("/c/A.zip").toString(), marker, nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        QTRY_VERIFY(d.done());
        QCOMPARE(d.errors.size(), 1);
        // A marker left behind would be read by the next load in place of a new request, and the
        // issue could not recover.
        QVERIFY(!QFileInfo::exists(marker));
    }

    // A manifest that decrypts to no XML is logged as a likely wrong key;
    // which key source is in use is logged, never the key.
    void manifestUnderAnotherKeyIsLoggedAsSuch() {
        // 45 bytes of text and 3 zeros make exactly three blocks.
        const QByteArray plain = "<DownloadManifest PublicationChunkSize=\"10\"/>" + QByteArray(3, '\0');
        const AesResult cipher =
            AesCbc::encrypt(plain, QString(64, 'a'), QString(32, 'b'), AesCbc::Padding::None);
        QVERIFY(cipher.ok);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/c/K.gzip", TestHttpResponse::text(cipher.data));
        // QTest fails the test if an announced message does not come, so these lines are checks as
        // well. The pattern ends right after the name of the source, so a line with a key behind
        // it would not match.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("Manifest key in use: (account file|built-in default)$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("wrong manifest key or IV\\?"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Manifest is not readable XML"));
        ManifestRecorder d;
        DownloadManifestLoader loader(server.url("/c/K.zip").toString(), m_storage + "/K.xml", nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        QTRY_VERIFY(d.done());
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::ManifestUnreadable});
        QVERIFY(!QFileInfo::exists(m_storage + "/K.xml"));
    }

    // A manifest of more chunks than any issue has fails as too large.
    void manifestWithTooManyChunks() {
        QByteArray xml = "<DownloadManifest PublicationChunkSize=\"10\"><PageGroup>";
        // The loop includes its upper bound, which makes one chunk more than allowed.
        for (int i = 0; i <= PublicationDownloader::MAX_CHUNKS; ++i) xml += "<Chunk>c</Chunk>";
        xml += "</PageGroup></DownloadManifest>";
        const QString marker = m_storage + "/M.xml";
        writeBytes(marker, xml);
        ManifestRecorder d;
        // The marker already exists, so the loader reads it and needs no server at this address.
        DownloadManifestLoader loader(QStringLiteral("http://127.0.0.1:9/c/M.zip"), marker, nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 60000);
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::TooLarge});
    }

    // A server that drips the manifest one byte at a time, never idle for
    // long, fails at the deadline.
    void manifestDripFailsAtTheDeadline() {
        m_policy.manifestIdleTimeoutMs = 400;
        m_policy.manifestDeadlineMs = 800;
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse drip = TestHttpResponse::text(QByteArray(64, 'x'));
        // A byte every 100 ms stays within the idle time-out of 400. All 64 would take 6.4
        // seconds, longer than the 4 seconds waited below, so only the deadline at 800 ms lets the
        // test pass.
        drip.dripIntervalMs = 100;
        server.route("/c/D.gzip", drip);
        ManifestRecorder d;
        DownloadManifestLoader loader(server.url("/c/D.zip").toString(), m_storage + "/D.xml", nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 4000);
        QCOMPARE(d.kinds, QList<DownloadError>{DownloadError::ManifestUnavailable});
    }

    void manifestMarkerNotXmlIsDeleted_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not well-formed") << QByteArray("<DownloadManifest><HeaderGroup>");
        // Well-formed, but 37 bytes over the limit because of its two tags, so only the size can
        // be the reason to refuse it.
        QTest::newRow("too large") << QByteArray("<DownloadManifest>") +
                                          QByteArray(DownloadManifestLoader::MAX_MANIFEST_BYTES, ' ') +
                                          QByteArray("</DownloadManifest>");
    }
    void manifestMarkerNotXmlIsDeleted() {
        QFETCH(QByteArray, content);
        const QString marker = m_storage + "/B.xml";
        writeBytes(marker, content);
        ManifestRecorder d;
        DownloadManifestLoader loader(QStringLiteral("http://127.0.0.1:9/c/B.zip"), marker, nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        QTRY_VERIFY(d.done());
        QCOMPARE(d.errors.size(), 1);
        // With the bad file gone, the next load asks the server again and does not fail on the
        // same marker.
        QVERIFY(!QFileInfo::exists(marker));
    }

    void manifestRequestTimesOut() {
        m_policy.manifestIdleTimeoutMs = 300;
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse hang = TestHttpResponse::text("x");
        hang.delayMs = 5000;
        server.route("/c/C.gzip", hang);
        ManifestRecorder d;
        DownloadManifestLoader loader(server.url("/c/C.zip").toString(), m_storage + "/C.xml", nullptr, m_policy);
        d.attach(loader);
        loader.getManifest();
        // Shorter than the server's 5 seconds, so an answer that is waited for would fail the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(d.done(), 3000);
        QCOMPARE(d.errors.size(), 1);
    }

    // Unzip worker program -------------------------------------------------

    void unzipWorker() {
        const QString target = m_storage;
        const QString archive = m_dir->path() + "/w.zip";
        ZipWriter w;
        QVERIFY(w.open(archive));
        // The worker unpacks into the storage folder and is not bound to one issue, so the top
        // folder may have any name.
        QVERIFY(w.addBytes("\\pub\\1\\page1.swf", "movie"));
        QVERIFY(w.addBytes("pub/1/page2.SWF", "upper"));
        QVERIFY(w.addBytes("..\\escape.swf", "evil"));
        // Climbs from pub past the storage folder into the temporary root, where the last checks
        // look for it.
        QVERIFY(w.addBytes("pub/../../escape2.txt", "evil"));
        QVERIFY(w.close());
        writeBytes(m_dir->path() + "/broken.zip", "PK\x03\x04 this is not an archive at all......");

        Worker* worker = Worker::createInProcess(Workers::UnzipWorker(), this);
        // Handed over before start(), so the target is known when the first archive arrives.
        worker->setSharedValue("pathToLocalStorage", target);
        QList<QVariantMap> answers;
        worker->received.add([&](const QVariantMap& m) { answers.append(m); });
        worker->start();
        worker->send(Workers::textMessage(archive));
        worker->send(QVariantMap{{"text", 42}});   // not a text: no answer
        // The same archive again: the worker deleted it after the first unpack, so this one is
        // answered with "file not found".
        worker->send(Workers::textMessage(archive));
        worker->send(Workers::textMessage(m_dir->path() + "/broken.zip"));
        // Two answers for the first message, none for the number, and one each for the last two.
        // Their order follows the order of sending.
        QTRY_COMPARE(answers.size(), 4);
        QCOMPARE(answers[0].value("event").toString(), QString("swfUnzipped"));
        QCOMPARE(answers[0].value("filePath").toString(), target + "/pub/1/page1.swf");
        QCOMPARE(answers[1].value("event").toString(), QString("complete"));
        QCOMPARE(answers[1].value("filePath").toString(), archive);
        QCOMPARE(answers[2].value("event").toString(), QString("error"));
        QCOMPARE(answers[2].value("payload").toString(), QString("file not found"));
        QCOMPARE(answers[3].value("event").toString(), QString("error"));
        QCOMPARE(answers[3].value("filePath").toString(), m_dir->path() + "/broken.zip");
        // Written although no answer named it, because its upper-case ending does not count as a
        // page movie.
        QVERIFY(QFileInfo::exists(target + "/pub/1/page2.SWF"));
        QVERIFY(!QFileInfo::exists(archive));
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/escape.swf"));
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/escape2.txt"));
        worker->terminate();
    }
};

// These tests need an event loop but no windows, so they also run where there is no display.
QTEST_GUILESS_MAIN(TestDownloadParts)
#include "tst_downloadparts.moc"
