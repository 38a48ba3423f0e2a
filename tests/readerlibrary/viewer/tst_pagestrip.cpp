// The page strip offscreen: layouts and the load window, the current page's
// vector picture, zoom and pan by the rules of the strip, taps, swipes, and
// screenshots of demo pages (1x, a spread, 8x and 16x, checked for
// sharpness against the renderer's own drawing of the same region).
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QtTest>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
// Each caller may ask for the folder again, as mkpath also succeeds when the path exists. With
// READER_BUILD_DIR unset the pictures go to a screens folder under the working directory. The
// result of mkpath is not looked at here; a folder that could not be made shows up as a failed
// save in screenshotsAreSharp.
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/screens";
    QDir().mkpath(dir);
    return dir;
}

// Share of pixels whose largest channel difference exceeds `over`.
double shareOver(const QImage& a, const QImage& b, int over) {
    // Pictures of different size count as wholly different. This must come first, as the loops
    // take their range from the first picture only and would read past the end of a smaller second
    // one.
    if (a.size() != b.size()) return 1;
    // In RGB32 each pixel is one QRgb, which the casts of the scan lines below rely on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int j = 0; j < x.height(); ++j) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            // A pixel is judged by its worst channel, so a strong change in blue alone counts as
            // much as one in all three.
            const int d = std::max({std::abs(qRed(p[i]) - qRed(q[i])), std::abs(qGreen(p[i]) - qGreen(q[i])),
                                    std::abs(qBlue(p[i]) - qBlue(q[i]))});
            if (d > over) ++n;
        }
    }
    // The cast keeps this from being a whole-number division, which would give 0 for nearly every
    // result. For 480 x 640, 307200 pixels, 1536 pixels over the limit give 0.005.
    return double(n) / (x.width() * x.height());
}
}  // namespace

// Tests of the strip as a live widget. init() and cleanup() run around each test function and each
// row of its data, so every run starts with its own storage and viewer. A test gets a strip from
// open(), or builds one by hand when the issue needs unusual files, then sends mouse, wheel and
// gesture events to the viewport and reads the state back from the strip. The strip is built on
// *m_viewer and shows m_pub, so both must be there while it lives.
class TestPageStrip : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage;
    std::unique_ptr<ViewerContext> m_viewer;  // what a viewer would lend its strip
    std::unique_ptr<PageGroup> m_strip;
    PublicationPtr m_pub;
    // Not reset by init(), so each issue that open() writes gets a name no earlier test has used:
    // strip-1, strip-2 and so on.
    int m_counter = 0;

    // Without `queuePreviews` the issue queues none of its missing previews,
    // so that only the pages a test shows ask for theirs.
    PublicationPtr load(const ViewerFixture& fx, bool queuePreviews = true) {
        auto pub = Publication::create(fx.pubModel());
        // Set before initialize(), so that the choice already holds while the issue loads.
        pub->setPreviewQueue(queuePreviews ? m_viewer->previews() : nullptr);
        // Either signal ends the wait, so an issue that fails to load returns at once instead of
        // using up the 10 seconds. The caller tells the two apart by pub->initialized.
        bool done = false;
        pub->init.addOnce([&] { done = true; });
        pub->loadFailed.addOnce([&](const QString&) { done = true; });
        pub->initialize();
        // The QTRY macros contain a bare return, which does not compile in a function that returns
        // a value; the lambda gives them a void function to leave. On a timeout the test is marked
        // as failed, but load() still goes on and returns the issue.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return pub;
    }

    // A strip of w x h showing a fixture issue of `pages` pages.
    PageGroup* open(int pages, QSize size = {480, 640}, const QString& attributes = {}) {
        // Returns null when the issue did not load. The issue and the strip stay in the members,
        // so the pointer handed out is valid until cleanup() or the next open().
        ViewerFixture fx(m_storage, QString("strip-%1").arg(++m_counter));
        fx.sections = {{"News", pages, attributes}};
        fx.write();
        m_pub = load(fx);
        if (!m_pub || !m_pub->initialized) return nullptr;
        m_strip = std::make_unique<PageGroup>(*m_viewer);
        // The size is given before the section, so that the first layout is already the one for
        // this size and no test starts with a change of layout.
        m_strip->resize(size);
        m_strip->show();
        m_strip->changeSection(m_pub->sections.first(), 1);
        return m_strip.get();
    }

    // Null when the current element is not a single page. Tests of spreads therefore cast the
    // container to PageSpreadComponent and ask its two sides.
    PageComponent* current() const {
        return dynamic_cast<PageComponent*>(m_strip->getCurrentPageContainer());
    }
    // In viewport coordinates, which the mouse events and pinch() take.
    QPoint centre() const { return m_strip->viewport()->rect().center(); }
    // Runs the event loop for a fixed time, so that tweens and timers can finish. It is also the
    // way to show that something does not happen, where there is no condition for a QTRY macro to
    // poll.
    void settle(int ms = 450) { QTest::qWait(ms); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // canonicalFilePath resolves links in the temporary path, but returns an empty string for
        // a path that does not exist. It is therefore asked for the directory itself, and
        // "/storage" is added afterwards.
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        // A fixed density, so that results do not depend on the screen of the machine that runs
        // the tests.
        Runtime::setScreenDpi(160);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        // The setting is shared by the whole process and several tests switch it off. It is set
        // again here because a test that fails leaves early and could not put it back.
        AP::i()->pageSpreadSet.set(true);
        SwfWorkerManager::instance()->setUseHelperProcess(false);
        m_viewer = std::make_unique<ViewerContext>(AP::i(), SwfWorkerManager::instance());
    }
    // Runs after a failed test too. The strip goes first because it was built on the viewer and
    // shows the issue, and the viewer goes last of the three. m_dir is not released here but
    // replaced in the next init(), so the storage folder still exists while the stores are
    // flushed.
    void cleanup() {
        m_strip.reset();
        m_pub.reset();
        m_viewer.reset();
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
        // androidCurrentPageShowsPreview changes the platform for the whole process; without this
        // line the tests after it would run as Android.
        Runtime::setPlatform(Runtime::Platform::Linux);
    }

    // A long section costs no more than a short one: only the current page
    // or spread and its neighbours are made and placed, at the start, after
    // turns and after a go-to far into it.
    void placesOnlyTheCurrentAndItsNeighbours_data() {
        QTest::addColumn<QSize>("size");
        // The size alone picks the layout, as the spread setting is on in both rows: a portrait
        // strip shows single pages, a landscape one spreads.
        QTest::newRow("single pages") << QSize(480, 640);
        QTest::newRow("spreads") << QSize(1100, 700);
    }
    void placesOnlyTheCurrentAndItsNeighbours() {
        QFETCH(QSize, size);
        AP::i()->pageSpreadSet.set(true);
        PageGroup* strip = open(60, size);
        QVERIFY(strip);
        const bool spreads = strip->layout() == PageGroup::Layout::Spreads;
        // The first spread holds page 1 alone on its right side. The other 59 pages need 30 more,
        // the last with page 60 alone, which makes 31.
        QCOMPARE(strip->elementCount(), spreads ? 31 : 60);
        // Two elements are placed at either end of the strip and three elsewhere. A failed
        // comparison only leaves the lambda: the failure is recorded, and the test goes on to the
        // next step.
        auto check = [&](int index) {
            QCOMPARE(strip->currentIndex(), index);
            const int near = index == 0 || index == strip->elementCount() - 1 ? 2 : 3;
            QCOMPARE(strip->elements().size(), near);
            QVERIFY(strip->elements().contains(strip->getCurrentPageContainer()));
            QVERIFY(strip->getCurrentPageContainer()->item()->scene());
        };
        check(0);
        // No page component is made for the pages far away.
        QCOMPARE(strip->pagePool()->size(), spreads ? 3 : 2);
        strip->turnTo(1);
        QTRY_COMPARE(strip->currentIndex(), 1);
        check(1);
        // Page 41 is on spread 20, which holds pages 40 and 41. As a single page it has index 40,
        // since pages count from 1 and indices from 0.
        strip->changeSection(m_pub->sections.first(), 41);
        check(spreads ? 20 : 40);
        // With false the turn is complete when the call returns, so the check follows without
        // polling, unlike after turnTo(1) above.
        strip->turnTo(strip->elementCount() - 1, false);
        check(strip->elementCount() - 1);
    }

    void opensAtFirstPageAndTurns() {
        PageGroup* strip = open(6);
        QVERIFY(strip);
        QCOMPARE(strip->layout(), PageGroup::Layout::SinglePages);
        QCOMPARE(strip->currentPage(), 1);
        QCOMPARE(m_pub->lastPageViewed(), QString("News:1"));
        QTRY_VERIFY(current()->vectorShown());  // desktop: the vector page when current
        QVERIFY(current()->previewLoaded());
        // turnTo takes an index from 0 while currentPage counts from 1, so index 3 is page 4.
        strip->turnTo(3);
        QTRY_COMPARE(strip->currentPage(), 4);
        QCOMPARE(m_pub->lastPageViewed(), QString("News:4"));
        // Pages 3, 4 and 5 hold images; every other one is unloaded.
        for (int n = 1; n <= 6; ++n) QCOMPARE(strip->pageComponent(n)->holdsImages(), n >= 3 && n <= 5);
        QTRY_VERIFY(current()->vectorShown());
        // Page 3 still holds its images as a neighbour, but only the current page shows its vector
        // picture.
        QVERIFY(!strip->pageComponent(3)->vectorShown());
        // The section keeps its place as a spread even while the strip shows single pages: page 4
        // belongs to spread 2, which holds pages 4 and 5.
        QCOMPARE(m_pub->sections.first()->currentSpreadIndex(), 2.0);
    }

    void androidCurrentPageShowsPreview() {
        // Set before the strip is made, so that the page is shown under Android's rules from the
        // start.
        Runtime::setPlatform(Runtime::Platform::Android);
        PageGroup* strip = open(3);
        QVERIFY(strip);
        // A fixed wait, because the checks below are that no vector page and no movie turn up.
        QTest::qWait(200);
        QVERIFY(current()->previewLoaded());
        QVERIFY(!current()->vectorShown());
        QVERIFY(!current()->movieLoaded());
    }

    void thumbnailStandsInUntilPreviewIsRendered() {
        ViewerFixture fx(m_storage, "no-previews");
        fx.previews = false;
        fx.sections = {{"News", 2}};
        fx.write();
        // The issue's own queue could render page 1 while it loads, before
        // the strip shows it: here only the shown page asks for its preview.
        m_pub = load(fx, false);
        m_strip = std::make_unique<PageGroup>(*m_viewer);
        m_strip->resize(480, 640);
        m_strip->show();
        m_strip->changeSection(m_pub->sections.first(), 1);
        QVERIFY(current()->showingThumbnail());
        QVERIFY(current()->previewLoaded());
        // value(0) gives an empty entry when there are no jobs, so a missing job fails the
        // comparison instead of reading outside the list.
        QCOMPARE(QFileInfo(SwfWorkerManager::instance()->workerJobs().value(0)).fileName(),
                 QString("News_1s.swf"));
        // The preview is really rendered here, hence the longer limit than the default 5 seconds
        // of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(!current()->showingThumbnail(), 20000);
        QVERIFY(QFileInfo::exists(current()->page()->previewFile));
        // The preview came in beneath: the current page's vector page stays on screen.
        QTRY_VERIFY(current()->vectorShown());
        QTest::qWait(100);
        QVERIFY(current()->vectorShown());
    }

    // A page whose movie and preview never came (a download cut off) shows
    // its thumbnail, or without one a plain light page with a note; never
    // the dark backdrop of the strip.
    void pageWithoutItsFilesShowsThumbnailOrPlaceholder_data() {
        QTest::addColumn<bool>("thumbnails");
        QTest::newRow("thumbnail only") << true;
        QTest::newRow("nothing") << false;
    }
    void pageWithoutItsFilesShowsThumbnailOrPlaceholder() {
        QFETCH(bool, thumbnails);
        loadShippedStrings();
        ViewerFixture fx(m_storage, thumbnails ? "thumbnails-only" : "no-page-files");
        fx.movies = false;
        fx.previews = false;
        fx.thumbnails = thumbnails;
        fx.sections = {{"News", 2}};
        fx.write();
        m_pub = load(fx);
        QVERIFY(m_pub && m_pub->initialized);
        m_strip = std::make_unique<PageGroup>(*m_viewer);
        m_strip->resize(480, 640);
        m_strip->show();
        m_strip->changeSection(m_pub->sections.first(), 1);
        // Waits a fixed time so that anything still loading would have arrived before the checks
        // that nothing did.
        settle();
        PageComponent* page = current();
        QVERIFY(page);
        QVERIFY(!page->vectorShown());
        QCOMPARE(page->previewLoaded(), thumbnails);
        QCOMPARE(page->showsPlaceholder(), !thumbnails);
        const QImage shot = m_strip->viewport()->grab().toImage();
        const QColor middle = shot.pixelColor(shot.rect().center());
        // Lightness runs from 0 to 255. The dark grey 0x30, which screenshotsAreSharp takes as the
        // backdrop, has 48, well below the limit, so a page that leaves the backdrop bare fails
        // here.
        QVERIFY2(middle.lightness() > 150, qPrintable(middle.name()));
    }

    // Page 9 of a section of three shows page 3, and page 3 is also what the issue records as last
    // viewed, not the number asked for.
    void storedPageBeyondTheSectionIsClamped() {
        PageGroup* strip = open(3);
        strip->changeSection(m_pub->sections.first(), 9);
        QCOMPARE(strip->currentPage(), 3);
        QVERIFY(current());
        QCOMPARE(m_pub->lastPageViewed(), QString("News:3"));
        strip->changeSection(m_pub->sections.first(), 0);  // below 1: nothing changes
        QCOMPARE(strip->currentPage(), 3);
    }

    void layouts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("spreadMode");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("elements");
        // Five pages make five elements when each stands alone, and three as spreads: (–, 1), (2,
        // 3) and (4, 5).
        QTest::newRow("portrait") << QSize(480, 640) << true << int(PageGroup::Layout::SinglePages) << 5;
        QTest::newRow("landscape spreads")
            << QSize(1000, 600) << true << int(PageGroup::Layout::Spreads) << 3;
        QTest::newRow("landscape fit width")
            << QSize(1000, 600) << false << int(PageGroup::Layout::FitWidth) << 5;
    }
    void layouts() {
        QFETCH(QSize, size);
        QFETCH(bool, spreadMode);
        QFETCH(int, layout);
        QFETCH(int, elements);
        AP::i()->pageSpreadSet.set(spreadMode);
        PageGroup* strip = open(5, size);
        QCOMPARE(int(strip->layout()), layout);
        QCOMPARE(strip->elementCount(), elements);
        if (layout == int(PageGroup::Layout::FitWidth)) {
            // The page fills the width of 1000 and keeps the 1000 x 1300 shape of the fixture's
            // pages, so it is 1300 high in a strip of 600. That is why the wheel has to scroll
            // here.
            QCOMPARE(strip->elements()[0]->height(), 1000.0 * 1300 / 1000);
            QVERIFY(strip->scrollInsteadOfZoom());
        }
    }

    void rotationKeepsThePage() {
        PageGroup* strip = open(6);
        strip->changeSection(m_pub->sections.first(), 5);
        strip->resize(1000, 600);
        // The layout follows the resize through the event loop, so it is polled. The change of the
        // setting below takes effect at once and is compared directly.
        QTRY_COMPARE(strip->layout(), PageGroup::Layout::Spreads);
        QCOMPARE(strip->currentSpread(), 2);  // (4,5)
        // Each element takes up one viewport width, so spread 2 begins at twice that width.
        QCOMPARE(strip->scrollPosition(), 2.0 * strip->viewport()->width());
        AP::i()->pageSpreadSet.set(false);
        QCOMPARE(strip->layout(), PageGroup::Layout::FitWidth);
        // Page 5 and not 4: passing through the spread (4, 5) must not move the reader to the
        // spread's first page.
        QCOMPARE(strip->currentPage(), 5);
    }

    void spreadPlacesSidesAgainstTheMiddle() {
        PageGroup* strip = open(4, {1000, 600});
        auto* spread = dynamic_cast<PageSpreadComponent*>(strip->getCurrentPageContainer());
        QVERIFY(spread);
        QVERIFY(!spread->leftside()->page());  // (–, 1)
        QCOMPARE(spread->rightside()->page()->pageInSection, 1);
        // A page 600 high and of the shape 1000 x 1300 is about 461.5 wide. The middle of the
        // strip is at 500, so the left side starts at about 38.5 and the right side at 500.
        const double w = 600 * 1000.0 / 1300;
        // The side without a page keeps its full width, which is why the content width below is 2
        // * w, about 923, although only one page is there.
        QCOMPARE(spread->leftside()->width(), w);
        QCOMPARE(spread->rightside()->unzoomedX(), 500.0);
        // The right side is placed one pixel further left than its unzoomed position, so x() and
        // unzoomedX() differ by 1 and cannot stand in for each other.
        QCOMPARE(spread->rightside()->x(), 499.0);
        QCOMPARE(spread->leftside()->unzoomedX(), 500 - w);
        QVERIFY(spread->getSnapshot() == spread->rightside()->getSnapshot());
        QCOMPARE(spread->currentContentWidth(), 2 * w);
    }

    void doubleTapCycle() {
        PageGroup* strip = open(3);
        const QTransform laidOut = strip->getCurrentPageContainer()->savedMatrix();
        // Each double tap doubles the scale, from 1 to 2 to 4, and the next goes back to 1.
        const QList<double> expected = {2, 4, 1};
        for (double scale : expected) {
            // A point away from the centre, so that the zoom also shifts the page. The comparison
            // of the transforms after the loop then shows that the shift is undone too, not only
            // the scale.
            QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, QPoint(100, 150));
            settle();
            QCOMPARE(strip->currentScale(), scale);
        }
        QCOMPARE(strip->getCurrentPageContainer()->item()->transform(), laidOut);
        QVERIFY(!strip->zoomed());
        // From 1.5: to 3, then back to 1.
        strip->zoomTo(1.5);
        // 1.5 doubles to 3. Doubling again would give 6, and as with 4 above the page goes back to
        // 1 instead.
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        QCOMPARE(strip->currentScale(), 3.0);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        QCOMPARE(strip->currentScale(), 1.0);
    }

    void zoomedPageIsSharpAndCachedUntilTheViewChanges() {
        PageGroup* strip = open(3);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        QTRY_VERIFY(current()->vectorShown());
        QVERIFY(!strip->lowQuality());
        // Makes sure the picture for this view is drawn before the count is taken; otherwise the
        // first of the repaints below could add to it.
        strip->viewport()->repaint();
        const int renders = current()->vectorItem()->renderCount();
        strip->viewport()->repaint();
        strip->viewport()->repaint();
        QCOMPARE(current()->vectorItem()->renderCount(), renders);  // the cached picture serves
        // Takes the scale from 2 to 4, so the cached picture no longer fits and a new one must be
        // drawn.
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        strip->viewport()->repaint();
        QVERIFY(current()->vectorItem()->renderCount() > renders);
    }

    void turnedToPageIsSharpAtOnceAndDrawnRight_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("step");
        QTest::newRow("forward") << false << 1;
        QTest::newRow("back") << false << -1;
        QTest::newRow("right-to-left forward") << true << 1;
        QTest::newRow("right-to-left back") << true << -1;
    }
    void turnedToPageIsSharpAtOnceAndDrawnRight() {
        QFETCH(bool, rightToLeft);
        QFETCH(int, step);
        PageGroup* strip = open(5);
        QVERIFY(strip);
        strip->setArabic(rightToLeft);
        // Starts at page 3 of 5, so that there is a neighbour and another page beyond it in both
        // directions.
        strip->turnTo(2, false);
        QTRY_VERIFY(current()->vectorShown());
        // The neighbour on deck holds its movie before the turn, its vector page hidden.
        PageComponent* next = strip->pageComponent(3 + step);
        QTRY_VERIFY(next->movieLoaded());
        QVERIFY(!next->vectorShown());
        // Time for the neighbour's picture to be drawn ahead, not only for its movie to load.
        settle(200);
        strip->turnTo(2 + step, true);
        QTRY_COMPARE(strip->currentPage(), 3 + step);
        QCOMPARE(current(), next);
        // Must stay a plain check. A QTRY here would also pass for a page that only gets its
        // picture some time after the turn.
        QVERIFY(next->vectorShown());  // at once: no load after the turn
        // The picture drawn ahead is the one a fresh draw in this view gives.
        const QImage shown = strip->viewport()->grab().toImage();
        // The grab above must come before this. Dropping the cache forces a new drawing, and the
        // two pictures must then agree in every pixel.
        next->vectorItem()->dropCache();
        const QImage fresh = strip->viewport()->grab().toImage();
        QCOMPARE(shown, fresh);
        // The page beside the new current one is ready in turn.
        if (PageComponent* after = strip->pageComponent(3 + 2 * step)) QTRY_VERIFY(after->movieLoaded());
    }

    // Two pages side by side: the spread a turn brings on screen has both
    // its vector pages drawn ahead, so they are sharp in the turn's last frame.
    void turnedToSpreadIsSharpAtOnceAndDrawnRight_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("step");
        QTest::newRow("forward") << false << 1;
        QTest::newRow("back") << false << -1;
        QTest::newRow("right-to-left forward") << true << 1;
    }
    void turnedToSpreadIsSharpAtOnceAndDrawnRight() {
        QFETCH(bool, rightToLeft);
        QFETCH(int, step);
        AP::i()->pageSpreadSet.set(true);
        // Spreads (-, 1), (2, 3), (4, 5), (6, 7).
        PageGroup* strip = open(7, QSize(1100, 700));
        QVERIFY(strip);
        QCOMPARE(strip->layout(), PageGroup::Layout::Spreads);
        strip->setArabic(rightToLeft);
        // Spread 2 holds pages 4 and 5; a step forward brings pages 6 and 7, a step back pages 2
        // and 3.
        strip->turnTo(2, false);
        // The cast is unchecked and relies on the comparison of the layout above.
        auto* spread = static_cast<PageSpreadComponent*>(strip->getCurrentPageContainer());
        QTRY_VERIFY(spread->leftside()->vectorShown() && spread->rightside()->vectorShown());
        // Spread k holds pages 2k and 2k + 1.
        const QList<PageComponent*> sides{strip->pageComponent(2 * (2 + step)),
                                          strip->pageComponent(2 * (2 + step) + 1)};
        for (PageComponent* side : sides) {
            QVERIFY(side);
            QTRY_VERIFY(side->movieLoaded());
            QVERIFY(!side->vectorShown());
        }
        settle(200);
        strip->turnTo(2 + step, true);
        QTRY_COMPARE(strip->currentSpread(), 2 + step);
        auto* next = static_cast<PageSpreadComponent*>(strip->getCurrentPageContainer());
        // Asks only that both expected pages are there, whichever side each lies on, so the check
        // holds for both reading directions.
        QVERIFY(sides.contains(next->leftside()) && sides.contains(next->rightside()));
        // At once: no load and no draw after the turn.
        QVERIFY(next->leftside()->vectorShown() && next->rightside()->vectorShown());
        const QImage shown = strip->viewport()->grab().toImage();
        // The pictures drawn ahead are the ones a fresh draw in this view gives.
        next->leftside()->vectorItem()->dropCache();
        next->rightside()->vectorItem()->dropCache();
        QCOMPARE(strip->viewport()->grab().toImage(), shown);
    }

    void wheelSteps_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("scale");
        // A notch is 120 units of wheel delta. One gives 1.1, while the ten notches of the next
        // row, sent as one event, are held at 1.3.
        QTest::newRow("one notch in") << 120 << 1.1;
        QTest::newRow("many notches: at most 1.3") << 1200 << 1.3;
        QTest::newRow("out from 1 snaps back") << -120 << 1.0;
    }
    void wheelSteps() {
        QFETCH(int, delta);
        QFETCH(double, scale);
        PageGroup* strip = open(3);
        QWheelEvent e(QPointF(200, 300), strip->viewport()->mapToGlobal(QPointF(200, 300)), {},
                      QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &e);
        settle(300);
        // The scale comes out of floating-point steps, so a tiny difference is allowed.
        QVERIFY(qAbs(strip->currentScale() - scale) < 1e-9);
    }

    // In fit width the wheel scrolls the page, within the page: its top and its bottom stay reachable.
    void fitWidthWheelScrollsThePage_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("fromBottom");  // dy counts from the lowest position
        QTest::addColumn<double>("dy");
        // A notch moves the page by 10 pixels. In the next row 240 units would take it from -10 to
        // +10, and it stops at 0, the top.
        QTest::newRow("one notch down") << QList<int>{-120} << false << -10.0;
        QTest::newRow("down, then up to the top") << QList<int>{-120, 240} << false << 0.0;
        QTest::newRow("up at the top stays") << QList<int>{120} << false << 0.0;
        // 500 notches ask for 5000 pixels, far more than the page has below the view, so the page
        // must stop at its lowest position.
        QTest::newRow("far down stops at the bottom") << QList<int>{-120 * 500} << true << 0.0;
        QTest::newRow("up again from the bottom") << QList<int>{-120 * 500, 120} << true << 10.0;
    }
    void fitWidthWheelScrollsThePage() {
        QFETCH(QList<int>, deltas);
        QFETCH(bool, fromBottom);
        QFETCH(double, dy);
        AP::i()->pageSpreadSet.set(false);
        PageGroup* strip = open(3, {1000, 600});
        IPageContainer* c = strip->getCurrentPageContainer();
        // The vertical offset at which the bottom of the page meets the bottom of the strip: 600 -
        // 1300 = -700. Offsets run from there up to 0.
        const double lowest = strip->viewport()->height() - c->height() * strip->currentScale();
        QVERIFY(lowest < -100);  // the page is taller than the strip
        for (int delta : deltas) {
            QWheelEvent e(QPointF(200, 300), strip->viewport()->mapToGlobal(QPointF(200, 300)), {},
                          QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(strip->viewport(), &e);
        }
        // The scroll position is the vertical offset in the item's own transform, measured from
        // the top or from the lowest position as the row says.
        QCOMPARE(c->item()->transform().dy(), fromBottom ? lowest + dy : dy);
        QCOMPARE(strip->currentScale(), 1.0);
    }

    void pinchIsIgnoredInFitWidth() {
        AP::i()->pageSpreadSet.set(false);
        PageGroup* strip = open(3, {1000, 600});
        strip->pinch(Qt::GestureStarted, 1, centre());
        strip->pinch(Qt::GestureUpdated, 2, centre());
        QCOMPARE(strip->currentScale(), 1.0);
    }

    void pinchRules() {
        PageGroup* strip = open(3);
        // Above 16 is refused and the zoom reset runs.
        strip->pinch(Qt::GestureStarted, 1, centre());
        // The values are factors on the current scale, so this one asks for 20 and the scale stays
        // at 1.
        strip->pinch(Qt::GestureUpdated, 20, centre());
        QCOMPARE(strip->currentScale(), 1.0);
        strip->pinch(Qt::GestureFinished, 1, centre());
        settle(600);
        // A pinch whose first event is an update begins all the same.
        strip->pinch(Qt::GestureUpdated, 3, centre());
        QVERIFY(strip->zoomed());
        QVERIFY(strip->zooming());
        QCOMPARE(strip->currentScale(), 3.0);
        // Multiplies the scale reached so far: 3 * 5 = 15.
        strip->pinch(Qt::GestureUpdated, 5, centre());
        QCOMPARE(strip->currentScale(), 15.0);
        strip->pinch(Qt::GestureUpdated, 1.1, centre());  // 16.5: refused
        QCOMPARE(strip->currentScale(), 15.0);
        strip->pinch(Qt::GestureFinished, 1, centre());
        settle(600);
        QVERIFY(strip->zoomed());
        // Zooming out to 1.05 snaps back to the laid-out page.
        strip->pinch(Qt::GestureStarted, 1, centre());
        // Brings 15 down to 1.05, close enough to 1 that the strip restores the saved matrix
        // exactly, while the gesture is still going on.
        strip->pinch(Qt::GestureUpdated, 1.05 / 15, centre());
        QCOMPARE(strip->getCurrentPageContainer()->item()->transform(),
                 strip->getCurrentPageContainer()->savedMatrix());
        strip->pinch(Qt::GestureFinished, 1, centre());
        settle(300);
        QVERIFY(!strip->zoomed());
        // Native pinch events of the platform drive the same rules.
        QNativeGestureEvent begin(Qt::BeginNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  centre(), centre(), strip->viewport()->mapToGlobal(QPointF(centre())), 0,
                                  QPointF());
        QApplication::sendEvent(strip->viewport(), &begin);
        // A native zoom carries the change of scale, not the factor: a value of 1.0 means 1 + 1.0,
        // so the page doubles.
        QNativeGestureEvent zoom(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre(),
                                 centre(), strip->viewport()->mapToGlobal(QPointF(centre())), 1.0, QPointF());
        QApplication::sendEvent(strip->viewport(), &zoom);
        QCOMPARE(strip->currentScale(), 2.0);
    }

    void tapAndPanThreshold() {
        PageGroup* strip = open(3);
        QSignalSpy taps(strip, &PageGroup::tapped);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        // Long enough for a single tap that is reported late to arrive, so that the count of 0
        // below means something.
        settle(1000);
        QCOMPARE(strip->currentScale(), 2.0);
        QCOMPARE(taps.count(), 0);  // a double tap is no single tap
        IPageContainer* c = strip->getCurrentPageContainer();
        QVERIFY(c->panningEnabled());
        const double x0 = c->item()->transform().dx();
        // 4 pixels: the page follows, but it stays a tap.
        QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, centre());
        QTest::mouseMove(strip->viewport(), centre() + QPoint(4, 0));
        // The page moves from the first pixel; the threshold only decides whether the release
        // counts as a tap.
        QCOMPARE(c->item()->transform().dx(), x0 + 4);
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, centre() + QPoint(4, 0));
        // Polled, as the tap may be reported some time after the release.
        QTRY_COMPARE(taps.count(), 1);
        settle(300);
        // 6 pixels: a pan, and no tap.
        QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, centre());
        QTest::mouseMove(strip->viewport(), centre() + QPoint(6, 0));
        QVERIFY(strip->panning());
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, centre() + QPoint(6, 0));
        settle(600);
        QCOMPARE(taps.count(), 1);
        // A pan blocks taps so that its release is not taken for one; once it has settled they
        // must be let through again.
        QVERIFY(!strip->clickBlocked());
    }

    void panBeyondTheEdgeTweensBack() {
        PageGroup* strip = open(3);
        // Zooms at the top left corner. The drag that follows goes 300 pixels right and down, away
        // from that corner, and so pulls the page past its edges.
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        settle(700);
        IPageContainer* c = strip->getCurrentPageContainer();
        QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, centre());
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(strip->viewport(), centre() + QPoint(30 * i, 30 * i));
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, centre() + QPoint(300, 300));
        settle(400);
        // The rectangle holds the allowed offsets, not an area of the page: left to right is the
        // range for dx, top to bottom the range for dy.
        const QRectF b = strip->bounds(c);
        const QTransform m = c->item()->transform();
        QVERIFY2(m.dx() >= b.left() - 1e-6 && m.dx() <= b.right() + 1e-6,
                 qPrintable(QString::number(m.dx())));
        QVERIFY(m.dy() >= b.top() - 1e-6 && m.dy() <= b.bottom() + 1e-6);
        QTRY_VERIFY(current()->vectorShown());
    }

    void zoomLockUntilThePageChanges() {
        PageGroup* strip = open(3);
        Event lock(PageGroup::LOCK_ZOOM, true);
        // The event is sent to the page, not to the strip, so this also shows that the strip hears
        // a lock from its current page.
        EventDispatcher::dispatch(current(), lock);
        QVERIFY(strip->zoomLocked());
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        QCOMPARE(strip->currentScale(), 1.0);
        strip->pinch(Qt::GestureStarted, 2, centre());
        QCOMPARE(strip->currentScale(), 1.0);
        strip->turnTo(1);
        QTRY_COMPARE(strip->currentPage(), 2);
        // The lock belongs to the page that asked for it, so the turn alone must lift it; no
        // unlocking event is sent.
        QVERIFY(!strip->zoomLocked());
        settle(600);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, centre());
        settle();
        QCOMPARE(strip->currentScale(), 2.0);
    }

    void swipeThatTurnsNoPageUnblocksTaps() {
        PageGroup* strip = open(3);
        QSignalSpy taps(strip, &PageGroup::tapped);
        // At the first page, a swipe backwards turns nothing.
        QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
        // 200 pixels to the right in five moves, so that the strip sees a drag and not one jump.
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(strip->viewport(), QPoint(100 + 40 * i, 300));
        QVERIFY(strip->swiping());
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, QPoint(300, 300));
        settle(700);
        QCOMPARE(strip->currentPage(), 1);
        QVERIFY(!strip->clickBlocked());
        QTRY_VERIFY(current()->vectorShown());
        // A block left over from the swipe would swallow this tap.
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_COMPARE(taps.count(), 1);
        // A swipe forwards turns the page.
        QTest::mousePress(strip->viewport(), Qt::LeftButton, {}, QPoint(400, 300));
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(strip->viewport(), QPoint(400 - 50 * i, 300));
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, QPoint(150, 300));
        QTRY_COMPARE(strip->currentPage(), 2);
    }

    void rightToLeftStripMirrorsTheOrder() {
        ViewerFixture fx(m_storage, "rtl");
        fx.rootAttributes = "LeftToRightReading=\"false\"";
        fx.sections = {{"News", 3}};
        fx.write();
        m_pub = load(fx);
        QVERIFY(m_pub->isArabic);
        m_strip = std::make_unique<PageGroup>(*m_viewer);
        m_strip->resize(480, 640);
        m_strip->show();
        // The strip is told the direction on its own, besides the attribute in the issue, and
        // before the section is set, so that the pages are placed in mirrored order from the
        // start.
        m_strip->setArabic(true);
        m_strip->changeSection(m_pub->sections.first(), 1);
        // Page 2 lies to the left of page 1.
        QVERIFY(m_strip->pageComponent(2)->transform().dx() < m_strip->pageComponent(1)->transform().dx());
        // A drag to the right brings the next page.
        QTest::mousePress(m_strip->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(m_strip->viewport(), QPoint(100 + 50 * i, 300));
        QTest::mouseRelease(m_strip->viewport(), Qt::LeftButton, {}, QPoint(350, 300));
        QTRY_COMPARE(m_strip->currentPage(), 2);
    }

    // Screenshots of a page at 1x, a spread, and the page at 8x and 16x; the
    // zoomed pictures must match the renderer's own drawing of the region.
    void screenshotsAreSharp() {
        // 600 x 780 has the shape of the pages, 1000 x 1300, so the page fills the strip and the
        // middle pixel at (300, 390) lies on it, not on the backdrop.
        PageGroup* strip = open(4, {600, 780});
        QTRY_VERIFY(current()->vectorShown());
        QImage one = strip->viewport()->grab().toImage();
        QVERIFY(one.save(screensDir() + "/viewer-page-1x.png"));
        QVERIFY(one.pixelColor(300, 390) != QColor(0x30, 0x30, 0x30));
        const SwfMoviePtr movie = current()->vectorItem()->movie();
        for (double zoom : {8.0, 16.0}) {
            strip->zoomTo(zoom);
            strip->resetZoomingState();
            settle(400);
            QTRY_VERIFY(current()->vectorShown());
            strip->viewport()->repaint();
            const QImage shot = strip->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY(shot.save(screensDir() + QString("/viewer-page-%1x.png").arg(int(zoom))));
            // The renderer draws the same region directly.
            PageComponent* page = current();
            // Qt applies the left factor of a product first: from the item to the scene, then from
            // the scene to the view.
            const QTransform itemToView = page->vectorItem()->sceneTransform() * strip->viewportTransform();
            const QRectF box = page->vectorItem()->boundingRect();
            // Takes the frame of the movie to the box of the item, first scaled and then shifted,
            // and from there to the view. Scale and shift must stay in this order, or the shift
            // would be scaled too.
            const QTransform movieToView = QTransform::fromScale(box.width() / movie->frameSize().width(),
                                                                 box.height() / movie->frameSize().height()) *
                                           QTransform::fromTranslate(box.left(), box.top()) * itemToView;
            // The inverse gives the part of the movie that the screenshot covers, so the renderer
            // can draw just that region at the same pixel size.
            const QRectF movieRect = movieToView.inverted().mapRect(QRectF(shot.rect()));
            SwfRenderOptions options;
            options.drawBackground = true;
            const QImage direct =
                SwfRenderer::renderToImage(*movie, shot.size(), movieRect, QColor(0x30, 0x30, 0x30), options)
                    .convertToFormat(QImage::Format_RGB32);
            // For 600 x 780, 468000 pixels, fewer than 2340 may differ by more than 16 in a
            // channel, and fewer than 936 by more than 48. That leaves room for differences along
            // edges but not for a blurred page.
            const double vectorOff = shareOver(shot, direct, 16);
            QVERIFY(vectorOff < 0.005);
            QVERIFY(shareOver(shot, direct, 48) < 0.002);
            // A scaled-up preview is far off.
            const QImage preview = page->getSnapshot();
            // Takes the same region from movie units to preview pixels, so that both pictures show
            // the same part of the page.
            const QRectF previewRect = QTransform::fromScale(preview.width() / movie->frameSize().width(),
                                                             preview.height() / movie->frameSize().height())
                                           .mapRect(movieRect);
            const QImage blown = preview.copy(previewRect.toAlignedRect())
                                     .scaled(shot.size())
                                     .convertToFormat(QImage::Format_RGB32);
            // Where the region holds drawing (not only paper), a scaled-up preview is far off.
            const QImage paper(direct.size(), QImage::Format_RGB32);
            QImage white = paper;
            white.fill(Qt::white);
            // Where at most 1% of the region differs clearly from white, a blurred preview looks
            // much like the sharp page, and the comparison would say nothing.
            if (shareOver(direct, white, 48) > 0.01)
                QVERIFY(shareOver(blown, direct, 16) > std::max(0.01, 4 * vectorOff));
        }
        m_strip->resize(1100, 700);
        QTRY_COMPARE(m_strip->layout(), PageGroup::Layout::Spreads);
        // Shows pages 2 and 3, which makes the spread with page 1, zoomed to 16 just before, the
        // neighbour to look at below.
        m_strip->turnTo(1, false);
        QTRY_VERIFY(
            static_cast<PageSpreadComponent*>(m_strip->getCurrentPageContainer())->leftside()->vectorShown());
        QTRY_VERIFY(static_cast<PageSpreadComponent*>(m_strip->getCurrentPageContainer())
                        ->rightside()
                        ->vectorShown());
        QVERIFY(m_strip->viewport()->grab().save(screensDir() + "/viewer-spread-landscape.png"));
        // The page zoomed alone before the window widened is now a side of
        // a neighbouring spread: nothing of it reaches into the view.
        const QRectF view = m_strip->mapToScene(m_strip->viewport()->rect()).boundingRect();
        // The box of the children is taken because a zoomed picture could reach far outside its
        // page's place. The view is narrowed by one pixel on each side, so that a neighbour that
        // merely touches its edge does not count.
        for (IPageContainer* c : m_strip->elements())
            if (c != m_strip->getCurrentPageContainer())
                QVERIFY2(!c->item()
                              ->mapRectToScene(c->item()->childrenBoundingRect())
                              .intersects(view.adjusted(1, 1, -1, -1)),
                         "a neighbouring spread shows in the view");
    }
};

// Supplies main() with the application object that the widgets need. The moc file must be included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPageStrip)
#include "tst_pagestrip.moc"
