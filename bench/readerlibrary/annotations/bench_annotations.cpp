// Import and export of a large annotation file: a document of 10,000
// strokes (40 pages of 250 strokes of 12 points, and a label per page) is
// imported into the store (parse, records, one flush) and exported again.
// The baseline is parsing the same JSON with QJsonDocument alone; the import
// should take at most 2x that.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>
#include "RatioReporter.h"
#include "TargetRow.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/annExport/AnnotationStore.h"

namespace {
QByteArray g_document;
// Only a document of an issue guid is imported.
const QString kGuid = QStringLiteral("0a1b2c3d-4e5f-4789-abcd-ef0123456789");

QByteArray makeDocument() {
    QVariantMap pages;
    for (int p = 1; p <= 40; ++p) {
        QVariantList strokes;
        for (int s = 0; s < 250; ++s) {
            QVariantList record{QVariant(QVariantList{10.5, 0xFFFF00, s % 3 ? "PEN" : "HIGHLIGHTER"})};
            for (int k = 0; k < 12; ++k)
                record.append(QVariant(QVariantList{s * 1.25 + k, p * 10.5 + k * 0.75}));
            strokes.append(QVariant(record));
        }
        const QVariantList labels{QVariantMap{{"text", "note"},
                                              {"x", 0.25},
                                              {"y", 0.5},
                                              {"fontSize", 14},
                                              {"isSymbol", false},
                                              {"color", 0xFF0000}}};
        pages.insert(QString::number(p), QVariantMap{{"drawingData", strokes}, {"textData", labels}});
    }
    return AnnotationFile::exportJson(kGuid, QVariantMap{{"News", pages}});
}

void parseOnly(benchmark::State& state) {
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(g_document);
        benchmark::DoNotOptimize(doc);
    }
}

void importDocument(benchmark::State& state) {
    LocalStore* so = LocalStore::named("rzstore");
    for (auto _ : state) {
        const auto r = AnnotationFile::importJson(so, g_document);
        if (r.strokes != 10000) state.SkipWithError("not every stroke was imported");
    }
}

void exportDocument(benchmark::State& state) {
    LocalStore* so = LocalStore::named("rzstore");
    AnnotationFile::importJson(so, g_document);
    const QVariant issue = AnnotationStore(so).issue(kGuid);
    for (auto _ : state) {
        QByteArray json = AnnotationFile::exportJson(kGuid, issue);
        benchmark::DoNotOptimize(json);
    }
}

BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(importDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(exportDocument)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // quiet log lines
    QTemporaryDir storage;
    Runtime::setStorageDirectory(storage.path());
    g_document = makeDocument();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double parse = reporter.times["parseOnly"];
    printRatioTarget("annotation import of 10,000 strokes / JSON parse", reporter.times["importDocument"], parse,
                     "ms", 2.0);
    std::printf("export of 10,000 strokes %.2f ms\n", reporter.times["exportDocument"]);
    benchmark::Shutdown();
    return 0;
}
