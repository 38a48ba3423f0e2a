// The page pickers over a section of 10 pages against one of 200, in the
// same run: the time from making the thumbnail drawer, the thumbnail screen
// or the table of contents (one entry per page) to its first painted frame
// (lists built, the renderers in view bound, the window drawn). The lists
// make renderers only for what is in view, so the long section should open
// in under 100 ms and within 3x of the short one.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include "RatioReporter.h"
#include "TargetRow.h"
#include "ViewerFixture.h"
#include "platform/core/Runtime.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailDrawer.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
QTemporaryDir* g_dir = nullptr;
std::map<int, PublicationPtr> g_issues;

// An issue of one section of `pages` pages with one table-of-contents entry per page.
PublicationPtr issue(int pages) {
    if (auto it = g_issues.find(pages); it != g_issues.end()) return it->second;
    ViewerFixture fx(g_dir->path(), QStringLiteral("bench-%1").arg(pages));
    QString entries;
    for (int i = 1; i <= pages; ++i)
        entries += QStringLiteral(
                       "<Entry><Title>Story %1</Title><Description>What happened on page %1</Description>"
                       "<PageInSection>%1</PageInSection><IsShowingThumbnail>true</IsShowingThumbnail>"
                       "<IsShowingTitle>true</IsShowingTitle></Entry>")
                       .arg(i);
    fx.sections = {{QStringLiteral("News"),
                    pages,
                    {},
                    QStringLiteral("<TableOfContents><Entries>%1</Entries></TableOfContents>").arg(entries)}};
    fx.previews = false;
    const QByteArray movie = ViewerFixture::movie(fx.pageSize, 1);
    fx.pageMovie = [movie](QSize, int) { return movie; };
    fx.write();
    auto pub = Publication::create(fx.pubModel());
    pub->setPreviewQueue(SwfWorkerManager::instance());
    bool done = false;
    pub->init.addOnce([&] { done = true; });
    pub->loadFailed.addOnce([&](const QString&) { done = true; });
    pub->initialize();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pub->setCurrentSection(pub->sections.value(0));
    if (!pub->sections.isEmpty()) pub->sections.first()->setCurrentSpreadIndex(pages / 4);
    g_issues[pages] = pub;
    return pub;
}

ViewerContext* g_viewer = nullptr;  // what a viewer lends its pickers

void openDrawer(benchmark::State& state) {
    const PublicationPtr pub = issue(int(state.range(0)));
    QWidget window;
    ViewerContext::lend(&window, g_viewer);  // the pickers draw through a viewer's thumbnail cache
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto* drawer = new ThumbnailDrawer(&window);
        drawer->setGeometry(0, 800 - ThumbnailDrawer::DRAWER_HEIGHT, 1280, ThumbnailDrawer::DRAWER_HEIGHT);
        drawer->show();
        drawer->setSection(pub->currentSection());
        drawer->list()->validateNow();
        const QImage frame = window.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        state.counters["renderers"] = drawer->list()->rendererCount();
        delete drawer;
    }
}

template <typename V>
void openView(benchmark::State& state) {
    const PublicationPtr pub = issue(int(state.range(0)));
    ViewNavigator nav;
    ViewerContext::lend(&nav, g_viewer);
    nav.resize(1280, 800);
    nav.setFirstView([] { return new View; });
    nav.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto* view = new V;
        nav.pushView(view, QVariant::fromValue(pub), {}, ViewTransition::slideUpCover());
        nav.finishTransition();
        const QImage frame = nav.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        nav.popView();
        nav.finishTransition();
        QCoreApplication::processEvents();  // the popped view is deleted
        state.ResumeTiming();
    }
}

void openThumbnailView(benchmark::State& state) { openView<ThumbnailView>(state); }
void openTableOfContents(benchmark::State& state) { openView<TocView>(state); }

BENCHMARK(openDrawer)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(openThumbnailView)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(openTableOfContents)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // quiet log lines
    QTemporaryDir storage;
    g_dir = &storage;
    Runtime::setStorageDirectory(storage.path());
    Runtime::setPlatform(Runtime::Platform::Linux);
    C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
    ViewTransition::setDefaultDuration(0);
    ViewerContext viewer(AP::i(), SwfWorkerManager::instance());
    g_viewer = &viewer;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"openDrawer", "openThumbnailView", "openTableOfContents"}) {
        const double shortList = reporter.times[std::string(name) + "/10"];
        const double longList = reporter.times[std::string(name) + "/200"];
        printAbsoluteTarget(std::string(name) + " of 200 pages to first frame", longList, shortList, "ms", 100);
        printRatioTarget(std::string(name) + " 200 / 10 pages", longList, shortList, "ms", 3.0);
    }
    g_issues.clear();
    benchmark::Shutdown();
    return 0;
}
