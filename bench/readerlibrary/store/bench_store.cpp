// A category screen of 100 issues against one of 10,000, in the same run: the
// time from the list build to the first painted frame (build, layout, the
// renderers in view bound, the window drawn), and the time of one scroll step
// through the long list (scroll, rebind, the grid drawn). The grid makes only
// what is visible, so the long list should open within 2x of the short one,
// and a step should stay well under a 16 ms frame. Prints the ratio.
#include "RatioReporter.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int CATEGORY_ID = 900000;
Pubstore* g_store = nullptr;

// One category of `issues` issues, all of one year, listed by date.
QByteArray generatePublist(int issues) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<publist>\n";
    for (int i = 1; i <= issues; ++i) {
        const QString date = QStringLiteral("2026-%1-%2 06:00:00")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // Covers point at a closed port: loads fail at once, nothing waits.
        xml += QStringLiteral(
                   "<publication id=\"%1\" name=\"Kelbrin Tagblatt %1\" description=\"Edition %1\" "
                   "url=\"http://127.0.0.1:9/content/00000000-0000-4000-8000-%2/"
                   "00000000-0000-4000-8000-%2.zip\" "
                   "issue_tag=\"Mon\" is_showcase=\"0\" date=\"%3\"/>\n")
                   .arg(i)
                   .arg(i, 12, 10, QLatin1Char('0'))
                   .arg(date)
                   .toUtf8();
    }
    xml += QStringLiteral("<category id=\"%1\" name=\"Archive\" display_type=\"date\">")
               .arg(CATEGORY_ID)
               .toUtf8();
    for (int i = 1; i <= issues; ++i) xml += QStringLiteral("<entity id=\"%1\"/>").arg(i).toUtf8();
    xml += "</category>\n</publist>\n";
    return xml;
}

struct Screen {
    std::unique_ptr<ViewNavigator> nav;
    StoreView* view = nullptr;
};

// A desktop window holding the category screen of a catalogue of n issues.
Screen openCategory(int n) {
    g_store->processAnswer(generatePublist(n), QStringLiteral("bench-%1").arg(n), QStringLiteral("pw"));
    Screen s;
    s.nav = std::make_unique<ViewNavigator>();
    s.nav->resize(1280, 800);
    s.nav->setFirstView([] { return new StoreView; },
                        QVariantMap{{QStringLiteral("selectedContainerId"), CATEGORY_ID}});
    s.nav->show();
    s.view = qobject_cast<StoreView*>(s.nav->activeView());
    QCoreApplication::processEvents();
    return s;
}

void openToFirstFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    Screen s = openCategory(n);
    for (auto _ : state) {
        s.view->buildData();
        s.view->pubGroup->validateNow();
        const QImage frame = s.nav->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["items"] = s.view->pubGroup->length();
    state.counters["renderers"] = s.view->pubGroup->rendererCount();
}

void scrollStep(benchmark::State& state) {
    Screen s = openCategory(int(state.range(0)));
    s.view->pubGroup->validateNow();
    const int maxPos = s.view->pubGroup->contentSize().height() - s.view->pubGroup->viewport()->height();
    int pos = 0;
    for (auto _ : state) {
        pos += 45;  // one wheel notch
        if (pos > maxPos) pos = 0;
        s.view->pubGroup->setVerticalScrollPosition(pos);
        const QImage frame = s.view->pubGroup->viewport()->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["renderers"] = s.view->pubGroup->rendererCount();
}

// The catalogue's own part of a list build: the category's issues of the
// chosen year, newest first.
void categoryDateList(benchmark::State& state) {
    Screen s = openCategory(int(state.range(0)));
    auto cat = std::dynamic_pointer_cast<ContainerBase>(g_store->entity(CATEGORY_ID));
    for (auto _ : state) benchmark::DoNotOptimize(cat->getPubsForCurrentDate().size());
}

BENCHMARK(categoryDateList)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(openToFirstFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollStep)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // quiet log lines
    QTemporaryDir storage;
    Runtime::setStorageDirectory(storage.path());
    Runtime::setPlatform(Runtime::Platform::Linux);
    SecretStore::setBackend(SecretStore::Backend::KeyFile);
    C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
    Colors::applyAccountLook(QStringLiteral("dark"), QStringLiteral("0x3498DB"), std::nullopt);
    ViewTransition::setDefaultDuration(0);
    AP::i()->loginScript = QStringLiteral("http://127.0.0.1:9/getPublications.php");
    auto store = std::make_unique<Pubstore>();
    g_store = store.get();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double shortList = reporter.times["openToFirstFrame/100"];
    const double longList = reporter.times["openToFirstFrame/10000"];
    const double step = reporter.times["scrollStep/10000"];
    if (shortList > 0)
        std::printf("\nratio openToFirstFrame/10000 / openToFirstFrame/100 = %.2f (target < 2)\n",
                    longList / shortList);
    const double modelShort = reporter.times["categoryDateList/100"];
    const double modelLong = reporter.times["categoryDateList/10000"];
    if (shortList > 0 && longList > modelLong)
        std::printf("the same without the catalogue's date list: %.2f\n",
                    (longList - modelLong) / (shortList - modelShort));
    std::printf("scroll step through 10,000 issues: %.2f ms (target < 16 ms)\n", step);
    g_store = nullptr;
    store.reset();
    benchmark::Shutdown();
    return 0;
}
