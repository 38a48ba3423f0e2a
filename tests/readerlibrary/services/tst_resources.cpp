// Home-page and help bundles refreshed by ETag, the watermark picture, and
// the publisher's localization bundle.
#include <QtTest>
#include "TestHttpServer.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/ResourceDownloader.h"
#include "readerlibrary/utils/UnpackLimits.h"

namespace {
// 40 entries of 64 KiB that deflate about 60:1 each: some 2.5 MiB from a
// small archive, every entry within the per-entry ratio.
QList<QPair<QString, QByteArray>> mostlyZeroEntries() {
    QList<QPair<QString, QByteArray>> entries;
    // A fixed seed gives the same bytes in every run, and it carries on from entry to entry, so
    // the entries differ.
    quint32 seed = 1;
    for (int i = 0; i < 40; ++i) {
        QByteArray b(64 * 1024, '\0');
        // Only the first 1024 of 65536 bytes are noise. Deflate can hardly shrink those and nearly
        // removes the 63 KiB of zeros, which gives a ratio a little below 64:1.
        for (int k = 0; k < 1024; ++k) {
            seed = seed * 1103515245u + 12345u;
            b[k] = char(seed >> 24);
        }
        entries.append({QString("help/p%1.bin").arg(i), b});
    }
    return entries;
}

// Builds an archive in a temporary folder and returns its bytes, so nothing stays on disk. A name
// ending in '/' becomes a folder entry and its bytes are ignored.
QByteArray makeZip(const QList<QPair<QString, QByteArray>>& entries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    ZipWriter w;
    w.open(path);
    for (const auto& [name, bytes] : entries) {
        if (name.endsWith('/'))
            w.addDirectory(name);
        else
            w.addBytes(name, bytes);
    }
    // Must come before the file is read: an archive's central directory is written at its end.
    w.close();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Encodes a real picture of 4 by 4 pixels, as the watermark test needs bytes that an image reader
// accepts.
QByteArray pngBytes() {
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}
}  // namespace

// Serves bundles, watermark pictures and localization archives from a local server and checks what
// ends up in storage. The help tests share one route whose archive, ETag and status come from
// members, so a test changes those and calls downloadHelp() again. The result shows in three
// places: the installed files, the stored ETag and the list of requests. init() empties the
// storage directory and puts the members back before each test and data row.
class TestResources : public QObject {
    Q_OBJECT
    QTemporaryDir m_storage;
    TestHttpServer m_server;
    QByteArray m_zip;
    QByteArray m_etag = "\"v1\"";
    QList<QByteArray> m_moreEtags;  // further "ETag" headers after m_etag
    int m_status = 200;

    // Runs one check of the help bundle; returns whether it installed.
    bool downloadHelp() {
        // The downloader lives only as long as this call, so the wait below has to finish before
        // it goes out of scope.
        ResourceDownloader d;
        std::optional<bool> result;
        int calls = 0;
        d.complete.add([&](const ResourceType& t, bool installed) {
            ++calls;
            result = installed;
            // Inside the lambda a failed check leaves only the lambda, but it still marks the test
            // as failed.
            QVERIFY(t.text == QString("Help"));
        });
        d.download(ResourceType::Help);
        // False covers more than a refusal: a timeout after five seconds gives it too, and so does
        // a second complete signal below.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000)) return false;
        QTest::qWait(20);  // complete comes exactly once
        return calls == 1 && *result;
    }
    QString helpFile(const QString& name) const {
        QFile f(ResourceType::Help.saveDirectoryPath() + "/" + name);
        // A missing file and an empty one both read as an empty string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QByteArray storedEtag() const { return LocalStore::named("rzstore")->value("kEtag_Help").toByteArray(); }

    // The texts as a start of the reader finds them: the compiled ones only.
    static void startWithCompiledStrings(const QString& locale) {
        RM::resetForTests();
        // The environment variable must name the root of the source tree; unset, the path would
        // start at "/src".
        QVERIFY(RM::loadCompiledBundles(qEnvironmentVariable("READER_SOURCE_DIR") +
                                        "/src/app/assets/LocalizedStrings"));
        RM::setLocaleChain({locale});
    }
    // Loads the localization bundle at path; returns whether strings were applied.
    bool loadLocalization(const QString& path) {
        AppPropsLocalization l(m_server.url(path).toString());
        std::optional<bool> applied;
        l.finished.add([&](bool a) { applied = a; });
        l.load();
        // The wait comes first in the condition, so the optional is not read when the time runs
        // out.
        return QTest::qWaitFor([&] { return applied.has_value(); }, 5000) && *applied;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.listen());
        // The handler reads the members at each request, so later changes need no new route. HEAD
        // requests are answered here as well.
        m_server.route("/help.zip", [this](const TestHttpRequestRecord&) {
            TestHttpResponse r;
            r.status = m_status;
            r.body = m_status == 200 ? m_zip : QByteArray("not found");
            if (!m_etag.isEmpty()) r.addHeader("etag", m_etag);
            // These headers are spelled "ETag" and the first one "etag"; header names ignore case,
            // so they count as repeats of the same header.
            for (const QByteArray& more : m_moreEtags) r.addHeader("ETag", more);
            return r;
        });
    }
    void init() {
        Runtime::resetForTests();
        QVERIFY(QDir(m_storage.path()).removeRecursively());
        // The removal above deletes the directory itself and not just its content, so it is
        // created again.
        QDir().mkpath(m_storage.path());
        Runtime::setStorageDirectory(m_storage.path());
        Runtime::setLanguages({"en-US"});
        LocalStore::resetAllForTests();
        AP* ap = AP::i();
        ap->usingAllEntities = true;
        // The server address ends in '/', which is cut off here.
        ap->host = m_server.url("/").toString().chopped(1);
        ap->helpPageZipEnglish = "help.zip";
        // One entry for each rule of unpacking: the top folder is dropped, so "help/css/site.css"
        // lands in "css/site.css"; "__MACOSX" and hidden names are left out; "top.txt" has no top
        // folder and keeps its name.
        m_zip = makeZip({{"help/", {}}, {"help/index.html", "first"}, {"help/css/site.css", "body{}"},
                         {"__MACOSX/help/._index.html", "junk"}, {"help/.hidden", "h"}, {"top.txt", "top"}});
        m_etag = "\"v1\"";
        m_moreEtags.clear();
        m_status = 200;
        m_server.clearRequests();
    }

    void firstRunInstallsWithoutHead() {
        QVERIFY(downloadHelp());
        // With no stored ETag there is nothing to compare, so the bundle is fetched directly with
        // a single GET.
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(m_server.requests().first().method, QByteArray("GET"));
        QCOMPARE(helpFile("index.html"), QString("first"));
        QCOMPARE(helpFile("css/site.css"), QString("body{}"));
        QCOMPARE(helpFile("top.txt"), QString("top"));
        QVERIFY(!QFileInfo::exists(ResourceType::Help.saveDirectoryPath() + "/.hidden"));
        // A folder "help" inside the target would mean that the top folder had not been stripped.
        QVERIFY(!QFileInfo::exists(ResourceType::Help.saveDirectoryPath() + "/help"));
        QCOMPARE(storedEtag(), QByteArray("\"v1\""));
    }

    void unchangedEtagMakesOnlyTheHeadRequest() {
        QVERIFY(downloadHelp());
        // The flush writes the new ETag to disk before the store in memory is dropped; the check
        // below depends on it being read back.
        LocalStore::flushAll();  // as when the application ends
        LocalStore::resetAllForTests();
        m_server.clearRequests();
        // False here means that nothing was installed, which is right for an unchanged bundle; the
        // single HEAD request shows why.
        QVERIFY(!downloadHelp());
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(m_server.requests().first().method, QByteArray("HEAD"));
    }

    void changedEtagInstallsTheNewBundle() {
        QVERIFY(downloadHelp());
        m_zip = makeZip({{"help/index.html", "second"}});
        // The new archive alone would go unnoticed: it is the difference between "v2" and the
        // stored "v1" that leads to a download.
        m_etag = "\"v2\"";
        QVERIFY(downloadHelp());
        QCOMPARE(helpFile("index.html"), QString("second"));
        QVERIFY(helpFile("css/site.css").isEmpty());  // the old bundle is replaced whole
        QCOMPARE(storedEtag(), QByteArray("\"v2\""));
    }

    void theLastOfRepeatedEtagsIsKept_data() {
        QTest::addColumn<QList<QByteArray>>("more");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("one") << QList<QByteArray>{} << QByteArray("\"v1\"");
        QTest::newRow("two") << QList<QByteArray>{"\"v2\""} << QByteArray("\"v2\"");
        QTest::newRow("three, weak") << QList<QByteArray>{"W/\"v2\"", "W/\"v3\""} << QByteArray("W/\"v3\"");
        // The comma belongs to the quoted value. Splitting the header text at commas would leave
        // only a fragment of it.
        QTest::newRow("comma inside the last") << QList<QByteArray>{"\"v2, v3\""} << QByteArray("\"v2, v3\"");
    }
    void theLastOfRepeatedEtagsIsKept() {
        QFETCH(QList<QByteArray>, more);
        QFETCH(QByteArray, kept);
        m_moreEtags = more;
        QVERIFY(downloadHelp());
        QCOMPARE(storedEtag(), kept);
        // The same answer again is unchanged: only the check is made.
        m_server.clearRequests();
        // The value stored and the value compared must be picked by the same rule. If the check
        // used the first header and the store the last, this would download every time.
        QVERIFY(!downloadHelp());
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(m_server.requests().first().method, QByteArray("HEAD"));
    }

    void withoutEtagTheFileNameIsKept() {
        m_etag.clear();
        QVERIFY(downloadHelp());
        // The file name stands in for the missing ETag, so a second check still finds a match and
        // ends after one request.
        QCOMPARE(storedEtag(), QByteArray("help.zip"));
        m_server.clearRequests();
        QVERIFY(!downloadHelp());
        QCOMPARE(m_server.requestCount(), 1);
    }

    void anAddressWithAQueryAfterZipIsKeptAsOneFile() {
        // The address no longer ends in ".zip", so the download is stored as it is and not
        // unpacked. The query is left out of the file name, and the server's ETag is kept as
        // usual.
        AP::i()->helpPageZipEnglish = "help.zip?v=3";
        QVERIFY(downloadHelp());
        QFile f(ResourceType::Help.saveDirectoryPath() + "/help.zip");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_zip);
        QVERIFY(!QFileInfo::exists(ResourceType::Help.saveDirectoryPath() + "/index.html"));
        QCOMPARE(storedEtag(), QByteArray("\"v1\""));
    }

    void failuresKeepTheInstalledBundle_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("maxUnpacked");  // 0: the default bound
        QTest::addColumn<qint64>("margin");       // 0: the default margin over the archive's ratio
        QTest::newRow("404") << 404 << QByteArray() << qint64(0) << qint64(0);
        QTest::newRow("damaged archive") << 200 << QByteArray("PK\x03\x04 this is no archive") << qint64(0)
                                         << qint64(0);
        // An empty archive with status 200 is a signal to the test below, which then cuts a valid
        // archive short itself.
        QTest::newRow("truncated archive") << 200 << QByteArray() << qint64(0) << qint64(0);
        // "css" is first a file, so "css/site.css" cannot be written below it.
        QTest::newRow("failed unpack") << 200
                                       << makeZip({{"help/index.html", "second"}, {"help/css", "file"},
                                                   {"help/css/site.css", "x"}})
                                       << qint64(0) << qint64(0);
        // 4096 unpacked bytes against a bound of 4000, so the size alone causes the refusal.
        QTest::newRow("unpacks too large") << 200 << makeZip({{"help/index.html", QByteArray(4096, 'x')}})
                                           << qint64(4000) << qint64(0);
        // The bounds of an issue's groups hold for bundles too.
        QTest::newRow("an entry beyond its ratio")
            << 200 << makeZip({{"help/index.html", QByteArray(10 * 1024 * 1024, '\0')}}) << qint64(0) << qint64(0);
        // Each entry keeps within its own ratio, and the 2.5 MiB together are well below the 10
        // MiB of the row above. Only the sum is too much once the margin is lowered to 64 KiB.
        QTest::newRow("beyond the archive's total") << 200 << makeZip(mostlyZeroEntries()) << qint64(0)
                                                    << qint64(64 * 1024);
    }
    void failuresKeepTheInstalledBundle() {
        QFETCH(int, status);
        QFETCH(QByteArray, archive);
        QFETCH(qint64, maxUnpacked);
        QFETCH(qint64, margin);
        // Set before the first download, so the good bundle has to install under the same margin.
        // The guard below restores the defaults even when a check leaves the test early.
        UnpackLimits::set(0, margin, 0);
        const auto restore = qScopeGuard([] { UnpackLimits::set(0, 0, 0); });
        QVERIFY(downloadHelp());
        // Without a new ETag the second check would end as unchanged and the bad archive would not
        // be fetched at all.
        m_etag = "\"v2\"";
        m_status = status;
        // Forty bytes end inside the first entry's local header, which takes 30 bytes plus 15 for
        // the name "help/index.html". The central directory is gone as well.
        m_zip = archive.isEmpty() && status == 200 ? makeZip({{"help/index.html", "second"}}).left(40) : archive;
        ResourceDownloader::setMaxUnpackedBytesForTests(maxUnpacked);
        const bool installed = downloadHelp();
        // Reset before the checks, because a failed one returns at once and the static bound would
        // carry over to later tests.
        ResourceDownloader::setMaxUnpackedBytesForTests(0);
        QVERIFY(!installed);
        QCOMPARE(helpFile("index.html"), QString("first"));
        // Looks for remains of the failed attempt beside the installed folder, hidden ones
        // included.
        QVERIFY(QDir(m_storage.path()).entryList({"help.*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        // The old ETag must stay. Had "v2" been stored, the next check would take the old bundle
        // for the new one and not try again.
        QCOMPARE(storedEtag(), QByteArray("\"v1\""));
    }

    void theCatalogueAddressIsLoggedWithoutThePassword() {
        // The message handler is a plain function and cannot capture, so the list is static; it is
        // cleared because it outlives the test.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& msg) { lines << msg; });
        ResourceDownloader d;  // the catalogue address is not served: 404
        bool done = false;
        d.complete.add([&](const ResourceType&, bool installed) { done = !installed; });
        d.download(ResourceType::Publist, "reader@example.org", "pa55-w0rd");
        // The result is only noted here, so that the old handler is back in place before a check
        // can leave the test.
        const bool finished = QTest::qWaitFor([&] { return done; }, 5000);
        qInstallMessageHandler(previous);
        QVERIFY(finished);
        // Proves that the failure was logged at all; otherwise the search for the password could
        // pass on an empty list.
        QVERIFY(!lines.filter("Publist not installed").isEmpty());
        // The first part of the password is enough, so a shortened or partly encoded one is found
        // too.
        for (const QString& line : lines) QVERIFY2(!line.contains("pa55"), qPrintable(line));
    }

    // An empty expected name means that the entry is skipped. The rows show the order of the
    // rules: backslashes count as separators, the first folder is dropped, and what remains must
    // neither be hidden nor lead out of the target.
    void entryNames_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("installed");
        QTest::newRow("under top folder") << "help/index.html" << "index.html";
        QTest::newRow("top level") << "index.html" << "index.html";
        QTest::newRow("top folder itself") << "help/" << "";
        // The slash at the end stays, so a folder entry can still be told from a file.
        QTest::newRow("folder") << "help/css/" << "css/";
        QTest::newRow("macosx") << "__MACOSX/help/x" << "";
        QTest::newRow("ds store") << "help/DS_STORE" << "";
        QTest::newRow("hidden") << "help/.git/config" << "";
        QTest::newRow("backslashes") << "help\\img\\a.png" << "img/a.png";
        QTest::newRow("up and out") << "help/../../etc/x" << "";
        // Without its first folder this name would become "/etc/passwd", an absolute path outside
        // the target.
        QTest::newRow("absolute after top") << "help//etc/passwd" << "";
    }
    void entryNames() {
        QFETCH(QString, entry);
        QFETCH(QString, installed);
        QCOMPARE(ResourceDownloader::installPathFor(entry), installed);
    }

    void installedLocalizationStaysInForceAfterARestart() {
        startWithCompiledStrings("de_DE");
        // Remembered so that later steps can tell the reader's own text from the publisher's.
        const QString builtIn = RM::s("button.cancel");
        QVERIFY(!builtIn.isEmpty());
        // Nothing installed; a half-unpacked download left behind is no bundle.
        const QString leftover = Runtime::storagePath("customLocalization/.incoming-1/S.bundle/de.lproj");
        QVERIFY(QDir().mkpath(leftover));
        QFile half(leftover + "/L.strings");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("\"button.cancel\" = \"Halb\";\n");
        half.close();
        // The folder ".incoming-1" holds a readable strings file, yet it must not count as an
        // installed version; the text "Halb" would give it away.
        QVERIFY(!AppPropsLocalization::applyInstalled());
        QCOMPARE(RM::s("button.cancel"), builtIn);

        // The archive's file name becomes the version folder, so "custom_v3.zip" ends up in
        // "customLocalization/custom_v3". Its "de.lproj" folder serves the locale "de_DE".
        m_server.route(
            "/strings/custom_v3.zip",
            TestHttpResponse::text(
                makeZip({{"S.bundle/de.lproj/L.strings", "\"button.cancel\" = \"Lieber nicht\";\n"}}), 200,
                "application/zip"));
        m_server.route("/strings/custom_v4.zip", TestHttpResponse::text("gone", 404));
        QVERIFY(loadLocalization("/strings/custom_v3.zip"));
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));

        // After a restart the new version cannot be loaded: the installed one is in force.
        startWithCompiledStrings("de_DE");
        // Shows that the simulated restart really dropped the publisher's text, so the text found
        // after the failed load must come from the installed bundle.
        QCOMPARE(RM::s("button.cancel"), builtIn);
        // False refers to the download of the new version. The installed strings are applied all
        // the same, as the next line shows.
        QVERIFY(!loadLocalization("/strings/custom_v4.zip"));
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        QCOMPARE(AppPropsLocalization::installedVersionDirectory(),
                 Runtime::storagePath("customLocalization/custom_v3"));

        // And at the next start before any load.
        startWithCompiledStrings("de_DE");
        QVERIFY(AppPropsLocalization::applyInstalled());
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        // Another language of the reader has no strings in the bundle: its own stay.
        startWithCompiledStrings("en_US");
        // The bundle has no "en.lproj", so nothing is applied and the compiled text stays.
        QVERIFY(!AppPropsLocalization::applyInstalled());
        QCOMPARE(RM::s("button.cancel"), QString("Cancel"));
    }

    void watermarkIsKeptOnlyWhenItIsAPicture() {
        m_server.route("/wm/mark.png", TestHttpResponse::text(pngBytes(), 200, "image/png"));
        // Sent with status 200, so only a look at the type or the content can tell that this is no
        // picture.
        m_server.route("/wm/broken.png", TestHttpResponse::text("<html>error</html>", 200, "text/html"));
        CustomWatermarkDownloader d;
        QStringList ready;
        d.watermarkReady.add([&](const QString& url) { ready << url; });
        d.download(m_server.url("/wm/broken.png").toString());
        // A refused picture gives no signal to wait for, so the test allows a fixed time for a
        // wrong one.
        QTest::qWait(300);
        QVERIFY(ready.isEmpty());
        d.download(m_server.url("/wm/mark.png").toString());
        QTRY_COMPARE(ready.size(), 1);
        QVERIFY(ready.first().startsWith("file:///"));
        QVERIFY(!ready.first().startsWith("file:////"));
        m_server.clearRequests();
        d.download(m_server.url("/wm/mark.png").toString());  // already stored: at once, no request
        // Compared without waiting, so the signal for a stored picture has to come during
        // download() itself.
        QCOMPARE(ready.size(), 2);
        QCOMPARE(m_server.requestCount(), 0);
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
