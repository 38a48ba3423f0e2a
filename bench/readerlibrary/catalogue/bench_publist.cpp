// Loading a publist of 10,000 issues (the answer's text handled as a load
// does: parse, merge into the user's entity map, store, rebuild the lists and
// the showcase) against a plain QXmlStreamReader pass over the same text
// that reads every element and attribute. Prints the ratios at the end.
#include "GeneratedPublist.h"
#include "RatioReporter.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {
constexpr int ISSUES = 10'000;
Pubstore* g_store = nullptr;

const QByteArray& publist() {
    static const QByteArray xml = generatePublist(ISSUES);
    return xml;
}

void BM_PlainStreamParse(benchmark::State& state) {
    for (auto _ : state) {
        QXmlStreamReader reader(publist());
        qsizetype elements = 0, attributeChars = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
                for (const QXmlStreamAttribute& a : reader.attributes()) attributeChars += a.value().size();
            }
        }
        benchmark::DoNotOptimize(elements);
        benchmark::DoNotOptimize(attributeChars);
    }
}

// A first load: the user has no map yet.
void BM_LoadPublistFresh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_store->setEntityMap({});
        state.ResumeTiming();
        g_store->processAnswer(publist(), QStringLiteral("bench-fresh"), QStringLiteral("pw"));
        benchmark::DoNotOptimize(g_store->allPubs().size());
    }
}

// A later load: every entity is merged into the map it already has.
void BM_LoadPublistMerge(benchmark::State& state) {
    g_store->processAnswer(publist(), QStringLiteral("bench-merge"), QStringLiteral("pw"));
    for (auto _ : state) {
        g_store->processAnswer(publist(), QStringLiteral("bench-merge"), QStringLiteral("pw"));
        benchmark::DoNotOptimize(g_store->allPubs().size());
    }
}

BENCHMARK(BM_PlainStreamParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPublistFresh)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadPublistMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    const double plain = reporter.times["BM_PlainStreamParse"];
    std::printf("\npublist of %d issues, %lld bytes\n", ISSUES, static_cast<long long>(publist().size()));
    if (plain > 0) {
        for (const char* name : {"BM_LoadPublistFresh/iterations:5", "BM_LoadPublistMerge/iterations:5"}) {
            if (reporter.times.count(name))
                std::printf("ratio %s / BM_PlainStreamParse = %.2f\n", name, reporter.times[name] / plain);
        }
    }
    g_store = nullptr;
    store.reset();
    benchmark::Shutdown();
    return 0;
}
