// Downloads the ~100 MB benchmark edition from the demo publisher over
// loopback through the reader's pipeline (manifest fetch and decryption,
// chunks joined into group files, groups unpacked into the issue folder),
// and, in the same run, the same work with curl (the chunks of each group
// fetched in order into one file) and Info-ZIP unzip. Prints both times and
// their ratio.
#include "DemoPublisher.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"
#include "platform/core/AesCbc.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// main looks this id up in the publisher's catalogue and gives up with exit code 1 when no issue
// has it.
constexpr int kLargeIssueId = 1090;
DemoPublisher* g_publisher = nullptr;
QJsonObject g_issue;
// Milliseconds, one entry per finished iteration; main takes the medians once the benchmarks have
// run.
std::vector<double> g_readerMs;
std::vector<double> g_baselineMs;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a new model for each download, so no status carries over from the last iteration. Both %1
// take the guid: for "abc" the address ends in content/abc/abc.zip.
std::shared_ptr<PublicationModel> largeIssue() {
    const QString guid = g_issue.value("guid").toString();
    auto pub = std::make_shared<PublicationModel>();
    pub->setId(g_issue.value("id").toInt());
    pub->setName(g_issue.value("name").toString());
    pub->setGuid(guid);
    pub->setUrl(g_publisher->url(QStringLiteral("content/%1/%1.zip").arg(guid)).toString());
    return pub;
}

// The reader: one whole download into an empty storage directory.
double readerDownload() {
    // Deleted with its files on return, so one iteration finds nothing that an earlier one stored.
    QTemporaryDir storage;
    Runtime::setStorageDirectory(storage.path());
    // The portrait screen the previews are fitted to, as the application
    // records it at start; without it no preview is drawn.
    LocalStore::named(QStringLiteral("rzstore"))->setValue(QStringLiteral("portraitStageWidth"), 768);
    LocalStore::named(QStringLiteral("rzstore"))->setValue(QStringLiteral("portraitStageHeight"), 1024);
    auto pub = largeIssue();
    QEventLoop loop;
    // Attached before the download starts. A failed download must quit the loop too, or exec()
    // below would not return.
    listen(pub.get(), PropertyChangeEvent::Type, [&](Event&) {
        if (pub->status() == DownloadStatus::COMPLETED || pub->status() == DownloadStatus::DOWNLOAD_ERROR) loop.quit();
    });
    QElapsedTimer t;
    t.start();
    DownloadManager::i()->downloadPub(pub);
    loop.exec();
    // Read before stopWorker(), so stopping the preview worker is not part of the time.
    const double ms = t.nsecsElapsed() / 1e6;
    if (pub->status() != DownloadStatus::COMPLETED) std::fprintf(stderr, "reader download failed\n");
    SwfWorkerManager::instance()->stopWorker();
    return ms;
}

// Waits without a time limit. Exit code 1 passes because unzip uses it for mere warnings; an HTTP
// error under curl -f gives 22 and fails.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() <= 1;
}

// The baseline: curl fetches each group's chunks in order into one file
// (one connection per group), unzip unpacks the zip groups.
double curlAndUnzip() {
    QTemporaryDir work;
    const QString guid = g_issue.value("guid").toString();
    const QString base = g_publisher->url(QStringLiteral("content/%1/").arg(guid)).toString();
    QElapsedTimer t;
    t.start();
    // The manifest's fetch, decryption and parse are inside the timed part, since the reader's
    // time includes them as well.
    if (!run("curl", {"-s", "-f", "-o", work.filePath("manifest.gzip"), base + guid + ".gzip"})) return -1;
    const QJsonObject settings = DemoPublisher::settings();
    const AesResult plain = AesCbc::decrypt(fileBytes(work.filePath("manifest.gzip")), settings.value("aesKeyHex").toString(),
                                            settings.value("aesIvHex").toString(), AesCbc::Padding::None);
    QDomDocument doc;
    doc.setContent(DownloadManifestLoader::manifestText(plain.data));
    int n = 0;
    const QString out = work.filePath("out");
    QDir().mkpath(out + "/" + guid);
    // Each child of the root is one group; its tag name decides below whether the joined file is
    // moved or unzipped.
    for (QDomElement g = doc.documentElement().firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        const QString config = work.filePath(QString("group%1.curl").arg(n));
        // Only this line advances n, so both names share a number: group0.curl with group0.bin,
        // then group1.curl with group1.bin.
        const QString joined = work.filePath(QString("group%1.bin").arg(n++));
        QFile cfg(config);
        cfg.open(QIODevice::WriteOnly);
        // curl works through the addresses of a config file in turn, so writing them in manifest
        // order puts the chunks in the right order in the joined file.
        for (QDomElement c = g.firstChildElement("Chunk"); !c.isNull(); c = c.nextSiblingElement("Chunk"))
            cfg.write("url = \"" + (base + c.text()).toUtf8() + "\"\n");
        // Closing flushes the buffered lines; curl opens the file by name right after.
        cfg.close();
        // A shell is needed for the redirection: run() discards the standard output of the program
        // it starts, but here > sends curl's own output to the joined file.
        if (!run("sh", {"-c", QString("curl -s -f -K '%1' > '%2'").arg(config, joined)})) return -1;
        if (g.tagName() == "MediaFileGroups") {
            // The joined chunks already are the finished media file. FileName may contain folders,
            // so the parent is created first; the rename fails without it.
            const QString target = out + "/" + guid + "/" + g.firstChildElement("FileName").text();
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::rename(joined, target);
        } else {
            // With -o unzip replaces existing files instead of asking. The joined zip is deleted
            // once it is unpacked.
            if (!run("unzip", {"-o", "-qq", joined, "-d", out})) return -1;
            QFile::remove(joined);
        }
    }
    return t.nsecsElapsed() / 1e6;
}

void BM_ReaderDownload(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = readerDownload();
        g_readerMs.push_back(ms);
        // The library expects seconds here: 2500 ms is reported as 2.5. Creating and deleting the
        // temporary storage stays outside this figure.
        state.SetIterationTime(ms / 1000);
    }
}

void BM_CurlAndUnzip(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = curlAndUnzip();
        // A negative time marks a failed step. It is kept out of g_baselineMs so that it cannot
        // distort the median.
        if (ms < 0) {
            state.SkipWithError("curl or unzip failed");
            return;
        }
        g_baselineMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

// Sorts its own copy, so the caller's list keeps its order. Three values give the middle one, an
// even count the upper of the two middle ones ({1, 2, 3, 4} gives 3), and an empty list 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

// UseManualTime makes the library take the times passed to SetIterationTime. The fixed count keeps
// it from choosing its own number of these long runs.
BENCHMARK(BM_CurlAndUnzip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.info=false");   // the per-chunk log lines are not measured
    // Qt picks its platform when the application object is constructed, so this must come first. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    DemoPublisher publisher;
    publisher.setLargeEdition(true);
    std::fprintf(stderr, "Packing and starting the demo publisher with the large edition ...\n");
    if (!publisher.start(DemoPublisher::largeDataDir(), 600000)) {
        std::fprintf(stderr, "demo publisher: %s\n", qPrintable(publisher.errorString()));
        return 1;
    }
    g_publisher = &publisher;
    QFile catalogue(publisher.dataDir() + "/catalogue.json");
    catalogue.open(QIODevice::ReadOnly);
    // If several entries had this id, the last one would be used.
    for (const QJsonValue v : QJsonDocument::fromJson(catalogue.readAll()).object().value("issues").toArray())
        if (v.toObject().value("id").toInt() == kLargeIssueId) g_issue = v.toObject();
    if (g_issue.isEmpty()) {
        std::fprintf(stderr, "no large edition in the catalogue\n");
        return 1;
    }
    AP::i()->incrementDownloadUrl = publisher.url("increment_download_count.php").toString();
    // Page previews are drawn as in the reader, by the helper process beside the download.
    Workers::setHelperProgram(QStringLiteral(READER_BUILD_DIR "/src/app/kelbrin-preview-worker"));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a benchmark was filtered out on the command line its list is empty and its median 0; the
    // ratio is then printed as 0.00 rather than divided by zero.
    const double reader = median(g_readerMs), baseline = median(g_baselineMs);
    std::printf("\nreader download, decrypt, join, unpack: %.0f ms\n", reader);
    std::printf("curl + unzip:                            %.0f ms\n", baseline);
    std::printf("ratio reader / (curl + unzip):            %.2f (target <= 1.25)\n", baseline > 0 ? reader / baseline : 0.0);
    return 0;
}
