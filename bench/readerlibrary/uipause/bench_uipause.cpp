// The longest pause of the UI thread while large outside input is handled.
// A 20 ms tick timer runs on the UI thread; the longest time between two of
// its ticks while the input is handled, from the moment it arrives to the
// moment its result is in place, is the pause a person would see (it
// includes up to one tick of 20 ms). The inputs are generated here:
//   - a catalogue answer of 100,000 issues, loaded fresh and loaded again
//     (merged into the map it made),
//   - a group of 20,000 page movies unpacked, each queued for its preview,
//   - an annotation file of 30 MiB opened with the reader.
// Each is printed beside a bare baseline measured on the UI thread in the
// same run (the plain parse of the same text; for the preview queue the same
// adds into a list searched per add), and beside the 100 ms target, as one
// TARGET row each.
#include "GeneratedPublist.h"
#include "RatioReporter.h"
#include "TargetRow.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/annExport/AnnImport.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/GroupUnzipper.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int CATALOGUE_ISSUES = 100'000;
constexpr int PAGE_MOVIES = 20'000;
constexpr qsizetype ANNOTATION_BYTES = 30 * 1024 * 1024;
constexpr double TARGET_MS = 100;
constexpr int TICK_MS = 20;

QTemporaryDir* g_storage = nullptr;
Pubstore* g_store = nullptr;

struct Row {
    std::string input;
    double pauseMs = 0;
    double baselineMs = 0;
    std::string baseline;
};
std::vector<Row> g_rows;

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs `start` on the UI thread and the event loop until `done` is called,
// and returns the longest time between two ticks (or between the start and
// the first tick, or the last tick and the end).
double longestPause(const std::function<void(std::function<void()> done)>& start) {
    QEventLoop loop;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TICK_MS);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, msSince(sinceTick));
        sinceTick.restart();
    });
    bool finished = false;
    tick.start();
    sinceTick.start();
    QTimer::singleShot(0, &loop, [&] {
        start([&] {
            finished = true;
            longest = std::max(longest, msSince(sinceTick));
            loop.quit();
        });
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(120'000);
    loop.exec();
    return finished ? longest : -1;
}

double timeOnUiThread(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return msSince(t);
}

// ---------------------------------------------------------------- catalogue

const QByteArray& publist() {
    static const QByteArray xml = generatePublist(CATALOGUE_ISSUES);
    return xml;
}

double bareXmlParseMs(const QByteArray& xml) {
    return timeOnUiThread([&] {
        scanPublistXml(xml);
    });
}

double loadCatalogue(const QString& user) {
    const QByteArray& xml = publist();  // generated before the measure starts
    return longestPause([user, &xml](std::function<void()> done) {
        g_store->pubstoreUpdated.addOnce([done] { done(); });
        g_store->processAnswerInBackground(xml, user, QStringLiteral("pw"));
    });
}

const QString kReader = QStringLiteral("reader");

// The first load of the reader's catalogue: every issue is new.
void BM_CatalogueFresh(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        g_store->setEntityMap({});
        const double pause = loadCatalogue(kReader);
        if (pause < 0 || g_store->allPubs().size() != CATALOGUE_ISSUES) state.SkipWithError("the catalogue did not load");
        longest = std::max(longest, pause);
        state.SetIterationTime(pause / 1000);
    }
    g_rows.push_back({"catalogue of 100,000 issues, first load", longest, bareXmlParseMs(publist()), "plain XML parse"});
}

// A later load: every issue is merged into the map the first load made.
void BM_CatalogueReload(benchmark::State& state) {
    if (g_store->allPubs().size() != CATALOGUE_ISSUES) loadCatalogue(kReader);
    double longest = 0;
    for (auto _ : state) {
        const double pause = loadCatalogue(kReader);
        if (pause < 0 || g_store->allPubs().size() != CATALOGUE_ISSUES) state.SkipWithError("the catalogue did not load");
        longest = std::max(longest, pause);
        state.SetIterationTime(pause / 1000);
    }
    g_rows.push_back({"catalogue of 100,000 issues, reload", longest, bareXmlParseMs(publist()), "plain XML parse"});
}

// ---------------------------------------------------------------- preview queue

QStringList pageMovies() {
    QStringList paths;
    for (int i = 1; i <= PAGE_MOVIES; ++i)
        paths.append(QStringLiteral("%1/issue/pages/%2/page%2.swf").arg(g_storage->path()).arg(i));
    return paths;
}

// A group of 20,000 page movies, for the unpack to write.
QString pageMovieGroup() {
    static const QString path = [] {
        const QString file = g_storage->path() + QStringLiteral("/movies.zip");
        ZipWriter zip;
        bool written = zip.open(file);
        for (int i = 1; written && i <= PAGE_MOVIES; ++i)
            written = zip.addBytes(QStringLiteral("issue/pages/%1/page%1.swf").arg(i), QByteArrayLiteral("FWS"));
        if (!written || !zip.close()) std::fprintf(stderr, "the group of page movies could not be written\n");
        return file;
    }();
    return path;
}

void BM_PreviewQueue(benchmark::State& state) {
    const QStringList paths = pageMovies();
    const QString group = pageMovieGroup();
    SwfWorkerManager* manager = SwfWorkerManager::instance();
    manager->setUseHelperProcess(false);
    double longest = 0;
    for (auto _ : state) {
        // As a download unpacks the group: every page movie written is
        // queued for its preview, with the queue's timer running.
        QDir(g_storage->path() + QStringLiteral("/issue")).removeRecursively();
        GroupUnzipper unzipper;
        int queued = 0;
        QObject::connect(&unzipper, &GroupUnzipper::swfUnzipped, manager, [manager, &queued](const QString& path) {
            manager->addJob(path);
            ++queued;
        });
        const double pause = longestPause([&](std::function<void()> done) {
            QObject::connect(&unzipper, &GroupUnzipper::finished, manager, [&queued, done](DownloadError e) {
                if (e != DownloadError::None || queued != PAGE_MOVIES)
                    std::fprintf(stderr, "only %d page movies were queued\n", queued);
                // The queue keeps working for a while: its timer and the worker's answers.
                QTimer::singleShot(600, [done] { done(); });
            });
            unzipper.unzip(group);
        });
        manager->stopWorker();
        longest = std::max(longest, pause);
        state.SetIterationTime(pause / 1000);
    }
    // The same adds into a plain list searched once per add.
    const double linear = timeOnUiThread([&] {
        QStringList queue;
        for (const QString& path : paths) {
            if (QFileInfo::exists(IssueFileNames::previewFileName(path))) continue;
            if (queue.indexOf(path) < 0) queue.append(path);
        }
        benchmark::DoNotOptimize(queue.size());
    });
    g_rows.push_back({"20,000 page movies queued", longest, linear, "list searched per add"});
}

// ---------------------------------------------------------------- annotations

const QString kGuid = QStringLiteral("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5");

QVariantMap annotationPage(int page) {
    QVariantList strokes;
    for (int s = 0; s < 200; ++s) {
        QVariantList record{QVariant(QVariantList{10.5, 0xFFFF00, s % 3 ? "PEN" : "HIGHLIGHTER"})};
        for (int k = 0; k < 12; ++k) record.append(QVariant(QVariantList{s * 1.25 + k, page * 10.5 + k * 0.75}));
        strokes.append(QVariant(record));
    }
    const QVariantList labels{QVariantMap{{"text", "note"}, {"x", 0.25}, {"y", 0.5}, {"fontSize", 14},
                                          {"isSymbol", false}, {"color", 0xFF0000}}};
    return {{"drawingData", strokes}, {"textData", labels}};
}

// The JSON text of an annotation document of about 30 MiB.
const QByteArray& annotationJson() {
    static const QByteArray json = [] {
        const qsizetype perPage = AnnotationFile::exportJson(kGuid, QVariantMap{{"News", QVariantMap{{"1", annotationPage(1)}}}}).size();
        const int pages = int(ANNOTATION_BYTES / perPage) + 1;
        QVariantMap sections;
        for (int section = 0; section * 100 < pages; ++section) {
            QVariantMap pageMap;
            for (int p = 1; p <= 100 && section * 100 + p <= pages; ++p) pageMap.insert(QString::number(p), annotationPage(p));
            sections.insert(QStringLiteral("Section %1").arg(section), pageMap);
        }
        return AnnotationFile::exportJson(kGuid, sections);
    }();
    return json;
}

QString annotationFile() {
    static const QString path = [] {
        const QString file = g_storage->path() + QStringLiteral("/big.kann");
        ZipWriter zip;
        if (!zip.open(file) || !zip.addBytes(AnnotationFile::ENTRY_NAME, annotationJson()) || !zip.close())
            std::fprintf(stderr, "the annotation file could not be written\n");
        return file;
    }();
    return path;
}

void BM_AnnotationImport(benchmark::State& state) {
    const QString file = annotationFile();
    double longest = 0;
    for (auto _ : state) {
        AnnImport importer([](const QString&) { return true; });
        importer.so = LocalStore::named(QStringLiteral("rzstore"));
        bool imported = false;
        const double pause = longestPause([&](std::function<void()> done) {
            QObject::connect(&importer, &AnnImport::imported, [&imported, done] {
                imported = true;
                done();
            });
            QObject::connect(&importer, &AnnImport::importFailed, [done] { done(); });
            importer.handleInvocation({file});
        });
        if (pause < 0 || !imported) state.SkipWithError("the annotation file was not imported");
        longest = std::max(longest, pause);
        state.SetIterationTime(pause / 1000);
    }
    const double parse = timeOnUiThread([] {
        const QJsonDocument doc = QJsonDocument::fromJson(annotationJson());
        benchmark::DoNotOptimize(doc.isObject());
    });
    g_rows.push_back({"annotation file of 30 MiB", longest, parse, "plain JSON parse"});
}

BENCHMARK(BM_CatalogueFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CatalogueReload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnnotationImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    HeapTuning::mergeFreedBlocksAtOnce();  // as the reader starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // quiet log lines
    QTemporaryDir storage;
    g_storage = &storage;
    Runtime::setStorageDirectory(storage.path());
    SecretStore::setBackend(SecretStore::Backend::KeyFile);
    C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
    auto store = std::make_unique<Pubstore>();
    g_store = store.get();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlongest UI pause (20 ms tick) while each input is handled\n");
    std::printf("%-44s %12s %12s  %-24s %10s\n", "input", "pause ms", "baseline ms", "baseline", "target ms");
    for (const Row& r : g_rows)
        std::printf("%-44s %12.1f %12.1f  %-24s %10.0f %s\n", r.input.c_str(), r.pauseMs, r.baselineMs,
                    r.baseline.c_str(), TARGET_MS, r.pauseMs <= TARGET_MS ? "met" : "MISSED");
    std::printf("(annotation document: %lld bytes of JSON)\n", static_cast<long long>(annotationJson().size()));
    for (const Row& r : g_rows)
        printAbsoluteTarget("longest UI pause: " + r.input + " (baseline " + r.baseline + ")", r.pauseMs, r.baselineMs,
                            "ms", TARGET_MS);
    g_store = nullptr;
    store.reset();
    benchmark::Shutdown();
    return 0;
}
