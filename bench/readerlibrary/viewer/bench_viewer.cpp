// The page strip over a 100-page issue, in one run: (a) the first painted
// frame of a page turn, from the turn's start; (b) the time until the
// current page's vector picture is on screen after the turn settles, against
// the renderer's own draw of the whole page at that size; (c) a frame at
// 16x against the same full-page draw; (d) resident memory after turning
// through all pages against after the first three. The pages are real
// newspaper pages (the renderer benchmark's: masthead, five columns of text
// as glyphs, photos), so the ratios show the viewer's own costs around the
// renderer's draw.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include "SampleMovies.h"
#include "TargetRow.h"
#include "ViewerFixture.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
constexpr int PAGES = 100;

double residentMb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Setup {
    QTemporaryDir dir;
    PublicationPtr pub;
    std::unique_ptr<ViewerContext> viewer;  // what a viewer lends its strip
    std::unique_ptr<PageGroup> strip;
    Setup() {
        const QString storage = dir.path() + "/storage";
        QDir().mkpath(storage);
        Runtime::setStorageDirectory(storage);
        ViewerFixture fx(storage, "bench-issue");
        fx.sections = {{"News", PAGES}};
        // The renderer benchmark's newspaper page, one movie for every page.
        fx.pageSize = QSize(810, 1080);
        const QByteArray page = newspaperPage(fx.pageSize.width(), fx.pageSize.height());
        fx.pageMovie = [page](QSize, int) { return page; };
        fx.write();
        pub = Publication::create(fx.pubModel());
        pub->setPreviewQueue(SwfWorkerManager::instance());
        bool done = false;
        pub->init.addOnce([&] { done = true; });
        pub->initialize();
        waitFor([&] { return done; });
        viewer = std::make_unique<ViewerContext>(AP::i(), SwfWorkerManager::instance());
        strip = std::make_unique<PageGroup>(*viewer);
        strip->resize(768, 1000);
        strip->show();
        strip->changeSection(pub->sections.first(), 1);
    }
    PageComponent* current() const { return dynamic_cast<PageComponent*>(strip->getCurrentPageContainer()); }
};

Setup* g_setup = nullptr;
double g_fullDrawMs = 0;

// The renderer's own draw of the whole current page at its size on screen.
double fullPageDrawMs(PageComponent* page) {
    const SwfMoviePtr movie = page->vectorItem()->movie();
    const QSize size = page->imageBox().size().toSize();
    SwfRenderOptions options;
    options.drawBackground = true;
    QElapsedTimer t;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        t.start();
        const QImage image = SwfRenderer::renderToImage(
            *movie, size, QRectF(QPointF(0, 0), movie->frameSize()), Qt::white, options);
        benchmark::DoNotOptimize(image.constBits());
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void BM_ViewerTurnsZoomAndMemory(benchmark::State& state) {
    Setup& s = *g_setup;
    for (auto _ : state) {
        std::vector<double> firstFrame, vectorMs, fullMs;
        double memAfter3 = 0;
        s.strip->changeSection(s.pub->sections.first(), 1);
        waitFor([&] { return s.current()->vectorShown(); });
        for (int i = 1; i < PAGES; ++i) {
            QElapsedTimer t;
            t.start();
            s.strip->turnTo(i, true);
            s.strip->viewport()->repaint();
            firstFrame.push_back(t.nsecsElapsed() / 1e6);
            waitFor([&] { return s.strip->currentPage() == i + 1; });
            QElapsedTimer settle;
            settle.start();
            waitFor([&] { return s.current()->vectorShown(); });
            s.strip->viewport()->repaint();
            vectorMs.push_back(settle.nsecsElapsed() / 1e6);
            if (i % 10 == 1) fullMs.push_back(fullPageDrawMs(s.current()));
            if (i == 3) memAfter3 = residentMb();
        }
        const double memAfterAll = residentMb();
        // A zoomed frame at 16x, drawn anew.
        s.strip->zoomTo(16);
        s.strip->resetZoomingState();
        waitFor([&] { return s.current()->vectorShown() && !s.strip->zooming(); }, 3000);
        double zoomMs = 1e9;
        for (int k = 0; k < 5; ++k) {
            s.current()->vectorItem()->dropCache();
            QElapsedTimer t;
            t.start();
            s.strip->viewport()->repaint();
            zoomMs = std::min(zoomMs, t.nsecsElapsed() / 1e6);
        }
        s.strip->unzoom(s.strip->getCurrentPageContainer(), false);

        std::sort(firstFrame.begin(), firstFrame.end());
        std::sort(vectorMs.begin(), vectorMs.end());
        std::sort(fullMs.begin(), fullMs.end());
        const double p95 = firstFrame[size_t(firstFrame.size() * 0.95)];
        const double vectorMedian = vectorMs[vectorMs.size() / 2];
        const double full = fullMs[fullMs.size() / 2];
        g_fullDrawMs = full;
        state.counters["turn_first_frame_p95_ms"] = p95;
        state.counters["vector_after_settle_ms"] = vectorMedian;
        state.counters["full_page_draw_ms"] = full;
        state.counters["vector_ratio"] = vectorMedian / full;
        state.counters["zoom16_frame_ms"] = zoomMs;
        state.counters["zoom16_ratio"] = zoomMs / full;
        state.counters["rss_growth_mb"] = memAfterAll - memAfter3;
        std::printf("\n");
        printAbsoluteTarget("viewer: first frame of a turn, p95", p95, full, "ms", 16);
        printRatioTarget("viewer: vector page on screen after the turn settles / full-page draw", vectorMedian, full,
                         "ms", 1.2);
        printRatioTarget("viewer: frame at 16x zoom / full-page draw", zoomMs, full, "ms", 1.0);
        printAbsoluteTarget("viewer: resident memory after " + std::to_string(PAGES) + " pages minus after 3",
                            memAfterAll - memAfter3, 0, "MB", 50);
    }
}
BENCHMARK(BM_ViewerTurnsZoomAndMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    SwfWorkerManager::instance()->setUseHelperProcess(false);
    Setup setup;
    g_setup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup.strip.reset();
    return 0;
}
