// Loading a publist (the answer's text handled as a load does: parse, merge
// into the user's entity map, store, rebuild the lists and the showcase)
// against a plain QXmlStreamReader pass over the same text that reads every
// element and attribute, at 10,000 and at 100,000 issues.
//   - a first load: the user has no map yet;
//   - a reload: the user's map is there, and one issue in a hundred has a new
//     description (the answers alternate, so every reload changes some).
// Prints the ratios to the plain parse as TARGET rows (reloads at 100,000
// issues within 3x), and the peak memory of the reloads as an info line.
#include "GeneratedPublist.h"
#include "RatioReporter.h"
#include "TargetRow.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {
constexpr double RELOAD_TARGET = 3.0;
Pubstore* g_store = nullptr;

const QByteArray& publist(int issues) {
    static std::map<int, QByteArray> made;
    auto it = made.find(issues);
    if (it == made.end()) it = made.emplace(issues, generatePublist(issues)).first;
    return it->second;
}

// The same publist with the description of every hundredth issue changed
// (made in one pass over the text).
const QByteArray& changedPublist(int issues) {
    static std::map<int, QByteArray> made;
    auto it = made.find(issues);
    if (it == made.end()) {
        const QByteArray& xml = publist(issues);
        QByteArray out;
        out.reserve(xml.size() + issues / 100 * 12);
        qsizetype from = 0;
        for (int i = 100; i <= issues; i += 100) {
            const QByteArray text = "description=\"Daily edition number " + QByteArray::number(i) + "\"";
            const qsizetype at = xml.indexOf(text, from);
            if (at < 0) continue;
            const qsizetype end = at + text.size() - 1;  // the closing quote
            out.append(xml.constData() + from, end - from);
            out.append(" (revised)");
            from = end;
        }
        out.append(xml.constData() + from, xml.size() - from);
        it = made.emplace(issues, std::move(out)).first;
    }
    return it->second;
}

// The peak resident memory since the last reset, in MiB (0 when unknown).
double peakMemoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

double g_reloadPeakMiB = 0;

void BM_PlainStreamParse(benchmark::State& state) {
    const QByteArray& xml = publist(int(state.range(0)));
    for (auto _ : state) {
        scanPublistXml(xml);
    }
}

// Lets the event loop run what the last load left for it (entities let go a
// slice at a time), outside the measured time.
void settle() {
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
}

// The entity store is written on a worker thread: a load ends when it has landed.
void waitForStoreWrite() {
    LocalStore* entities = LocalStore::named(Pubstore::ENTITIES_STORE);
    while (entities->isWritingInBackground()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

void BM_LoadPublistFresh(benchmark::State& state) {
    const int issues = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        g_store->setEntityMap({});
        settle();
        state.ResumeTiming();
        g_store->processAnswer(publist(issues), QStringLiteral("bench-fresh"), QStringLiteral("pw"));
        benchmark::DoNotOptimize(g_store->allPubs().size());
        waitForStoreWrite();
    }
}

void BM_LoadPublistReload(benchmark::State& state) {
    const int issues = int(state.range(0));
    const QString user = QStringLiteral("bench-reload");
    changedPublist(issues);  // made before the measure
    g_store->processAnswer(publist(issues), user, QStringLiteral("pw"));
    settle();
    resetPeakMemory();
    bool changed = false;
    for (auto _ : state) {
        changed = !changed;
        g_store->processAnswer(changed ? changedPublist(issues) : publist(issues), user, QStringLiteral("pw"));
        benchmark::DoNotOptimize(g_store->allPubs().size());
        waitForStoreWrite();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    if (issues == 100'000) g_reloadPeakMiB = peakMemoryMiB();
}

BENCHMARK(BM_PlainStreamParse)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPublistReload)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LoadPublistFresh)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // quiet log lines
    QTemporaryDir storage;
    Runtime::setStorageDirectory(storage.path());
    SecretStore::setBackend(SecretStore::Backend::KeyFile);
    C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
    auto store = std::make_unique<Pubstore>();
    g_store = store.get();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int issues : {10'000, 100'000}) {
        const std::string n = std::to_string(issues);
        const double plain = reporter.times["BM_PlainStreamParse/" + n];
        const std::string reload = "BM_LoadPublistReload/" + n + "/iterations:6";
        const std::string fresh = "BM_LoadPublistFresh/" + n + "/iterations:4";
        std::printf("publist of %d issues, %lld bytes\n", issues, static_cast<long long>(publist(issues).size()));
        if (plain <= 0) continue;
        if (reporter.times.count(reload)) {
            const std::string name = "catalogue reload, " + n + " issues / plain parse";
            if (issues == 100'000)
                printRatioTarget(name, reporter.times[reload], plain, "ms", RELOAD_TARGET);
            else
                std::printf("ratio %s = %.2f\n", name.c_str(), reporter.times[reload] / plain);
        }
        if (reporter.times.count(fresh))
            std::printf("ratio first load, %s issues / plain parse = %.2f\n", n.c_str(), reporter.times[fresh] / plain);
    }
    if (g_reloadPeakMiB > 0) std::printf("peak memory during the reloads of 100,000 issues: %.0f MiB\n", g_reloadPeakMiB);
    g_store = nullptr;
    store.reset();
    benchmark::Shutdown();
    return 0;
}
