// Fetches a 100 MB on-demand video from the demo publisher over loopback
// through the reader's on-demand downloader (a HEAD, then ranges appended to
// the local file) and, in the same run, the same ranges with curl appended to
// one file, several times. Prints both medians and their ratio as a speed
// target.
#include "DemoPublisher.h"
#include "TargetRow.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloader.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloaderListener.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Decimal megabytes: exactly 100,000,000 bytes. main writes a file of this length and curlFetch
// computes its ranges from it, so both must use this constant.
constexpr qint64 kSize = 100 * 1000 * 1000;
DemoPublisher* g_publisher = nullptr;
QString g_served;  // the video's file in the publisher's data folder
QString g_path;    // its address path

// Turns the downloader's callbacks into a blocking wait. ok becomes true only in onCompleted, so
// an error or a timeout leaves it false.
class Waiter : public OnDemandVideoDownloaderListener {
public:
    QEventLoop loop;
    bool ok = false;
    void onCompleted() override {
        ok = true;
        loop.quit();
    }
    void onError() override { loop.quit(); }
    void onStarted() override {}
    void onProgress(double) override {}
    void onChunkProgress(double) override {}
};

// Hashes straight from the file, without holding all of it in memory; a file that cannot be opened
// gives an empty result.
QByteArray sha(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

// The reader: milliseconds, or -1 when the download failed.
double readerFetch(const QString& target) {
    // The downloader appends to its local file, so the previous iteration's copy has to go first.
    QFile::remove(target);
    Waiter waiter;
    // Declared after the waiter and so destroyed before it: the listener outlives the downloader
    // that points to it.
    OnDemandVideoDownloader downloader;
    downloader.setListener(&waiter);
    QElapsedTimer t;
    t.start();
    downloader.downloadAndSave(g_publisher->url(g_path), target);
    // Gives up after 300,000 ms (five minutes) with ok still false. The loop is the timer's
    // context object, so a timer still pending is dropped when the loop is destroyed.
    QTimer::singleShot(300000, &waiter.loop, &QEventLoop::quit);
    waiter.loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    return waiter.ok ? ms : -1;
}

// curl: a HEAD, then the downloader's ranges, each appended to the file.
double curlFetch(const QString& target) {
    QFile::remove(target);
    const QString url = g_publisher->url(g_path).toString();
    QElapsedTimer t;
    t.start();
    if (QProcess::execute("curl", {"-s", "-f", "-I", "-o", "/dev/null", url}) != 0) return -1;
    // Range ends are inclusive, hence the + 1. Were CHUNK_SIZE 9, the ranges would be 0-9, 10-19
    // and so on, with the last one cut at kSize - 1.
    for (qint64 start = 0; start < kSize; start += OnDemandVideoDownloader::CHUNK_SIZE + 1) {
        const qint64 end = std::min(start + OnDemandVideoDownloader::CHUNK_SIZE, kSize - 1);
        // The address and the path are filled in together, so a percent sign in the address is not
        // taken for a placeholder. >> appends, which is why the old file is removed above.
        const QString cmd = QString("curl -s -f -r %1-%2 '%3' >> '%4'").arg(start).arg(end).arg(url, target);
        if (QProcess::execute("sh", {"-c", cmd}) != 0) return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Both downloads run in turn within each iteration, so a change in machine load tends to touch
// both. The library's own time also covers the hashing; the counters hold the figures to compare.
void BM_OnDemandAgainstCurl(benchmark::State& state) {
    QTemporaryDir work;
    const QByteArray expected = sha(g_served);
    std::vector<double> reader, curl;
    for (auto _ : state) {
        reader.push_back(readerFetch(work.filePath("reader.mov")));
        curl.push_back(curlFetch(work.filePath("curl.mov")));
        if (reader.back() < 0 || curl.back() < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        // Checks the content, so a quick but incomplete download cannot count. Both times are
        // already taken by now.
        if (sha(work.filePath("reader.mov")) != expected || sha(work.filePath("curl.mov")) != expected) {
            state.SkipWithError("a downloaded file differs from the served one");
            return;
        }
    }
    const double readerMs = median(reader), curlMs = median(curl);
    state.counters["reader_ms"] = readerMs;
    state.counters["curl_ms"] = curlMs;
    state.counters["ratio"] = readerMs / curlMs;
    std::printf("\nreader on-demand download of 100 MB: %.0f ms\n", readerMs);
    std::printf("curl with the same ranges:           %.0f ms\n", curlMs);
    printRatioTarget("on-demand video / curl with the same ranges", readerMs, curlMs, "ms", 1.0);
}
BENCHMARK(BM_OnDemandAgainstCurl)->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    // Falls back to offscreen when the variable is unset or empty, and otherwise writes the same
    // value back.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    DemoPublisher publisher;
    if (!publisher.start()) {
        std::fprintf(stderr, "demo publisher: %s\n", qPrintable(publisher.errorString()));
        return 1;
    }
    g_publisher = &publisher;
    // A file of random bytes where the publisher serves issue content.
    const QString dir = publisher.dataDir() + "/content/bench-ondemand";
    QDir().mkpath(dir);
    // The disk path and the address path must name the same file: one is hashed, the other
    // downloaded.
    g_served = dir + "/video.mov";
    g_path = "content/bench-ondemand/video.mov";
    {
        QFile f(g_served);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        // 95 full blocks of 1,048,576 bytes make 99,614,720, so the last write is cut to 385,280
        // bytes. The enclosing scope closes the file before it is hashed or served.
        for (qint64 written = 0; written < kSize; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block.constData(), std::min<qint64>(block.size(), kSize - written));
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the video out of the publisher's data folder again, once no benchmark needs it.
    QDir(dir).removeRecursively();
    return 0;
}
