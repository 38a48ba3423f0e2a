// The viewer screen as a person sees it, on a desktop window of 1280 x 800
// (two pages side by side):
//   (a) opening an issue: from pushing the screen with the issue to the
//       first painted frame that shows its first page, for issues of 10,
//       200 and 1,000 pages; the 1,000-page open against 100 ms and against
//       the 10-page open (ratio <= 1.5);
//   (b) a page turn: from the key press to the last frame of the turn, the
//       one that shows the new spread with its vector pages, over an issue
//       of real newspaper pages; the median against 300 ms.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include "ReaderTestEnvironment.h"
#include "SampleMovies.h"
#include "TargetRow.h"
#include "ViewerFixture.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QSize WINDOW{1280, 800};
constexpr int TURNS = 12;

QString g_storage;

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The pages of the current spread (or the current page).
QList<PageComponent*> shownPages(PageGroup* strip) {
    QList<PageComponent*> out;
    IPageContainer* c = strip->getCurrentPageContainer();
    if (auto* spread = dynamic_cast<PageSpreadComponent*>(c)) {
        for (PageComponent* side : {spread->leftside(), spread->rightside()})
            if (side && side->page()) out.append(side);
    } else if (auto* page = dynamic_cast<PageComponent*>(c)) {
        out.append(page);
    }
    return out;
}

bool picturesShown(PageGroup* strip, bool vector) {
    const QList<PageComponent*> pages = shownPages(strip);
    if (pages.isEmpty()) return false;
    for (PageComponent* p : pages)
        if (vector ? !p->vectorShown() : !(p->vectorShown() || p->previewLoaded())) return false;
    return true;
}

// Runs the event loop until a paint of the strip's viewport happens while
// `ready` holds, and answers the time (from `t`) just after that paint.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* viewport, std::function<bool()> ready) : m_viewport(viewport), m_ready(std::move(ready)) {
        m_viewport->installEventFilter(this);
    }
    ~FrameWatch() override { m_viewport->removeEventFilter(this); }
    double wait(const QElapsedTimer& t, int timeoutMs = 10000) {
        while (!m_painted && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return m_painted ? m_doneAt : -1;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_viewport && e->type() == QEvent::Paint && !m_painted && m_ready()) {
            // Paint now, inside the filter, so that the time includes the frame itself.
            m_viewport->removeEventFilter(this);
            QCoreApplication::sendEvent(m_viewport, e);
            m_painted = true;
            m_doneAt = msSince(*m_clock);
            return true;
        }
        return false;
    }
    void setClock(const QElapsedTimer* t) { m_clock = t; }

private:
    QWidget* m_viewport;
    std::function<bool()> m_ready;
    const QElapsedTimer* m_clock = nullptr;
    bool m_painted = false;
    double m_doneAt = -1;
};

struct Stage {
    QWidget window;
    ViewNavigator* nav;
    Stage() {
        window.resize(WINDOW);
        nav = new ViewNavigator(&window);
        nav->resize(WINDOW);
        nav->setFirstView([] { return new View; });
        PopUpManager::setStage(&window);
        window.show();
    }
    ~Stage() { PopUpManager::removeAll(); }
};

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens the issue and answers the time to its first painted page.
double openOnce(const ViewerFixture& fx, int id) {
    Stage stage;
    settle(50);
    auto* view = new Pubview;
    PageGroup* strip = view->pagegroup();
    FrameWatch watch(strip->viewport(), [strip] { return picturesShown(strip, false); });
    QElapsedTimer t;
    t.start();
    watch.setClock(&t);
    stage.nav->pushView(view, QVariant::fromValue(fx.pubModel(id)));
    const double ms = watch.wait(t);
    view->closeView();
    settle(20);
    return ms;
}

std::vector<double> g_openMedian;  // by issue size, in the order of OPEN_SIZES
const std::vector<int> OPEN_SIZES{10, 200, 1000};

void BM_OpenIssue(benchmark::State& state) {
    for (auto _ : state) {
        g_openMedian.clear();
        int id = 7000;
        for (int pages : OPEN_SIZES) {
            ViewerFixture fx(g_storage, QStringLiteral("open-%1").arg(pages));
            fx.sections = {{"News", pages}};
            fx.previewSize = {600, 780};
            fx.write();
            std::vector<double> runs;
            for (int i = 0; i < 7; ++i) runs.push_back(openOnce(fx, ++id));
            std::sort(runs.begin(), runs.end());
            const double median = runs[runs.size() / 2];
            g_openMedian.push_back(median);
            state.counters["open_" + std::to_string(pages) + "_ms"] = median;
            std::printf("open %4d pages: min %.1f ms, median %.1f ms\n", pages, runs.front(), median);
        }
    }
}
BENCHMARK(BM_OpenIssue)->Iterations(1)->Unit(benchmark::kMillisecond);

double g_turnMedian = 0, g_turnMin = 0;

void BM_PageTurnSeen(benchmark::State& state) {
    for (auto _ : state) {
        ViewerFixture fx(g_storage, QStringLiteral("turns"));
        fx.sections = {{"News", 2 * TURNS + 4}};
        fx.pageSize = QSize(810, 1080);
        const QByteArray page = newspaperPage(fx.pageSize.width(), fx.pageSize.height());
        fx.pageMovie = [page](QSize, int) { return page; };
        fx.previewSize = {600, 800};
        fx.write();
        Stage stage;
        auto* view = new Pubview;
        PageGroup* strip = view->pagegroup();
        stage.nav->pushView(view, QVariant::fromValue(fx.pubModel(7900)));
        QElapsedTimer wait;
        wait.start();
        while (!picturesShown(strip, true) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle(400);
        std::vector<double> turns;
        for (int i = 0; i < TURNS; ++i) {
            const int from = strip->currentIndex();
            FrameWatch watch(strip->viewport(), [strip, from] {
                return strip->currentIndex() == from + 1 && !strip->turnAnimating() &&
                       picturesShown(strip, true);
            });
            QElapsedTimer t;
            t.start();
            watch.setClock(&t);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(strip, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(strip, &release);
            turns.push_back(watch.wait(t));
            // A person reads the page before turning again.
            settle(400);
        }
        std::sort(turns.begin(), turns.end());
        g_turnMin = turns.front();
        g_turnMedian = turns[turns.size() / 2];
        state.counters["turn_seen_median_ms"] = g_turnMedian;
        std::printf("page turn, key to last frame with vector pages: min %.1f ms, median %.1f ms, max %.1f ms\n",
                    g_turnMin, g_turnMedian, turns.back());
        view->closeView();
        settle(50);
    }
}
BENCHMARK(BM_PageTurnSeen)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QTemporaryDir dir;
    g_storage = QFileInfo(dir.path()).canonicalFilePath() + "/storage";
    QDir().mkpath(g_storage + "/localstores");
    resetReaderTestEnvironment(g_storage, dir.path() + "/app");
    ViewTransition::setDefaultDuration(0);
    SwfWorkerManager::instance()->setUseHelperProcess(false);
    AP::i()->pageSpreadSet.set(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_openMedian.size() == OPEN_SIZES.size()) {
        printAbsoluteTarget("open 1,000-page issue, first painted page", g_openMedian.back(),
                            g_openMedian.front(), "ms", 100);
        printRatioTarget("open 1,000 / 10 pages", g_openMedian.back(), g_openMedian.front(), "ms", 1.5);
    }
    if (g_turnMedian > 0)
        printAbsoluteTarget("page turn seen, key to last frame with vector pages", g_turnMedian, g_turnMin, "ms",
                            300);
    SwfWorkerManager::instance()->stopWorker();
    return 0;
}
