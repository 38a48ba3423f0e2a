// The viewer screen against fixture issues: page turns, the resume question,
// go-to and jump back, the section sidebar, Escape, demonstration mode,
// closing at any time, the desktop HTML panel's frame; and its tools on
// their own: the navigation bar in both looks, the zoom callout and the
// version picker.
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/UsageAnalyticsService.h"
#include "platform/ui/Callout.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "platform/web/OpenExternalEvent.h"
#include "readerlibrary/components/DemoConfirm.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoUrlEvent.h"
#include "readerlibrary/events/OpenTableOfContentsEvent.h"
#include "readerlibrary/events/ShowGalleryEvent.h"
#include "readerlibrary/events/ShowHtmlEvent.h"
#include "readerlibrary/events/ShowPageTextEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/events/SlideshowFullscreenEvent.h"
#include "readerlibrary/events/ZoomEvent.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/pubViewing/MarkupLayer.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/media/AudioBar.h"
#include "readerlibrary/pubViewing/media/MusicControls.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/navigation/HtmlPanelContent.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/PublicationVersionPicker.h"
#include "readerlibrary/pubViewing/navigation/SectionSidebar.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"

namespace {
// A stage with a navigator, as the application has.
struct Stage {
    QWidget window;
    ViewNavigator* nav;
    explicit Stage(QSize size = {480, 720}) {
        window.resize(size);
        nav = new ViewNavigator(&window);
        nav->resize(size);
        nav->setFirstView([] { return new View; });
        PopUpManager::setStage(&window);
        window.show();
    }
    ~Stage() { PopUpManager::removeAll(); }
    Pubview* open(const std::shared_ptr<PublicationModel>& model) {
        auto* v = new Pubview;
        nav->pushView(v, QVariant::fromValue(model));
        return v;
    }
};

SimpleConfirm* openConfirm() {
    for (Popup* p : PopUpManager::popUps())
        if (auto* c = qobject_cast<SimpleConfirm*>(p); c && c->isOpen()) return c;
    return nullptr;
}

template <typename T>
T* openPopup() {
    for (Popup* p : PopUpManager::popUps())
        if (auto* c = qobject_cast<T*>(p); c && c->isOpen()) return c;
    return nullptr;
}

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }

// A go-to markup of the page (page-image pixels 100,100 .. 400,300) and its asset.
const QString GOTO_ASSET = "<AssetGroup><Asset id=\"go\"><type>GOTO</type><name>go</name><value>News:3</value>"
                           "</Asset></AssetGroup>";
const QString GOTO_MARKUP =
    "<Markup><Assetref>go</Assetref><x>100</x><y>100</y><width>300</width><height>200</height></Markup>";

MarkupLayer* markupLayerOf(PageComponent* page) {
    for (PageLayer* l : page ? page->layers() : QList<PageLayer*>{})
        if (auto* m = dynamic_cast<MarkupLayer*>(l)) return m;
    return nullptr;
}
// A point of a page's picture (page-image pixels) in the strip's viewport, and in the viewer.
QPoint viewportPoint(PageGroup* strip, PageComponent* page, QPointF pagePx) {
    const QPointF local = page->imageBox().topLeft() + pagePx * page->ratio();
    return strip->mapFromScene(page->mapToScene(local));
}
QRectF pictureInViewer(Pubview* v, PageComponent* page) {
    const QRectF inViewport = v->pagegroup()->viewportTransform().mapRect(page->mapRectToScene(page->imageBox()));
    return inViewport.translated(v->pagegroup()->viewport()->mapTo(v, QPoint(0, 0)));
}

// An HTML panel content whose loading is scripted by the test.
class ScriptedPanel : public HtmlPanelContent {
public:
    enum class Outcome { NoEntry, Fails, Loads };
    ScriptedPanel(QWidget* parent, Outcome o) : HtmlPanelContent(parent), outcome(o) {}
    bool load(const std::shared_ptr<MarkupModel>&, const QString&,
              const std::shared_ptr<AssetModel>&) override {
        if (outcome == Outcome::NoEntry) return false;
        QTimer::singleShot(0, this, [this] { emit loadFinished(outcome == Outcome::Loads); });
        return true;
    }
    void inView() override { ++shown; }
    Outcome outcome;
    int shown = 0;
};
// A view that hands a given object back when it is popped.
class ReturningView : public View {
public:
    explicit ReturningView(QVariant r) : m_returned(std::move(r)) {}
    QVariant createReturnObject() override { return m_returned; }

private:
    QVariant m_returned;
};
}  // namespace

class TestViewerScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage;
    int m_guid = 0;

    ViewerFixture fixture(QList<ViewerFixture::SectionLayout> sections, bool rtl = false) {
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = std::move(sections);
        fx.previewSize = {120, 156};
        if (rtl) fx.rootAttributes = "LeftToRightReading=\"false\" name=\"Fixture issue\"";
        fx.write();
        return fx;
    }
    // Opens an issue and waits for its first page (no resume question).
    Pubview* openAtStart(Stage& stage, const ViewerFixture& fx, int id = 0) {
        Pubview* v = stage.open(fx.pubModel(id ? id : 5000 + m_guid));
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(),
                                     10000);
        }();
        [&] { QTRY_VERIFY(v->isActive()); }();
        return v;
    }

private slots:
    void initTestCase() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        ViewTransition::setDefaultDuration(0);
        SwfWorkerManager::instance()->setPageSize(QSize(240, 312));
        SwfWorkerManager::instance()->setUseHelperProcess(false);
    }
    void init() {
        AP* ap = AP::i();
        ap->qvStyle = false;
        ap->usePagePickerSlider.set(false);
        ap->sectionSidebarEnabled = false;
        ap->inDemoMode.set(false);
        ap->pageSpreadSet.set(true);
        static_cast<RecordingAlertPresenter*>(C::alertPresenter())->alerts.clear();
    }
    void cleanup() { PopUpManager::removeAll(); }
    void cleanupTestCase() {
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
    }

    // ---- page turns ----

    void pageTurns_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("turns");  // L / R asked at once; "." waits for the turn to settle
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("page");
        QTest::newRow("right at the first page turns forward") << false << 1 << "R"
                                                               << "1" << 2;
        QTest::newRow("left at the first page turns nothing") << false << 1 << "L"
                                                              << "0" << 1;
        QTest::newRow("right at the last page turns nothing") << false << 3 << "R"
                                                              << "0" << 3;
        QTest::newRow("left at the last page turns back") << false << 3 << "L"
                                                          << "1" << 2;
        QTest::newRow("right to left: left turns forward") << true << 1 << "L"
                                                           << "1" << 2;
        QTest::newRow("right to left: right at the first page") << true << 1 << "R"
                                                                << "0" << 1;
        QTest::newRow("right to left: left at the last page") << true << 3 << "L"
                                                              << "0" << 3;
        QTest::newRow("right to left: right turns back") << true << 3 << "R"
                                                         << "1" << 2;
        QTest::newRow("a turn during a turn is dropped") << false << 1 << "RR"
                                                         << "11" << 2;
        QTest::newRow("turns one after the other") << false << 1 << "R.R"
                                                   << "11" << 3;
    }
    void pageTurns() {
        QFETCH(bool, rtl);
        QFETCH(int, start);
        QFETCH(QString, turns);
        QFETCH(QString, answers);
        QFETCH(int, page);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}}, rtl);
        Pubview* v = openAtStart(stage, fx);
        PageGroup* strip = v->pagegroup();
        QCOMPARE(strip->isArabic(), rtl);
        v->gotoPage(QStringLiteral("News:%1").arg(start), false);
        QCOMPARE(strip->currentPage(), start);
        QString heard;
        for (QChar t : turns) {
            if (t == '.') {
                QTRY_VERIFY(!v->scrolling());
                continue;
            }
            heard += (t == 'L' ? v->pageLeft() : v->pageRight()) ? "1" : "0";
        }
        QCOMPARE(heard, answers);
        QTRY_VERIFY(!v->scrolling());
        QCOMPARE(strip->currentPage(), page);
        QCOMPARE(v->publication()->lastPageViewed(),
                 page == start ? v->publication()->lastPageViewed() : QStringLiteral("News:%1").arg(page));
    }

    // The bar's buttons name themselves in the reader's language.
    void barTipsSpeakTheReadersLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("pageRight");
        QTest::newRow("en_US") << "en_US" << "Close the issue" << "Page right";
        QTest::newRow("de_DE") << "de_DE" << "Ausgabe schließen" << "Seite rechts";
    }
    void barTipsSpeakTheReadersLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, close);
        QFETCH(QString, pageRight);
        QVERIFY(loadShippedStrings());
        RM::setLocaleChain({locale});
        auto restore = qScopeGuard([] { RM::setLocaleChain({QStringLiteral("en_US")}); });
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}});
        Pubview* v = openAtStart(stage, fx);
        QCOMPARE(v->navbar()->back->toolTip(), close);
        QCOMPARE(v->navbar()->pageRightBtn->toolTip(), pageRight);
    }

    void pageButtonsRestAfterATurn() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}});
        Pubview* v = openAtStart(stage, fx);
        NavbarButton* right = v->navbar()->pageRightBtn;
        QVERIFY(right && right->isVisible());
        QTest::mouseClick(right, Qt::LeftButton);
        QVERIFY(v->scrolling());
        QTRY_COMPARE(v->pagegroup()->currentPage(), 2);
        // Within 150 ms of the turn's end the button takes no tap.
        QVERIFY(v->scrolling());
        QVERIFY(!right->takesTaps());
        QTest::mouseClick(right, Qt::LeftButton);
        QTRY_VERIFY(!v->scrolling());
        QCOMPARE(v->pagegroup()->currentPage(), 2);
        QVERIFY(right->takesTaps());
        QTest::mouseClick(right, Qt::LeftButton);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 3);
    }

    void arrowKeysTurnPages() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        key(v, Qt::Key_Right);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 2);
        QTRY_VERIFY(!v->scrolling());
        key(v, Qt::Key_Down);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 3);
        QTRY_VERIFY(!v->scrolling());
        key(v, Qt::Key_Up);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 2);
        QTRY_VERIFY(!v->scrolling());
        key(v, Qt::Key_Left);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 1);
    }

    // ---- opening: the resume question ----

    void resumeQuestion_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("answer");  // -1: no question expected; 0 start over; 1 resume
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("nothing stored: page 1, no question") << "" << -1 << "A" << 1 << "A:1";
        QTest::newRow("resume at B:3") << "B:3" << 1 << "B" << 3 << "B:3";
        QTest::newRow("start over from B:3") << "B:3" << 0 << "A" << 1 << "A:1";
        QTest::newRow("resume into a section gone") << "Gone:2" << 1 << "A" << 1 << "A:1";
        QTest::newRow("resume at a page that is no number") << "B:x" << 1 << "B" << 1 << "B:1";
        QTest::newRow("resume past the last page") << "B:99" << 1 << "B" << 4 << "B:4";
    }
    void resumeQuestion() {
        QFETCH(QString, stored);
        QFETCH(int, answer);
        QFETCH(QString, section);
        QFETCH(int, page);
        QFETCH(QString, storedAfter);
        Stage stage;
        ViewerFixture fx = fixture({{"A", 2}, {"B", 4}});
        auto model = fx.pubModel(6000 + m_guid);
        model->setLastPageViewed(stored);
        Pubview* v = stage.open(model);
        if (answer >= 0) {
            QTRY_VERIFY_WITH_TIMEOUT(openConfirm(), 10000);
            QVERIFY(v->askedAboutResuming());
            QCOMPARE(v->pagegroup()->elementCount(), 0);
            openConfirm()->close(answer == 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->section() && !v->pagegroup()->showingAhead(), 10000);
        QCOMPARE(v->pagegroup()->section()->name, section);
        QCOMPARE(v->pagegroup()->currentPage(), page);
        QCOMPARE(v->publication()->currentSection()->name, section);
        QCOMPARE(model->last_page_viewed(), storedAfter);
        // The first positioning records no jump back.
        QVERIFY(!v->navbar()->jumpBack->isVisible());
        QVERIFY(v->navbar()->sectionPage().isEmpty());
        if (answer < 0) QVERIFY(!v->askedAboutResuming());
        QVERIFY(!openConfirm());
    }

    // ---- go-to, jump back, the sidebar ----

    void gotoAndJumpBack() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}, {"Sport", 3}});
        Pubview* v = openAtStart(stage, fx);
        NavBar2* bar = v->navbar();
        QVERIFY(!bar->jumpBack->isVisible());
        auto request = GotoPageEvent::create("Sport:3");
        EventDispatcher::dispatch(v->pagegroup(), *request);  // as a markup on the page would
        QCOMPARE(v->pagegroup()->section()->name, QString("Sport"));
        QCOMPARE(v->pagegroup()->currentPage(), 3);
        QCOMPARE(bar->sectionPage(), QString("News:1"));
        QVERIFY(bar->jumpBack->isVisible());
        QTest::mouseClick(bar->jumpBack, Qt::LeftButton);
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QVERIFY(!bar->jumpBack->isVisible());
        QVERIFY(bar->sectionPage().isEmpty());
        // A section the issue lacks keeps the section and goes to the page.
        v->gotoPage("Nowhere:2");
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        QCOMPARE(v->pagegroup()->currentPage(), 2);
        QCOMPARE(bar->sectionPage(), QString("News:1"));
        // A page that is no whole number of 1 or more leaves the strip, and the
        // issue's current section, where they were.
        for (const QString& address : {QString("Sport:0"), QString("Sport:-1"), QString("Sport:x")}) {
            v->gotoPage(address);
            QCOMPARE(v->pagegroup()->section()->name, QString("News"));
            QCOMPARE(v->publication()->currentSection()->name, QString("News"));
            QCOMPARE(v->pagegroup()->currentPage(), 2);
        }
    }

    // A go-to that names no page changes nothing: no page, no section, no jump-back button.
    void invalidGotoChangesNothing_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("page 0") << "Sport:0";
        QTest::newRow("negative page") << "Sport:-1";
        QTest::newRow("page not a number") << "Sport:x";
        QTest::newRow("section without pages") << "Empty:1";
        QTest::newRow("unknown section, page 0") << "Nowhere:0";
    }
    void invalidGotoChangesNothing() {
        QFETCH(QString, address);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}, {"Empty", 0}, {"Sport", 3}});
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage("News:2", false);
        v->gotoPage(address);
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        QCOMPARE(v->publication()->currentSection()->name, QString("News"));
        QCOMPARE(v->pagegroup()->currentPage(), 2);
        QVERIFY(v->navbar()->sectionPage().isEmpty());
        QVERIFY(!v->navbar()->jumpBack->isVisible());
    }

    // A section without pages is listed in the sidebar; choosing it changes
    // nothing, and an issue whose first section has none opens at the next.
    void sectionWithoutPagesInTheSidebar() {
        Stage stage;
        ViewerFixture fx = fixture({{"Empty", 0}, {"News", 2}, {"Sport", 2}, {"Tail", 0}});
        Pubview* v = openAtStart(stage, fx);
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QTRY_VERIFY(v->sidebarShown());
        SectionSidebar* bar = v->sectionSidebar();
        QCOMPARE(bar->list->length(), 4);
        bar->list->validateNow();
        QWidget* empty = bar->list->rendererAt(0);
        QVERIFY(empty);
        QTest::mouseClick(bar->list->viewport(), Qt::LeftButton, {}, empty->geometry().center());
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        QVERIFY(v->navbar()->sectionPage().isEmpty());
        // The issue's last page lies in its last section with pages.
        ::key(v, Qt::Key_End);
        QTRY_COMPARE(v->publication()->lastPageViewed(), QString("Sport:2"));
    }

    // Resizing the window goes on with the page's view: one record when the
    // page is left, with the window's orientation (not the screen's).
    void pageViewsSurviveResizes() {
        auto usage = std::make_shared<RecordingUsageAnalyticsService>();
        UsageAnalyticsService::install(usage);
        AP::i()->flurryId = "test-key";
        auto restore = qScopeGuard([] {
            UsageAnalyticsService::install(nullptr);
            AP::i()->flurryId.clear();
        });
        // A window of the other orientation than the screen's.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const bool screenLandscape = screen->size().width() > screen->size().height();
        const QSize window = screenLandscape ? QSize(480, 720) : QSize(900, 500);
        const QString orientation = screenLandscape ? "portrait" : "landscape";
        Stage stage(window);
        ViewerFixture fx = fixture({{"News", 4}});
        Pubview* v = openAtStart(stage, fx);
        auto views = [&] {
            int n = 0;
            for (const auto& e : usage->events) n += e.first == "PAGE_VIEWED";
            return n;
        };
        for (int step = 1; step <= 3; ++step) {
            const QSize size = window + QSize(10 * step, 10 * step);
            stage.window.resize(size);
            stage.nav->resize(size);
            QTest::qWait(20);
        }
        QCOMPARE(views(), 0);
        ::key(v, Qt::Key_PageDown);
        QTRY_COMPARE(views(), 1);
        QTRY_VERIFY(!v->scrolling());
        QTest::qWait(20);
        QCOMPARE(views(), 1);
        for (const auto& e : usage->events)
            if (e.first == "PAGE_VIEWED")
                QVERIFY2(e.second.value("IssuePage").toString().endsWith("|" + orientation),
                         qPrintable(e.second.value("IssuePage").toString()));
    }

    void sectionSidebar() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}, {"Sport", 2}, {"Culture", 2}});
        Pubview* v = openAtStart(stage, fx);
        // Shown once by itself at the first page.
        QTRY_VERIFY(v->sidebarShown());
        QVERIFY(v->sidebarAutoShown());
        QVERIFY(v->showOverlay());
        SectionSidebar* bar = v->sectionSidebar();
        QCOMPARE(bar->list->length(), 3);
        QCOMPARE(bar->list->selectedIndex(), 0);
        QSignalSpy spy(bar->list, &DataGroup::selectionChanged);
        bar->list->validateNow();
        QWidget* third = bar->list->rendererAt(2);
        QVERIFY(third);
        QTest::mouseClick(bar->list->viewport(), Qt::LeftButton, {}, third->geometry().center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(v->pagegroup()->section()->name, QString("Culture"));
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QVERIFY(v->sidebarShown());  // stays open
        // The overlay's tap hides it; page 1 again does not show it again.
        QTest::mouseClick(v->overlay(), Qt::LeftButton, {}, QPoint(v->overlay()->width() - 5, 50));
        QVERIFY(!v->showOverlay());
        QTRY_VERIFY(!v->sidebarShown());
        v->gotoPage("News:1");
        QTest::qWait(Pubview::SLIDE_MS + 50);
        QVERIFY(!v->sidebarShown());
        // The navigation bar's button toggles it; demonstration mode keeps it shut.
        v->toggleSectionSidebar();
        QTRY_VERIFY(v->sidebarShown());
        QVERIFY(v->overlay()->isVisible());
        v->toggleSectionSidebar();
        QTRY_VERIFY(!v->sidebarShown());
        // Closed by its button, it takes its overlay along: the page is uncovered.
        QTRY_VERIFY(!v->overlay()->isVisible());
        QVERIFY(!v->showOverlay());
        QVERIFY(v->doDemoMode("30"));
        v->showSectionSidebar();
        QTest::qWait(Pubview::SLIDE_MS + 50);
        QVERIFY(!v->sidebarShown());
        v->endDemoMode();
    }

    void closingTheDrawerUncoversThePage() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        NavbarButton* thumbs = v->navbar()->thumbnails;
        QTest::mouseClick(thumbs, Qt::LeftButton);
        QTRY_VERIFY(v->overlay()->isVisible());
        QTest::qWait(Pubview::SLIDE_MS + 50);
        // The button closes the drawer again, and its overlay with it.
        QTest::mouseClick(thumbs, Qt::LeftButton);
        QTRY_VERIFY(!v->overlay()->isVisible());
        QVERIFY(!v->showOverlay());
    }

    void oneSectionShowsNoSidebar() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        QTest::qWait(Pubview::SLIDE_MS + 50);
        QVERIFY(v->sidebarAutoShown());
        QVERIFY(!v->sidebarShown());
        v->toggleSectionSidebar();
        EventDispatcher::dispatch(v->pagegroup(), *std::make_shared<Event>(C::SHOW_SECTION_SIDEBAR, true));
        QTest::qWait(Pubview::SLIDE_MS + 50);
        QVERIFY(!v->sidebarShown());
        QVERIFY(!v->showOverlay());
    }

    void tapsToggleTheBarOnAndroid_data() {
        QTest::addColumn<bool>("annotating");
        QTest::newRow("reading") << false;
        QTest::newRow("annotation mode: a tap shows, never hides") << true;
    }
    void tapsToggleTheBarOnAndroid() {
        QFETCH(bool, annotating);
        Runtime::setPlatform(Runtime::Platform::Android);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        NavBar2* bar = v->navbar();
        QVERIFY(bar->isVisible());
        AP::i()->setInAnnotationMode(annotating);
        auto tap = [&] {
            QWidget* vp = v->pagegroup()->viewport();
            QTest::mouseClick(vp, Qt::LeftButton, {}, vp->rect().center());
            QTest::qWait(PageGroup::DOUBLE_CLICK_SPEED + 100);
            QTest::qWait(Pubview::SLIDE_MS + 100);
        };
        tap();
        QCOMPARE(bar->isVisible(), annotating);
        if (!annotating) {
            tap();
            QVERIFY(bar->isVisible());
            // During a page turn a tap does nothing.
            QVERIFY(v->pageRight());
            QWidget* vp = v->pagegroup()->viewport();
            QTest::mouseClick(vp, Qt::LeftButton, {}, vp->rect().center());
            QTRY_VERIFY(!v->scrolling());
            QTest::qWait(PageGroup::DOUBLE_CLICK_SPEED + Pubview::SLIDE_MS);
            QVERIFY(bar->isVisible());
        }
        AP::i()->setInAnnotationMode(false);
        Runtime::setPlatform(Runtime::Platform::Linux);
    }

    // The periodical's "hide_toolbars_initially" and the alternate toggle by
    // vertical swipes act on devices only; on desktop the bar always stays.
    void mobileBarSwitches_data() {
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("hideInitially");
        QTest::addColumn<bool>("alternateToggle");
        QTest::newRow("android, hidden at first") << true << true << false;
        QTest::newRow("android, swipes toggle") << true << false << true;
        QTest::newRow("android, swipes without the switch") << true << false << false;
        QTest::newRow("desktop ignores both") << false << true << true;
    }
    void mobileBarSwitches() {
        QFETCH(bool, android);
        QFETCH(bool, hideInitially);
        QFETCH(bool, alternateToggle);
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        AP* ap = AP::i();
        ap->periodical_props = QJsonObject{
            {"daily", QJsonObject{{"hide_toolbars_initially", hideInitially ? "true" : "false"}}}};
        ap->alternateNavBarToggle = alternateToggle;
        auto restore = qScopeGuard([ap] {
            ap->periodical_props = {};
            ap->alternateNavBarToggle = false;
            Runtime::setPlatform(Runtime::Platform::Linux);
        });
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        auto model = fx.pubModel(7700 + m_guid);
        model->setPeriodicalId("daily");
        Pubview* v = stage.open(model);
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(),
                                 10000);
        QTest::qWait(Pubview::SLIDE_MS + 100);
        NavBar2* bar = v->navbar();
        QCOMPARE(bar->isVisible(), !(android && hideInitially));
        QWidget* vp = v->pagegroup()->viewport();
        auto swipe = [&](int dy) {
            const QPoint from = vp->rect().center() - QPoint(0, dy / 2);
            QTest::mousePress(vp, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 5; ++step) {
                QMouseEvent move(QEvent::MouseMove, from + QPoint(0, dy * step / 5), vp->mapToGlobal(from + QPoint(0, dy * step / 5)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vp, &move);
            }
            QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(0, dy));
            QTest::qWait(PageGroup::DOUBLE_CLICK_SPEED + Pubview::SLIDE_MS + 100);
        };
        const bool before = bar->isVisible();
        swipe(-200);  // upwards
        QCOMPARE(bar->isVisible(), (android && alternateToggle) ? false : before);
        swipe(200);  // downwards
        QCOMPARE(bar->isVisible(), (android && alternateToggle) ? true : before);
        QCOMPARE(v->pagegroup()->currentPage(), 1);  // no swipe turned a page
    }

    // "force_portrait" holds a device's stage in portrait while the issue is
    // shown; without it the stage turns again. A desktop window keeps its shape.
    void forcePortrait_data() {
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("portraitHeld");
        QTest::newRow("android, forced") << true << true << true;
        QTest::newRow("android, not forced") << true << false << false;
        QTest::newRow("desktop, forced") << false << true << false;
    }
    void forcePortrait() {
        QFETCH(bool, android);
        QFETCH(bool, force);
        QFETCH(bool, portraitHeld);
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        AP* ap = AP::i();
        ap->periodical_props = QJsonObject{{"daily", QJsonObject{{"force_portrait", force ? "true" : "false"}}}};
        auto app = std::make_unique<TabbedViewNavigatorApplication>();
        app->resize(900, 600);
        // As another screen may have left it: held in portrait.
        app->setAutoOrients(false);
        app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Portrait);
        auto restore = qScopeGuard([ap] {
            ap->periodical_props = {};
            Runtime::setPlatform(Runtime::Platform::Linux);
        });
        const bool wasPortrait = !app->autoOrients();
        {
            Stage stage;
            ViewerFixture fx = fixture({{"News", 2}});
            auto model = fx.pubModel(7800 + m_guid);
            model->setPeriodicalId("daily");
            Pubview* v = stage.open(model);
            QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(),
                                     10000);
            if (android) {
                QCOMPARE(!app->autoOrients(), portraitHeld);
                QCOMPARE(app->aspectRatio() == TabbedViewNavigatorApplication::AspectRatio::Portrait, portraitHeld);
            } else {
                QCOMPARE(!app->autoOrients(), wasPortrait);  // untouched
            }
        }
        PopUpManager::setStage(nullptr);
    }

    // ---- keys and closing ----

    void escapeOrder() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage("News:2", false);
        PageGroup* strip = v->pagegroup();
        // Zoomed: swallowed, nothing else.
        strip->zoomTo(2);
        strip->resetZoomingState();
        QTRY_VERIFY(strip->zoomed());
        key(v, Qt::Key_Escape);
        QCOMPARE(stage.nav->activeView(), v);
        QVERIFY(strip->zoomed());
        strip->unzoom(strip->getCurrentPageContainer(), false);
        strip->resetZoomingState();
        QTRY_VERIFY(!strip->zoomed());
        // A callout open: it closes.
        QTest::mouseClick(v->navbar()->zoomButton, Qt::LeftButton);
        QVERIFY(v->navbar()->zoomCallout());
        key(v, Qt::Key_Escape);
        QVERIFY(!v->navbar()->zoomCallout());
        QCOMPARE(stage.nav->activeView(), v);
        // Full screen: back to normal.
        stage.window.showFullScreen();
        QVERIFY(stage.window.isFullScreen());
        key(v, Qt::Key_Escape);
        QVERIFY(!stage.window.isFullScreen());
        QCOMPARE(stage.nav->activeView(), v);
        // Else the issue closes, with its last page stored.
        key(v, Qt::Key_Escape);
        QTRY_COMPARE(stage.nav->length(), 1);
        QCOMPARE(fx.pubModel().get() != nullptr, true);
        QCOMPARE(v->pub()->last_page_viewed(), QString("News:2"));
        QVERIFY(!AP::i()->viewingPublication);
        QVERIFY(!v->keyHandlerInstalled());
    }

    void thumbnailCallout() {
        AP::i()->usePagePickerSlider.set(true);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}});
        Pubview* v = openAtStart(stage, fx);
        auto* callout = new Callout;
        callout->setDeleteOnClose(false);
        callout->setContent(new QLabel("pages"));
        v->setThumbnailCallout(callout);
        QTest::mouseClick(v->navbar()->thumbnails, Qt::LeftButton);
        QVERIFY(callout->isOpen());
        QCOMPARE(callout->anchor(), v->navbar()->thumbnails);
        // Escape closes the callout, not the issue; the keys stay the viewer's.
        key(v, Qt::Key_Escape);
        QVERIFY(!callout->isOpen());
        QCOMPARE(stage.nav->activeView(), v);
        QVERIFY(v->keyHandlerInstalled());
        // A page chosen in it is a go-to that records the jump back.
        QTest::mouseClick(v->navbar()->thumbnails, Qt::LeftButton);
        QVERIFY(callout->isOpen());
        callout->close(true, QVariant::fromValue(GotoPageEvent::create("News:3")));
        QCOMPARE(v->pagegroup()->currentPage(), 3);
        QCOMPARE(v->navbar()->sectionPage(), QString("News:1"));
        key(v, Qt::Key_Right);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 4);
        // A resize closes an open callout and opens it again.
        QTest::mouseClick(v->navbar()->thumbnails, Qt::LeftButton);
        QVERIFY(callout->isOpen());
        bool closedOnce = false;
        callout->closed.addOnce([&](bool, const QVariant&) { closedOnce = true; });
        stage.nav->resize(460, 700);
        QTRY_VERIFY(closedOnce);
        QTRY_VERIFY(callout->isOpen());
        callout->close(false);
        AP::i()->usePagePickerSlider.set(false);
        delete callout;
    }

    // A page's link, page-text and gallery requests are answered by the
    // viewer: its screen opens over the viewer at once, and no request passes
    // on to the application (a phone number goes to the system alone).
    void pageRequestsOpenTheirScreenOverTheViewer_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("screen");  // the class of the pushed view; "" for none
        QTest::addColumn<QString>("context");
        QTest::addColumn<QStringList>("passedOn");  // the requests that reach the window
        QTest::newRow("link") << "link" << "about:blank" << "UrlView" << "help" << QStringList{};
        QTest::newRow("page text") << "pagetext" << "about:blank" << "UrlView" << "pagetext" << QStringList{};
        QTest::newRow("phone number") << "link" << "tel:+4930123" << "" << ""
                                      << QStringList{OpenExternalEvent::OPEN_EXTERNAL};
        QTest::newRow("gallery") << "gallery" << "" << "SSView" << "" << QStringList{};
    }
    void pageRequestsOpenTheirScreenOverTheViewer() {
        QFETCH(QString, request);
        QFETCH(QString, address);
        QFETCH(QString, screen);
        QFETCH(QString, context);
        QFETCH(QStringList, passedOn);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}}, true);
        Pubview* v = openAtStart(stage, fx);
        QStringList seen;
        for (const QString& type : {ShowUrlEvent::SHOW_URL, ShowGalleryEvent::SHOW_GALLERY, GotoUrlEvent::GOTOURL,
                                    ShowPageTextEvent::SHOWPAGETEXT, SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN,
                                    OpenExternalEvent::OPEN_EXTERNAL})
            listen(&stage.window, type, [&seen, type](Event&) { seen << type; }, &stage.window);
        auto slideshow = std::make_shared<AssetModel>();
        slideshow->id = "gallery";
        if (request == "link") {
            GotoUrlEvent e(address);
            EventDispatcher::dispatch(v->pagegroup(), e);
        } else if (request == "pagetext") {
            ShowPageTextEvent e(nullptr, address);
            EventDispatcher::dispatch(v->pagegroup(), e);
        } else {
            SlideshowFullscreenEvent e(SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN, slideshow, 2);
            EventDispatcher::dispatch(v->pagegroup(), e);
        }
        QCOMPARE(seen, passedOn);
        if (screen.isEmpty()) {
            QCOMPARE(stage.nav->length(), 2);
            QCOMPARE(stage.nav->activeView(), v);
            return;
        }
        QCOMPARE(stage.nav->length(), 3);
        View* top = stage.nav->activeView();
        QCOMPARE(QString(top->metaObject()->className()), screen);
        QCOMPARE(stage.nav->context(), context);
        if (screen == "UrlView") {
            QCOMPARE(top->data().toString(), address);
        } else {
            const QVariantMap record = top->data().toMap();
            QCOMPARE(record.value("asset").value<std::shared_ptr<AssetModel>>(), slideshow);
            QCOMPARE(record.value("slideNumber").toInt(), 2);
            QVERIFY(record.value("isArabic").toBool());  // the issue reads right to left
        }
    }

    void returnsFromPoppedViews_data() {
        QTest::addColumn<QVariant>("returned");
        QTest::addColumn<int>("page");  // 0: the issue closed
        QTest::addColumn<QString>("jumpBack");
        QTest::newRow("a go-to") << QVariant::fromValue(GotoPageEvent::create("News:3")) << 3 << "News:2";
        QTest::newRow("exit") << QVariant(QString("exit")) << 0 << "";
        QTest::newRow("nothing") << QVariant() << 2 << "";
        QTest::newRow("something unknown") << QVariant(42) << 2 << "";
    }
    void returnsFromPoppedViews() {
        QFETCH(QVariant, returned);
        QFETCH(int, page);
        QFETCH(QString, jumpBack);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}});
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage("News:2", false);
        stage.nav->pushView(new ReturningView(returned));
        QTRY_VERIFY(!v->isActive());
        stage.nav->popView();
        if (page == 0) {
            QTRY_COMPARE(stage.nav->length(), 1);
            return;
        }
        QTRY_VERIFY(v->isActive());
        QCOMPARE(stage.nav->activeView(), v);
        QCOMPARE(v->pagegroup()->currentPage(), page);
        QCOMPARE(v->navbar()->sectionPage(), jumpBack);
    }

    // While a long manifest is read, its first spread stands in: shown with
    // its previews, taking no input and storing no page. Then the model
    // takes its place at the same page, or, when the manifest proves
    // unreadable, the viewer closes with the reader's message.
    void firstSpreadStandsInWhileTheManifestIsRead_data() {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("the model follows") << true << false;
        QTest::newRow("the model follows, right to left") << true << true;
        QTest::newRow("the manifest proves unreadable") << false << false;
    }
    void firstSpreadStandsInWhileTheManifestIsRead() {
        QFETCH(bool, readable);
        QFETCH(bool, rtl);
        Stage stage({1024, 700});
        ViewerFixture fx = fixture({{"News", 3}}, rtl);
        // Filler ahead of the pages makes the whole read take a while.
        QString xml = fx.manifest();
        const QString filler = "<Filler>" + QString("<f a=\"1\"/>").repeated(200000) + "</Filler>";
        xml.insert(xml.indexOf('>', xml.indexOf("<Issue")) + 1, filler + (readable ? "" : "&unknown;"));
        ViewerFixture::writeFile(fx.folder + "/index.xml", xml.toUtf8());
        auto model = fx.pubModel(7500 + m_guid);
        Pubview* v = stage.open(model);
        PageGroup* strip = v->pagegroup();
        QTRY_VERIFY_WITH_TIMEOUT(strip->showingAhead(), 10000);
        QVERIFY(!v->publication()->initialized);
        QCOMPARE(strip->isArabic(), rtl);
        auto* spread = dynamic_cast<PageSpreadComponent*>(strip->getCurrentPageContainer());
        QVERIFY(spread);
        // Page 1 alone; the model shows it later in the same place.
        const bool onRight = spread->rightside()->page() != nullptr;
        PageComponent* shown = onRight ? spread->rightside() : spread->leftside();
        PageComponent* blank = onRight ? spread->leftside() : spread->rightside();
        QVERIFY(shown->page() && !blank->page() && shown->previewLoaded());
        QCOMPARE(shown->page()->id, QString("p_News_1"));
        // The viewer grows in height while the stand-in shows (as when the
        // tab bar goes once the viewer has slid in).
        stage.window.resize(1024, 760);
        stage.nav->resize(1024, 760);
        QTRY_COMPARE(v->height(), 760);
        QVERIFY(strip->showingAhead());
        QCOMPARE(strip->getCurrentPageContainer(), spread);
        auto onScreen = [strip](PageComponent* c) {
            return strip->mapFromScene(c->mapRectToScene(c->imageBox())).boundingRect();
        };
        const QRect shownAt = onScreen(shown);
        key(v, Qt::Key_PageDown);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, strip->viewport()->rect().center());
        QCOMPARE(strip->currentIndex(), 0);
        QVERIFY(!strip->zoomed());
        QVERIFY(model->last_page_viewed().isEmpty());
        auto* alerts = static_cast<RecordingAlertPresenter*>(C::alertPresenter());
        if (!readable) {
            QTRY_COMPARE_WITH_TIMEOUT(alerts->alerts.size(), 1, 60000);
            const QString localized = RM::s("publication.openError");
            QCOMPARE(alerts->alerts.first().message,
                     localized.isNull()
                         ? "This issue cannot be opened. Please delete it and download it again."
                         : localized);
            QTRY_COMPARE(stage.nav->length(), 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(v->publication()->initialized, 60000);
        QVERIFY(!strip->showingAhead());
        QCOMPARE(strip->section(), v->publication()->sections.first());
        QCOMPARE(strip->section()->pages.size(), 3);
        QCOMPARE(strip->currentPage(), 1);
        auto* modelSpread = dynamic_cast<PageSpreadComponent*>(strip->getCurrentPageContainer());
        QVERIFY(modelSpread);
        PageComponent* page1 = onRight ? modelSpread->rightside() : modelSpread->leftside();
        QVERIFY(page1->page() && page1->page()->id == "p_News_1" && page1->previewLoaded());
        QCOMPARE(onScreen(page1), shownAt);
        QCOMPARE(model->last_page_viewed(), QString("News:1"));
        QVERIFY(alerts->alerts.isEmpty());
        // The model's pages turn.
        key(v, Qt::Key_PageDown);
        QTRY_COMPARE(strip->currentPage(), 2);
    }

    void closingWhileLoadingCancelsIt() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}});
        auto model = fx.pubModel(7000 + m_guid);
        model->setLastPageViewed("News:2");
        Pubview* v = stage.open(model);
        QPointer<Pubview> guard(v);
        v->closeView();  // before the manifest is read
        QTRY_COMPARE(stage.nav->length(), 1);
        QTest::qWait(300);
        QVERIFY(!openConfirm());
        QVERIFY(!AP::i()->viewingPublication);
        if (guard) QCOMPARE(guard->pagegroup()->elementCount(), 0);
    }

    void closingWhileTheVersionPickerIsUp() {
        Stage stage;
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"Morning", 2}};
        fx.write("morning.xml");
        fx.sections = {{"Evening", 3}};
        fx.write("evening.xml");
        ViewerFixture::writeFile(fx.folder + "/versions.xml",
                                 "<versions><version projectName=\"Morning\" fileName=\"morning.xml\"/>"
                                 "<version projectName=\"Evening\" fileName=\"evening.xml\"/></versions>");
        Pubview* v = stage.open(fx.pubModel(7100 + m_guid));
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<PublicationVersionPicker>(), 10000);
        const auto pub = v->publication();
        v->closeView();
        QTRY_COMPARE(stage.nav->length(), 1);
        QVERIFY(!openPopup<PublicationVersionPicker>());
        QTest::qWait(300);
        // No version was opened for a screen that is gone.
        QVERIFY(!pub->initialized);
        QVERIFY(!openConfirm());
    }

    void versionPickerClosedWithoutAChoiceOpensTheFirstVersion_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("back key") << "back";
        QTest::newRow("press outside") << "press";
    }
    void versionPickerClosedWithoutAChoiceOpensTheFirstVersion() {
        QFETCH(QString, how);
        // The application's stage, which routes Escape and the back key.
        TabbedViewNavigatorApplication app;
        app.resize(480, 720);
        auto* nav = new ViewNavigator;
        nav->setFirstView([] { return new View; });
        app.addNavigator(nav);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"Morning", 2}};
        fx.write("morning.xml");
        fx.sections = {{"Evening", 3}};
        fx.write("evening.xml");
        ViewerFixture::writeFile(fx.folder + "/versions.xml",
                                 "<versions><version projectName=\"Morning\" fileName=\"morning.xml\"/>"
                                 "<version projectName=\"Evening\" fileName=\"evening.xml\"/></versions>");
        auto* v = new Pubview;
        nav->pushView(v, QVariant::fromValue(fx.pubModel(7300 + m_guid)));
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<PublicationVersionPicker>(), 10000);
        auto* picker = openPopup<PublicationVersionPicker>();
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : picker;
        if (how == "escape") QTest::keyClick(focus, Qt::Key_Escape);
        else if (how == "back") QTest::keyClick(focus, Qt::Key_Back);
        else QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, QPoint(8, 8));
        QTRY_VERIFY(!openPopup<PublicationVersionPicker>());
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->section() && !v->pagegroup()->showingAhead(), 10000);
        QCOMPARE(v->pagegroup()->section()->name, QString("Morning"));
        QCOMPARE(v->publication()->currentVersion, QString("Morning"));
        // Closing the picker only closes the picker: the issue stays open.
        QCOMPARE(nav->activeView(), v);
        v->closeView();
        QTRY_COMPARE(nav->length(), 1);
    }

    void versionPickerOpensEachVersion_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("section");
        QTest::newRow("first version") << 0 << "Morning";
        QTest::newRow("second version") << 1 << "Evening";
    }
    void versionPickerOpensEachVersion() {
        QFETCH(int, row);
        QFETCH(QString, section);
        Stage stage;
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"Morning", 2}};
        fx.write("morning.xml");
        fx.sections = {{"Evening", 3}};
        fx.write("evening.xml");
        ViewerFixture::writeFile(fx.folder + "/versions.xml",
                                 "<versions><version projectName=\"Morning\" fileName=\"morning.xml\"/>"
                                 "<version projectName=\"Evening\" fileName=\"evening.xml\"/></versions>");
        Pubview* v = stage.open(fx.pubModel(7200 + m_guid));
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<PublicationVersionPicker>(), 10000);
        auto* picker = openPopup<PublicationVersionPicker>();
        QCOMPARE(picker->list->length(), 2);
        picker->list->validateNow();
        QWidget* r = picker->list->rendererAt(row);
        QVERIFY(r);
        QTest::mouseClick(picker->list->viewport(), Qt::LeftButton, {}, r->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->section() && !v->pagegroup()->showingAhead(), 10000);
        QCOMPARE(v->pagegroup()->section()->name, section);
        QCOMPARE(v->pagegroup()->currentPage(), 1);
    }

    // ---- demonstration mode ----

    void demoDelays_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("5") << "5" << true;
        QTest::newRow("1") << " 1 " << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a fraction") << "0.5" << false;
        QTest::newRow("too large for the timer") << "99999999999" << false;
    }
    void demoDelays() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}});
        Pubview* v = openAtStart(stage, fx);
        auto* alerts = static_cast<RecordingAlertPresenter*>(C::alertPresenter());
        alerts->alerts.clear();
        QCOMPARE(v->doDemoMode(typed), accepted);
        QCOMPARE(AP::i()->inDemoMode.get(), accepted);
        QCOMPARE(v->demoTimer() != nullptr, accepted);
        if (accepted) QCOMPARE(v->demoTimer()->interval(), typed.trimmed().toInt() * 1000);
        QCOMPARE(alerts->alerts.size(), accepted ? 0 : 1);
        v->endDemoMode();
        QVERIFY(!AP::i()->inDemoMode.get());
    }

    void demoModeTurnsAndWraps() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}, {"Sport", 2}});
        Pubview* v = openAtStart(stage, fx);
        QTRY_VERIFY(v->sidebarShown());
        key(v, Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier);
        auto* dialog = openPopup<DemoConfirm>();
        QVERIFY(dialog);
        QCOMPARE(v->demoModePopup(), dialog);
        // Keys typed into the dialog are the dialog's.
        key(v, Qt::Key_Right);
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        dialog->close(true, QString("1"));
        QVERIFY(AP::i()->inDemoMode.get());
        QTRY_COMPARE_WITH_TIMEOUT(v->pagegroup()->currentPage(), 2, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(v->pagegroup()->currentPage(), 3, 2500);
        // After the last page: page 1 of the same section.
        QTRY_COMPARE_WITH_TIMEOUT(v->pagegroup()->currentPage(), 1, 2500);
        QCOMPARE(v->pagegroup()->section()->name, QString("News"));
        key(v, Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(!AP::i()->inDemoMode.get());
        QVERIFY(!v->demoTimer());
        SimpleConfirm* ended = openConfirm();
        QVERIFY(ended);
        QCOMPARE(ended->messageText.get(),
                 RM::s("demoMode.ended").isEmpty() ? ended->messageText.get() : RM::s("demoMode.ended"));
        const int page = v->pagegroup()->currentPage();
        QTest::qWait(1300);
        QCOMPARE(v->pagegroup()->currentPage(), page);
    }

    // ---- the desktop HTML panel ----

    void htmlPanel_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("up");
        QTest::newRow("no entry page: closes at once") << int(ScriptedPanel::Outcome::NoEntry) << false;
        QTest::newRow("load error: closes") << int(ScriptedPanel::Outcome::Fails) << false;
        QTest::newRow("loads: slides up and takes the keys") << int(ScriptedPanel::Outcome::Loads) << true;
    }
    void htmlPanel() {
        QFETCH(int, outcome);
        QFETCH(bool, up);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        QPointer<ScriptedPanel> panel;
        v->setHtmlPanelFactory([&panel, outcome](QWidget* parent) {
            panel = new ScriptedPanel(parent, ScriptedPanel::Outcome(outcome));
            return panel.data();
        });
        ShowHtmlEvent request(std::make_shared<MarkupModel>(), ShowHtmlEvent::SHOW, true);
        EventDispatcher::dispatch(v->pagegroup(), request);
        QTest::qWait(Pubview::SLIDE_MS + 100);
        QCOMPARE(v->webviewInView(), up);
        QCOMPARE(v->keyHandlerInstalled(), !up);
        if (!up) {
            // The keys are the viewer's again.
            key(v, Qt::Key_Right);
            QTRY_COMPARE(v->pagegroup()->currentPage(), 2);
            return;
        }
        QTRY_COMPARE(panel->shown, 1);
        key(v, Qt::Key_Right);
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        emit panel->closeMe();
        QVERIFY(!v->webviewInView());
        QVERIFY(v->keyHandlerInstalled());
        QTRY_VERIFY(!v->webviewContainer()->isVisible());
    }

    void sidebarThumbnailRetriesEnd() {
        // A thumbnail that is not there yet: read again while shown, never once hidden.
        const QString file = m_storage + "/late-thumbnail.jpg";
        QFile::remove(file);
        auto section = std::make_shared<Section>(std::weak_ptr<Publication>());
        section->name = "Sport";
        auto page = std::make_shared<PageModel>();
        page->thumbnailFile = file;
        page->thumbnailUrl = PageModel::fileUrl(file);
        section->pages << page;
        ViewerContext viewer(AP::i(), SwfWorkerManager::instance());
        QWidget host;
        ViewerContext::lend(&host, &viewer);  // as the viewer lends its sidebar
        host.resize(240, 240);
        auto* r = new SectionSidebarRenderer(&host);
        r->resize(220, 200);
        host.show();
        r->setData(QVariant::fromValue(section));
        QCOMPARE(r->imageSource(), page->thumbnailUrl);
        QTRY_VERIFY(r->reloadCount() >= 2);
        host.hide();
        QVERIFY(!r->reloadPending());
        const int reloads = r->reloadCount();
        QTest::qWait(3 * SectionSidebarRenderer::RELOAD_DELAY_MS);
        QCOMPARE(r->reloadCount(), reloads);
        // Shown again, the file written by the preview worker appears.
        QImage thumb(60, 80, QImage::Format_RGB32);
        thumb.fill(Qt::darkCyan);
        QVERIFY(thumb.save(file, "JPG"));
        host.show();
        SwfWorkerManager::instance()->pageProcessed.dispatch(file);
        QTRY_VERIFY(!r->image->image().isNull());
        QTest::qWait(3 * SectionSidebarRenderer::RELOAD_DELAY_MS);
        QVERIFY(!r->reloadPending());
    }

    // ---- the tools on their own ----

    void navBarLooks_data() {
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<int>("sections");
        QTest::addColumn<QSize>("stage");
        QTest::newRow("normal") << false << 2 << QSize(900, 600);
        QTest::newRow("customer look, two sections, wide") << true << 2 << QSize(900, 600);
        QTest::newRow("customer look, one section, tall") << true << 1 << QSize(500, 800);
    }
    void navBarLooks() {
        QFETCH(bool, kolwen);
        QFETCH(int, sections);
        QFETCH(QSize, stage);
        AP::i()->qvStyle = kolwen;
        QWidget window;
        window.resize(stage);
        auto* bar = new NavBar2(*new ViewerContext(AP::i(), nullptr, &window), &window);
        bar->resize(stage.width(), bar->height());
        auto pub = std::make_shared<Publication>(nullptr);
        for (int i = 0; i < sections; ++i) pub->sections << std::make_shared<Section>(pub);
        bar->setPub(pub);
        window.show();
        QCOMPARE(bar->currentState(), kolwen ? NavBar2::KOLWEN : NavBar2::NORMAL);
        // The other look's buttons are never made.
        QCOMPARE(bar->back != nullptr, !kolwen);
        QCOMPARE(bar->zoomButton != nullptr, !kolwen);
        QCOMPARE(bar->zoomButtonQv != nullptr, kolwen);
        QCOMPARE(bar->sectionSidebarToggle != nullptr, kolwen);
        if (kolwen) {
            QCOMPARE(bar->sectionSidebarToggle->isVisible(), sections > 1);
            QCOMPARE(bar->fitWidthToggleQv->isVisible(), stage.width() > stage.height());
        }
        QSignalSpy back(bar, &NavBar2::backPressed);
        QSignalSpy thumbs(bar, &NavBar2::thumbnailsClicked);
        AP::i()->setInAnnotationMode(true);
        QWidget* backButton = kolwen ? static_cast<QWidget*>(bar->backQv) : bar->back;
        QTest::mouseClick(backButton, Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        QVERIFY(!AP::i()->inAnnotationMode());
        QWidget* thumbsButton = kolwen ? static_cast<QWidget*>(bar->thumbnailsQv) : bar->thumbnails;
        QTest::mouseClick(thumbsButton, Qt::LeftButton);
        QCOMPARE(thumbs.count(), 1);
        QCOMPARE(thumbs.first().first().value<QWidget*>(), thumbsButton);
        // The full-screen glyph and the back button follow the stage.
        QCOMPARE(bar->fullscreenBtnText(), QString(QChar(NavBar2::GLYPH_EXPAND)));
        window.showFullScreen();
        QTRY_COMPARE(bar->fullscreenBtnText(), QString(QChar(NavBar2::GLYPH_COMPRESS)));
        if (!kolwen) QVERIFY(!bar->back->isVisible());
        QSignalSpy normal(bar, &NavBar2::toNormalScreen);
        QTest::mouseClick(kolwen ? bar->fullscreenBtnQv : bar->fullscreenBtn, Qt::LeftButton);
        QCOMPARE(normal.count(), 1);
        window.showNormal();
        QTRY_COMPARE(bar->fullscreenBtnText(), QString(QChar(NavBar2::GLYPH_EXPAND)));
        if (!kolwen) QVERIFY(bar->back->isVisible());
        AP::i()->qvStyle = false;
    }

    // ---- the audio bar's room ----

    void audioBarTakesItsRoomFromThePages_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait, single pages") << QSize(480, 720);
        QTest::newRow("landscape, spreads") << QSize(1000, 700);
    }
    void audioBarTakesItsRoomFromThePages() {
        QFETCH(QSize, size);
        Stage stage(size);
        ViewerFixture fx = fixture({{"News", 3}});
        Pubview* v = openAtStart(stage, fx);
        PageGroup* strip = v->pagegroup();
        AudioBar* bar = v->findChild<MusicControls*>()->audioBar();
        QVERIFY(!bar->isVisible());
        QCOMPARE(strip->geometry().bottom(), v->rect().bottom());
        v->context()->musicPlayer()->soundLoaded.dispatch();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry().bottom(), v->rect().bottom());
        // Neither the strip nor the page's picture lies under the bar.
        QVERIFY(strip->geometry().bottom() < bar->geometry().top());
        PageComponent* page = strip->pageComponent(1);
        QVERIFY(page);
        QTRY_VERIFY2(pictureInViewer(v, page).bottom() <= bar->y() + 0.5,
                     qPrintable(QString("%1 / %2").arg(pictureInViewer(v, page).bottom()).arg(bar->geometry().top())));
        QVERIFY(pictureInViewer(v, page).top() >= strip->geometry().top());
        const QString shots = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/screens/viewer";
        QDir().mkpath(shots);
        v->grab().save(shots + "/audio-bar-" + QTest::currentDataTag() + ".png");
        // Nothing loaded any more: the bar goes and the pages take the room back.
        v->context()->musicPlayer()->soundUnloaded.dispatch();
        QVERIFY(!bar->isVisible());
        QCOMPARE(strip->geometry().bottom(), v->rect().bottom());
    }

    // ---- coming back to the issue ----

    void returnShowsTheLivePageAgain_data() {
        QTest::addColumn<bool>("tableOfContents");
        QTest::newRow("table of contents left without a choice") << true;
        QTest::newRow("another screen pushed and popped") << false;
    }
    void returnShowsTheLivePageAgain() {
        QFETCH(bool, tableOfContents);
        Stage stage;
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"News", 3}};
        fx.sections[0].markups[1] = GOTO_MARKUP;
        fx.assets = GOTO_ASSET;
        fx.previewSize = {120, 156};
        fx.write();
        Pubview* v = openAtStart(stage, fx);
        PageComponent* page = v->pagegroup()->pageComponent(1);
        QVERIFY(page);
        MarkupLayer* markups = markupLayerOf(page);
        QVERIFY(markups);
        QTRY_VERIFY_WITH_TIMEOUT(page->vectorShown(), 10000);
        QVERIFY(markups->markupsShown());
        if (tableOfContents) {
            OpenTableOfContentsEvent open(OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS, true);
            EventDispatcher::dispatch(v->pagegroup(), open);
        } else {
            stage.nav->pushView(new ReturningView(QVariant()));
        }
        QTRY_VERIFY(!v->isActive());
        QCOMPARE(stage.nav->length(), 3);
        stage.nav->popView();
        QTRY_VERIFY(v->isActive());
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QTRY_VERIFY(page->vectorShown());
        QVERIFY(markups->markupsShown());
    }

    // ---- desktop habits ----

    void readingKeys_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("page down turns forward") << false << int(Qt::Key_PageDown) << "News:1" << "News:2";
        QTest::newRow("space turns forward") << false << int(Qt::Key_Space) << "News:2" << "News:3";
        QTest::newRow("page up turns back") << false << int(Qt::Key_PageUp) << "News:2" << "News:1";
        QTest::newRow("right to left: page down turns forward") << true << int(Qt::Key_PageDown) << "News:1"
                                                                << "News:2";
        QTest::newRow("right to left: page up turns back") << true << int(Qt::Key_PageUp) << "News:3" << "News:2";
        QTest::newRow("home: the issue's first page") << false << int(Qt::Key_Home) << "Sport:2" << "News:1";
        QTest::newRow("end: the issue's last page") << false << int(Qt::Key_End) << "News:1" << "Sport:2";
    }
    void readingKeys() {
        QFETCH(bool, rtl);
        QFETCH(int, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}, {"Sport", 2}}, rtl);
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage(from, false);
        QCOMPARE(v->publication()->lastPageViewed(), from);
        ::key(v, Qt::Key(key));
        QTRY_COMPARE(v->publication()->lastPageViewed(), to);
        QTRY_VERIFY(!v->scrolling());
        QCOMPARE(v->publication()->lastPageViewed(), to);
    }

    // Turning past a section's last page goes on into the next section, and
    // back past its first page into the previous one; only the issue's ends stop.
    void turnsGoOnIntoTheNeighbouringSection_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("right key at a section's end") << false << "Right" << "News:3" << "Sport:1";
        QTest::newRow("page down at a section's end") << false << "PageDown" << "News:3" << "Sport:1";
        QTest::newRow("left key at a section's start") << false << "Left" << "Sport:1" << "News:3";
        QTest::newRow("bar's right button at a section's end") << false << "barRight" << "News:3" << "Sport:1";
        QTest::newRow("bar's left button at a section's start") << false << "barLeft" << "Sport:1" << "News:3";
        QTest::newRow("a section without pages is passed over") << false << "Right" << "Sport:2" << "Arts:1";
        QTest::newRow("right key at the issue's end") << false << "Right" << "Arts:1" << "Arts:1";
        QTest::newRow("left key at the issue's start") << false << "Left" << "News:1" << "News:1";
        QTest::newRow("right to left: left key at a section's end") << true << "Left" << "News:3" << "Sport:1";
        QTest::newRow("right to left: right key at a section's start") << true << "Right" << "Sport:1" << "News:3";
    }
    void turnsGoOnIntoTheNeighbouringSection() {
        QFETCH(bool, rtl);
        QFETCH(QString, how);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 3}, {"Sport", 2}, {"Empty", 0}, {"Arts", 1}}, rtl);
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage(from, false);
        QCOMPARE(v->publication()->lastPageViewed(), from);
        if (how.startsWith(QLatin1String("bar"))) {
            NavbarButton* b = how == QLatin1String("barRight") ? v->navbar()->pageRightBtn : v->navbar()->pageLeftBtn;
            QVERIFY(b && b->isVisible());
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            ::key(v, how == QLatin1String("Right")  ? Qt::Key_Right
                     : how == QLatin1String("Left") ? Qt::Key_Left
                                                    : Qt::Key_PageDown);
        }
        QTRY_COMPARE(v->publication()->lastPageViewed(), to);
        QTRY_VERIFY(!v->scrolling());
        QCOMPARE(v->publication()->lastPageViewed(), to);
        QCOMPARE(v->pagegroup()->section()->name, to.section(QLatin1Char(':'), 0, 0));
        // A turn is no jump: it leaves no way back on the bar.
        QVERIFY(v->navbar()->sectionPage().isEmpty());
    }

    // The open sidebar marks the section being read, wherever the reader went.
    void openSidebarMarksTheSectionBeingRead_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("marked");
        QTest::newRow("turned past a section's end") << "News:2" << int(Qt::Key_Right) << 1;
        QTest::newRow("turned back past a section's start") << "Sport:1" << int(Qt::Key_Left) << 0;
        QTest::newRow("to the issue's end") << "News:1" << int(Qt::Key_End) << 2;
    }
    void openSidebarMarksTheSectionBeingRead() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, marked);
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}, {"Sport", 2}, {"Culture", 2}});
        Pubview* v = openAtStart(stage, fx);
        QTRY_VERIFY(v->sidebarShown());
        v->gotoPage(from, false);
        v->hideSectionSidebar();
        QTRY_VERIFY(!v->sidebarShown());
        v->showSectionSidebar();
        QTRY_VERIFY(v->sidebarShown());
        ::key(v, Qt::Key(key));
        QTRY_VERIFY(!v->scrolling());
        QTRY_COMPARE(v->sectionSidebar()->list->selectedIndex(), marked);
        QCOMPARE(v->pagegroup()->section()->name, fx.sections[marked].name);
    }

    // Only the bar's buttons rest after a turn: a key pressed as the turn ends turns again.
    void arrowKeysAreNotHeldBackAfterATurn() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 4}});
        Pubview* v = openAtStart(stage, fx);
        bool pressed = false;
        connect(v->pagegroup(), &PageGroup::turnFinished, v, [&] {
            if (pressed) return;
            pressed = true;
            ::key(v, Qt::Key_Right);
        });
        ::key(v, Qt::Key_Right);
        QTRY_VERIFY(pressed);
        QTRY_COMPARE(v->pagegroup()->currentPage(), 3);
        // The bar's buttons take taps again once the second turn has rested.
        QTRY_VERIFY(!v->scrolling());
        QVERIFY(v->navbar()->pageRightBtn->takesTaps());
    }

    void pointerShowsTheHandOverTappableMarkups() {
        Stage stage({1000, 700});
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"News", 3}};
        fx.sections[0].markups[1] = GOTO_MARKUP;
        fx.assets = GOTO_ASSET;
        fx.previewSize = {120, 156};
        fx.write();
        Pubview* v = openAtStart(stage, fx);
        PageGroup* strip = v->pagegroup();
        PageComponent* page = strip->pageComponent(1);
        QVERIFY(page);
        QTRY_VERIFY(markupLayerOf(page) && markupLayerOf(page)->markupsShown());
        QWidget* vp = strip->viewport();
        QTest::mouseMove(vp, viewportPoint(strip, page, {250, 200}));
        QTRY_COMPARE(vp->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(vp, viewportPoint(strip, page, {600, 900}));
        QTRY_COMPARE(vp->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(vp, viewportPoint(strip, page, {120, 120}));
        QTRY_COMPARE(vp->cursor().shape(), Qt::PointingHandCursor);
        // In annotation mode a tap draws: no hand.
        AP::i()->setInAnnotationMode(true);
        QTest::mouseMove(vp, viewportPoint(strip, page, {130, 130}));
        QTRY_COMPARE(vp->cursor().shape(), Qt::ArrowCursor);
        AP::i()->setInAnnotationMode(false);
    }

    // A page movie with a rule across its whole foot and nothing in its top
    // corners: its bottom corners hold print, its top ones do not.
    static QByteArray footRuledPage(QSize px, int) {
        SwfBuilder b(px.width(), px.height());
        b.background(Qt::white);
        const int W = px.width() * 20, H = px.height() * 20;
        SwfShapeWriter s(1);
        s.style(-1, s.solid(QColor(20, 20, 30)), -1);
        s.rect(W / 4, H / 30, W / 2, H / 14);  // the headline, clear of the corners
        for (int i = 0; i < 20; ++i) s.rect(W / 20, H / 6 + i * H / 30, W * 9 / 10, 40);
        s.rect(0, H - H / 30, W, H / 80);  // the foot rule, edge to edge
        b.shape(1, s);
        b.place(1, 1);
        b.showFrame();
        return b.build(SwfBuilder::Compression::Zlib);
    }

    // The page-text button lies beside the page's picture where the strip
    // leaves room (a cover shown alone has the spread's empty half), else in
    // a bottom corner of the page: never over its header, never past its
    // edge or off screen, and a click on it opens the page's text.
    void pageTextButtonClearsThePage_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("room");
        QTest::addColumn<bool>("footRule");
        QTest::newRow("tall window: above the page") << QSize(480, 900) << 1 << true << false;
        QTest::newRow("wide window, right page of a spread") << QSize(1300, 700) << 3 << true << false;
        QTest::newRow("wide window, left page of a spread") << QSize(1300, 700) << 2 << true << false;
        QTest::newRow("page filling the strip, left page") << QSize(1024, 712) << 2 << false << false;
        QTest::newRow("page filling the strip, right page") << QSize(1024, 712) << 3 << false << false;
        QTest::newRow("cover alone in a spread: the empty half") << QSize(1024, 712) << 1 << true << false;
        QTest::newRow("print in every bottom corner, none on top") << QSize(1024, 712) << 3 << false << true;
    }
    void pageTextButtonClearsThePage() {
        QFETCH(QSize, size);
        QFETCH(int, page);
        QFETCH(bool, room);
        QFETCH(bool, footRule);
        Stage stage(size);
        ViewerFixture fx(m_storage, QStringLiteral("screen-%1").arg(++m_guid));
        fx.sections = {{"News", 4}};
        fx.pageText = true;
        fx.previewSize = {120, 156};
        if (footRule) fx.pageMovie = footRuledPage;
        fx.write();
        Pubview* v = openAtStart(stage, fx);
        v->gotoPage(QStringLiteral("News:%1").arg(page), false);
        PageGroup* strip = v->pagegroup();
        PageComponent* pc = strip->pageComponent(page);
        QVERIFY(pc);
        QTRY_VERIFY(pc->pageTextButtonShown());
        QGraphicsItem* button = nullptr;
        for (QGraphicsItem* child : pc->childItems())
            if (child->acceptedMouseButtons() & Qt::LeftButton && child->zValue() == 100) button = child;
        QVERIFY(button);
        const QRectF buttonRect = strip->viewportTransform().mapRect(button->sceneBoundingRect());
        QVERIFY2(QRectF(strip->viewport()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(buttonRect),
                 qPrintable(QString("the button lies on screen: %1,%2 %3x%4 in %5x%6")
                                .arg(buttonRect.x())
                                .arg(buttonRect.y())
                                .arg(buttonRect.width())
                                .arg(buttonRect.height())
                                .arg(strip->viewport()->width())
                                .arg(strip->viewport()->height())));
        const QRectF picture = pc->mapRectToScene(pc->imageBox());
        const QRectF b = button->sceneBoundingRect();
        if (room) {
            QVERIFY2(!b.intersects(picture), "the button lies beside the page");
        } else {
            QVERIFY2(picture.contains(b), "the button stays within the page's edges");
            QVERIFY2(b.top() > picture.top() + picture.height() / 2, "the button keeps clear of the header");
        }
        if (!room && !footRule) {
            // Under it lies paper, not print.
            const QImage preview = pc->previewItem()->image();
            QVERIFY(!preview.isNull());
            const QRectF under((b.left() - picture.left()) / picture.width() * preview.width(),
                               (b.top() - picture.top()) / picture.height() * preview.height(),
                               b.width() / picture.width() * preview.width(),
                               b.height() / picture.height() * preview.height());
            int dark = 0, all = 0;
            for (int y = int(under.top()); y < int(under.bottom()); ++y)
                for (int x = int(under.left()); x < int(under.right()); ++x, ++all)
                    if (qGray(preview.pixel(x, y)) < 160) ++dark;
            QVERIFY2(all > 0 && dark * 20 < all, qPrintable(QString("%1 of %2 pixels are print").arg(dark).arg(all)));
        }
        int opened = 0;
        QObject listening;
        EventDispatcher::of(pc)->addEventListener(
            ShowPageTextEvent::SHOWPAGETEXT,
            [&](Event& e) {
                ++opened;
                e.stopPropagation();
            },
            &listening);
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, buttonRect.center().toPoint());
        QTRY_COMPARE(opened, 1);
        // Nor over the neighbour of a spread.
        for (int other = 1; other <= 4; ++other) {
            PageComponent* o = strip->pageComponent(other);
            if (o && o != pc && o->isVisible() && o->scene())
                QVERIFY(!b.intersects(o->mapRectToScene(o->imageBox())) || !o->pageIsCurrent());
        }
    }

    // A viewer's bar alone in a shown window of 900 x 600, laid out.
    static NavBar2* shownNavBar(QWidget& window) {
        window.resize(900, 600);
        auto* bar = new NavBar2(*new ViewerContext(AP::i(), nullptr, &window), &window);
        bar->resize(900, bar->height());
        window.show();
        if (!QTest::qWaitFor([bar] { return bar->mainGroup->width() > 0; })) return nullptr;
        QCoreApplication::processEvents();
        return bar;
    }

    void navBarCentreStaysWhenJumpBackAppears() {
        QWidget window;
        NavBar2* bar = shownNavBar(window);
        QVERIFY(bar);
        const QRect before = bar->mainGroup->geometry();
        QVERIFY2(std::abs(before.center().x() - bar->width() / 2) <= 1, "the main group is centred");
        auto section = std::make_shared<Section>(std::weak_ptr<Publication>());
        section->name = "Sport";
        bar->setJumpBack(section, 4);
        QVERIFY(bar->jumpBack->isVisible());
        QTRY_VERIFY(bar->leftGroup->width() >= bar->leftGroup->sizeHint().width());
        QCoreApplication::processEvents();
        QCOMPARE(bar->mainGroup->geometry(), before);
        // Every button of the left group is inside the bar and clear of the main group.
        QVERIFY(bar->leftGroup->geometry().right() < bar->mainGroup->geometry().left());
        QVERIFY(bar->jumpBack->mapTo(bar, QPoint(bar->jumpBack->width(), 0)).x() <= bar->leftGroup->geometry().right() + 1);
    }

    // The markup button shows only on pages with markups; the other icons of
    // the bar keep their places as it comes and goes.
    void navBarIconsStayWhenTheMarkupButtonComesAndGoes() {
        QWidget window;
        NavBar2* bar = shownNavBar(window);
        QVERIFY(bar);
        QVERIFY(!bar->markupToggle->isVisible());
        auto places = [bar] {
            QMap<QString, QRect> out;
            for (NavbarButton* b : bar->findChildren<NavbarButton*>())
                if (b != bar->markupToggle && b->isVisible())
                    out.insert(b->toolTip(), QRect(b->mapTo(bar, QPoint(0, 0)), b->size()));
            return out;
        };
        const QMap<QString, QRect> before = places();
        QVERIFY(before.size() >= 5);
        bar->markupToggle->show();
        QCoreApplication::processEvents();
        QCOMPARE(places(), before);
        // It takes a place of its own, overlapping none of the others.
        const QRect own(bar->markupToggle->mapTo(bar, QPoint(0, 0)), bar->markupToggle->size());
        for (const QRect& r : before) QVERIFY(!r.intersects(own));
        bar->markupToggle->hide();
        QCoreApplication::processEvents();
        QCOMPARE(places(), before);
    }

    void jumpBackRules() {
        ViewerContext viewer(AP::i(), nullptr);
        NavBar2 bar(viewer);
        auto section = std::make_shared<Section>(std::weak_ptr<Publication>());
        section->name = "Sport";
        bar.setJumpBack(nullptr, 3);
        bar.setJumpBack(section, -1);
        QVERIFY(bar.sectionPage().isEmpty());
        bar.setJumpBack(section, 4);
        QCOMPARE(bar.sectionPage(), QString("Sport:4"));
        QString heard;
        listen(&bar, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
               [&](Event& e) { heard = static_cast<GotoPageEvent&>(e).pageAddress(); });
        bar.show();
        QTest::mouseClick(bar.jumpBack, Qt::LeftButton);
        QCOMPARE(heard, QString("Sport:4"));
        QVERIFY(bar.sectionPage().isEmpty());
        QVERIFY(!bar.jumpBack->isVisible());
    }

    void zoomCallout_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QList<double>>("zooms");  // ZOOM values after the start
        QTest::addColumn<bool>("minusOn");
        QTest::addColumn<bool>("plusOn");
        QTest::newRow("at 1 minus is off") << 1.0 << "" << 1.0 << QList<double>{} << false << true;
        QTest::newRow("at 8 plus is off") << 8.0 << "" << 8.0 << QList<double>{} << true << false;
        QTest::newRow("1.5 minus gives 1") << 1.5 << "-" << 1.0 << QList<double>{1.0} << false << true;
        QTest::newRow("7.5 plus gives 8") << 7.5 << "+" << 8.0 << QList<double>{8.0} << true << false;
        QTest::newRow("1.2 minus gives 1") << 1.2 << "-" << 1.0 << QList<double>{1.0} << false << true;
        QTest::newRow("7.8 plus gives 8") << 7.8 << "+" << 8.0 << QList<double>{8.0} << true << false;
        QTest::newRow("3 plus gives 3.5") << 3.0 << "+" << 3.5 << QList<double>{3.5} << true << true;
        QTest::newRow("the same value twice: one ZOOM")
            << 2.0 << "=2" << 2.0 << QList<double>{} << true << true;
        QTest::newRow("above 8 is held to 8")
            << 1.0 << "=12" << 8.0 << QList<double>{12.0, 8.0} << true << false;
        QTest::newRow("below 1 is held to 1")
            << 2.0 << "=0.5" << 1.0 << QList<double>{0.5, 1.0} << false << true;
    }
    void zoomCallout() {
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(double, zoom);
        QFETCH(QList<double>, zooms);
        QFETCH(bool, minusOn);
        QFETCH(bool, plusOn);
        ZoomCallout c;
        QList<double> heard;
        int finished = 0;
        listen(&c, ZoomEvent::ZOOM, [&](Event& e) { heard << static_cast<ZoomEvent&>(e).zoomValue; });
        listen(&c, ZoomEvent::ZOOM_FINISHED, [&](Event&) { ++finished; });
        c.setCurrentZoom(start);
        QCOMPARE(heard, QList<double>{start});
        heard.clear();
        if (action == "-") c.decreaseZoom();
        if (action == "+") c.increaseZoom();
        if (action.startsWith('=')) c.setCurrentZoom(action.mid(1).toDouble());
        QCOMPARE(c.currentZoom(), zoom);
        QCOMPARE(c.sliderValue(), zoom);
        QCOMPARE(heard, zooms);
        QCOMPARE(finished, action == "-" || action == "+" ? 1 : 0);
        QCOMPARE(c.decrease->isEnabled(), minusOn);
        QCOMPARE(c.increase->isEnabled(), plusOn);
    }

    void zoomCalloutStepsLandOnTheSlider() {
        ZoomCallout c;
        c.setCurrentZoom(1);
        for (int i = 0; i < 14; ++i) c.increaseZoom();
        QCOMPARE(c.currentZoom(), 8.0);
        for (double z = 1; z <= 8; z += 0.5) {
            c.setCurrentZoom(z);
            QCOMPARE(c.sliderValue(), z);
        }
    }

    void zoomButtonDrivesTheStrip() {
        Stage stage;
        ViewerFixture fx = fixture({{"News", 2}});
        Pubview* v = openAtStart(stage, fx);
        NavBar2* bar = v->navbar();
        QTest::mouseClick(bar->zoomButton, Qt::LeftButton);
        ZoomCallout* c = bar->zoomCallout();
        QVERIFY(c && c->isOpen());
        QCOMPARE(c->currentZoom(), 1.0);
        // Lit in the brand colour as it reads on the bar.
        QCOMPARE(bar->zoomButton->color(), Colors::readableOn(Colors::BRAND_COLOR.get(), AP::i()->toolbarColor.get()) & 0xFFFFFF);
        QVERIFY(Colors::contrastRatio(bar->zoomButton->color(), AP::i()->toolbarColor.get()) >= Colors::MIN_TEXT_CONTRAST);
        c->increaseZoom();
        c->increaseZoom();
        QTRY_COMPARE(v->pagegroup()->currentScale(), 2.0);
        QTest::mouseClick(bar->zoomButton, Qt::LeftButton);
        QVERIFY(!bar->zoomCallout());
        QCOMPARE(bar->zoomButton->color(), NavbarButton::DEFAULT_COLOR);
    }

    void versionPicker_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("chosen");  // -1: stays open
        QTest::newRow("second of two") << QStringList{"Morning", "Evening"} << 1 << 1;
        QTest::newRow("two of one name: the first") << QStringList{"Early", "Late", "Late"} << 2 << 1;
        QTest::newRow("no project name") << QStringList{""} << 0 << 0;
        QTest::newRow("no versions") << QStringList{} << 0 << -1;
    }
    void versionPicker() {
        QFETCH(QStringList, names);
        QFETCH(int, row);
        QFETCH(int, chosen);
        QWidget window;
        window.resize(400, 600);
        PopUpManager::setStage(&window);
        window.show();
        QList<IssueVersion> versions;
        for (const QString& n : names) versions << IssueVersion{n, n.toLower() + ".xml"};
        auto* picker = new PublicationVersionPicker;
        picker->setVersions(versions);
        bool closed = false, commit = false;
        int index = -2;
        picker->closed.add([&](bool c, const QVariant& d) {
            closed = true;
            commit = c;
            index = d.toInt();
        });
        picker->open(nullptr, true);
        PopUpManager::centerPopUp(picker);
        QCOMPARE(picker->width(), PublicationVersionPicker::WIDTH);
        QCOMPARE(picker->list->length(), names.size());
        picker->chooseRow(row);
        QCOMPARE(closed, chosen >= 0);
        if (chosen >= 0) {
            QVERIFY(commit);
            QCOMPARE(index, chosen);
        } else {
            QVERIFY(picker->isOpen());
            picker->close(false);
        }
    }
};

QTEST_MAIN(TestViewerScreen)
#include "tst_viewerscreen.moc"
