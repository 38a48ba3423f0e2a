// Slideshows on a page (automatic play with its timings, play-once, pause
// slides, manual paging in both reading directions, removed slides, empty
// slideshows, disposal, swipes, slide actions) and the full-screen gallery
// (opening slide, bars, action button, caption and thumbnail panels,
// closing with and without a page request), with screenshots of a slideshow
// mid-transition and of the gallery.
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include "MarkupTestKit.h"
#include "platform/device/NativeBridge.h"
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/customTracking/CustomTracking.h"
#include "readerlibrary/events/GotoSlideEvent.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/SimpleMarkupImage.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSBottomBar.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSCaption.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSIndicatorRenderer.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSPageTurners.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnailRenderer.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSThumbnails.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSTopBar.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

using namespace markuptest;

namespace {
// Tests the slideshow SS alone in a graphics scene, then on a page of the strip, and last inside
// the full-screen gallery SSView. Most tests describe slides as SlideSpec and let asset() write
// the pictures and build the model; slideshow() then prepares an SS in m_scene, or a gallery takes
// the model through setData. The tests on a page write a whole issue with ViewerFixture instead.
// Indexes such as idx() count from 0, while the slide numbers in requests, indicator texts and
// setData count from 1. Paging during a slide-in is ignored, so the tests wait for its end between
// steps.
const QList<QColor> COLOURS{QColor(200, 60, 50), QColor(40, 140, 90), QColor(40, 90, 190), QColor(220, 170, 40),
                            QColor(120, 60, 160)};

// One slide as asset() writes it. An empty {} is a slide with a caption and no action. The value
// is escaped for XML, but click and extra go in as they are, so extra has to be well-formed
// elements.
struct SlideSpec {
    QString click;
    QString value;
    QString extra;
    bool caption = true;  // a caption title "Slide N"
};
}  // namespace

// The scene owns the SS items, so the pointers that slideshow() returns stay valid until cleanup()
// or until the scene is reset.
class TestSlideshow : public QObject {
    Q_OBJECT
    Kit kit;
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<QGraphicsView> m_view;

    // A slideshow asset of `slides` pictures (written into the issue folder) with its own children.
    std::shared_ptr<AssetModel> asset(const QList<SlideSpec>& slides, const QString& children = {}) {
        // Picture ids start at p0 in every call, so a second asset in the same test writes the
        // same file names again, with the same colours.
        const QString folder = kit.storage + "/show";
        AssetModel::AssetMap assets;
        QString items;
        for (int i = 0; i < slides.size(); ++i) {
            const QString id = QString("p%1").arg(i);
            // The colours repeat after five: slide index 5 would look like slide 0 again.
            writePicture(folder + "/media/" + id + ".jpg", COLOURS[i % COLOURS.size()]);
            QDomDocument d;
            d.setContent(assetXml(id, "MEDIA", "media/" + id + ".jpg"));
            // Each picture must be in the map before the slideshow element is read below, because
            // its items name their pictures only by id.
            assets.insert(id, AssetModel::fromElement(d.documentElement(), assets, folder));
            // The first arg() fills %1 to %3 in one pass, and the next two fill %4 and %5 in the
            // result. A slide value must therefore hold no percent sign followed by a digit, or
            // the later calls would take it for a placeholder.
            items += QString("<slideShowItem><assetRef>%1</assetRef><clickEvent>%2</clickEvent><clickValue>%3"
                             "</clickValue>%4%5</slideShowItem>")
                         .arg(id, slides[i].click, slides[i].value.toHtmlEscaped())
                         .arg(slides[i].caption ? QString("<captionTitle>Slide %1</captionTitle>").arg(i + 1)
                                                : QString())
                         .arg(slides[i].extra);
        }
        // The document is added empty and filled in its place in the list, so the element read
        // below belongs to the kept document and not to a local one.
        m_docs.append(QDomDocument());
        m_docs.last().setContent(assetXml("show", "SLIDE-SHOW", "", children + "<slideShowItems>" + items +
                                                                    "</slideShowItems>"));
        return AssetModel::fromElement(m_docs.last().documentElement(), assets, folder);
    }
    // Keeps the slideshow documents, and with them their elements, beyond the call of asset().
    // Nothing empties the list between tests.
    QList<QDomDocument> m_docs;

    // The flags and the size are set before setAssetModel() and prepareNow(), so the slideshow is
    // prepared with them. Manual mode also turns the page turners on. With slides and automatic
    // play, the first transition is already running when this returns.
    SS* slideshow(const std::shared_ptr<AssetModel>& a, bool manual, bool rtl = false) {
        auto* ss = new SS(nullptr);
        ss->manual = manual;
        ss->showPageTurners = manual;
        ss->isArabic = rtl;
        ss->setGeometry(QRectF(0, 0, 400, 260));
        m_scene->addItem(ss);
        ss->setAssetModel(a);
        ss->prepareNow();
        return ss;
    }

private slots:
    void init() {
        kit.init();
        m_scene = std::make_unique<QGraphicsScene>(0, 0, 400, 260);
        m_view = std::make_unique<QGraphicsView>(m_scene.get());
        m_view->resize(420, 280);
    }
    // The view goes before the scene it shows, and the scene with its slideshows before the kit,
    // so no slideshow is left when kit.cleanup() runs.
    void cleanup() {
        m_view.reset();
        m_scene.reset();
        kit.cleanup();
    }

    // The XML gives seconds and SS answers in milliseconds: 3 becomes 3000 and 0.5 becomes 500.
    // Zero, a missing element and text that is no number all fall back to 5000 and 1000.
    void timings_data() {
        QTest::addColumn<QString>("children");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("transition");
        QTest::newRow("defaults") << "" << 5000 << 1000;
        QTest::newRow("zero is the default") << "<slideShowVisibleTime>0</slideShowVisibleTime>" << 5000 << 1000;
        QTest::newRow("not a number") << "<slideShowTransitionDuration>soon</slideShowTransitionDuration>" << 5000 << 1000;
        QTest::newRow("asset times") << "<slideShowVisibleTime>3</slideShowVisibleTime>"
                                        "<slideShowTransitionDuration>0.5</slideShowTransitionDuration>"
                                     << 3000 << 500;
    }
    void timings() {
        QFETCH(QString, children);
        QFETCH(int, visible);
        QFETCH(int, transition);
        SS* ss = slideshow(asset({{}, {}, {}}, children), false);
        QCOMPARE(ss->visibleTime(), visible);
        QCOMPARE(ss->transitionTime(), transition);
        // The first slide arrives by a transition; the timer starts once it is in.
        QCOMPARE(ss->idx(), 0);
        QVERIFY(ss->transitionRunning());
        // The timer may not exist yet, or may exist without running; both mean that the visible
        // time has not begun.
        QVERIFY(!ss->visibleTimer() || !ss->visibleTimer()->isActive());
        // The limit grows with the transition: 1000 + 2000 = 3000 ms for the default times.
        QTRY_VERIFY_WITH_TIMEOUT(ss->visibleTimer() && ss->visibleTimer()->isActive(), transition + 2000);
        QCOMPARE(ss->visibleTimer()->interval(), visible);
        // A single shot keeps the timer from firing again by itself, so a slide's visible time
        // cannot run on into the next transition.
        QVERIFY(ss->visibleTimer()->isSingleShot());
        QCOMPARE(ss->imageCount(), 1);  // exactly one picture after a transition
    }

    void playOnceAndWrap_data() {
        QTest::addColumn<bool>("once");
        QTest::newRow("play once stops on the last") << true;
        QTest::newRow("wraps to the first") << false;
    }
    void playOnceAndWrap() {
        QFETCH(bool, once);
        // Both times are 50 ms, so a full step from one slide to the next takes about 100 ms.
        const QString fast = "<slideShowVisibleTime>0.05</slideShowVisibleTime>"
                             "<slideShowTransitionDuration>0.05</slideShowTransitionDuration>";
        SS* ss = slideshow(asset({{}, {}, {}}, fast + (once ? "<slideShowPlayOnce>true</slideShowPlayOnce>" : "")),
                           false);
        // The connection is made after slideshow() has already set index 0, so the list starts
        // with the first change, to 1.
        QList<int> seen;
        connect(ss, &SS::idxChanged, ss, [&](int i) { seen << i; });
        // The wrapping row ends its wait after four changes. The play-once row ends after two,
        // once the last slide is in, as no third change should come.
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 4 || (once && seen.size() == 2 && !ss->transitionRunning()), 5000);
        // Time for about four more steps at this speed, so a slideshow that failed to stop on the
        // last slide would show up in the list.
        QTest::qWait(400);
        if (once) {
            QCOMPARE(seen, (QList<int>{1, 2}));
            QCOMPARE(ss->idx(), 2);
            QVERIFY(!ss->visibleTimer()->isActive());
        } else {
            // Only the first three changes are compared, because the slideshow keeps turning
            // during the wait above.
            QCOMPARE(seen.mid(0, 3), (QList<int>{1, 2, 0}));
        }
        // In the middle of a transition the old and the new picture are both there, so the count
        // may be 2, but pictures must not pile up.
        QVERIFY(ss->imageCount() <= 2);
    }

    void pauseSlide() {
        const QString fast = "<slideShowVisibleTime>0.05</slideShowVisibleTime>"
                             "<slideShowTransitionDuration>0.05</slideShowTransitionDuration>";
        SS* ss = slideshow(asset({{}, {"pause", ""}, {}}, fast), false);
        QTRY_COMPARE_WITH_TIMEOUT(ss->idx(), 1, 3000);
        // Several times the visible time of 50 ms, enough for a timer that ignored the pause to
        // move on.
        QTest::qWait(400);
        QCOMPARE(ss->idx(), 1);  // waits at the pause slide
        QVERIFY(ss->handleClick(QPointF(100, 100)));
        // The index changes as soon as the tap is handled, before the new picture has finished
        // coming in.
        QCOMPARE(ss->idx(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(ss->idx(), 0, 3000);  // and plays on by its timer
    }

    // The test's four slides include a removed one, so three count. Left to right, goRight adds
    // one: 0, 1, 2, then back to 0. Right to left it subtracts one: 0, 2, 1, 0. The right presses
    // end on the first slide, which is where goLeft then starts.
    void manualPaging_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QList<int>>("rightPresses");  // idx after each goRight from the first
        QTest::addColumn<int>("leftFromFirst");
        QTest::newRow("left to right") << false << QList<int>{1, 2, 0} << 2;
        QTest::newRow("right to left") << true << QList<int>{2, 1, 0} << 1;
    }
    void manualPaging() {
        QFETCH(bool, rtl);
        QFETCH(QList<int>, rightPresses);
        QFETCH(int, leftFromFirst);
        SS* ss = slideshow(asset({{}, {"", "", "<ssVersionTag>__removed</ssVersionTag>"}, {}, {}}), true, rtl);
        QCOMPARE(ss->slides().size(), 3);  // the removed slide counts nowhere
        QCOMPARE(ss->pageTurners()->total(), 3);
        // Index 0 shows as "1 / 3", with the removed slide missing from the total as well.
        QCOMPARE(ss->pageTurners()->indicatorText(), QString("1 / 3"));
        QList<int> got;
        for (int i = 0; i < rightPresses.size(); ++i) {
            ss->goRight();
            got << ss->idx();
            ss->goRight();  // during the slide-in: ignored
            QCOMPARE(ss->idx(), got.last());
            // Without this wait the next press of the loop would fall into the running slide-in
            // and be dropped.
            QTRY_VERIFY(!ss->slideInRunning());
        }
        QCOMPARE(got, rightPresses);
        ss->goLeft();
        QCOMPARE(ss->idx(), leftFromFirst);
        // current() counts from 1: after goLeft the right-to-left row is at index 1 and expects 2.
        QCOMPARE(ss->pageTurners()->current(), leftFromFirst + 1);
        QTRY_VERIFY(!ss->transitionRunning());
        // The picture that left is taken away at the end of the transition, so the count is exact
        // only after the wait.
        QCOMPARE(ss->imageCount(), 1);
        QVERIFY(!ss->visibleTimer() || !ss->visibleTimer()->isActive());  // manual: no timer
    }

    // In the calls below {{}} makes one default slide and {} makes none. With one slide, paging
    // must not start a slide-in onto itself; with none, paging and jumping must pass without
    // showing a picture.
    void oneSlideAndNoSlides() {
        SS* one = slideshow(asset({{}}), true);
        one->goRight();
        QVERIFY(!one->slideInRunning());
        QCOMPARE(one->idx(), 0);
        QCOMPARE(one->pageTurners()->indicatorText(), QString("1 / 1"));
        SS* none = slideshow(asset({}, "<slideShowFullScreen>true</slideShowFullScreen>"), false);
        QCOMPARE(none->imageCount(), 0);
        QVERIFY(!none->transitionRunning());
        none->goLeft();
        none->goTo(3);
        QCOMPARE(none->imageCount(), 0);
        Requests seen;
        seen.watch(none);
        QVERIFY(none->handleClick(QPointF(10, 10)));  // only the full-screen rule
        // With no slides at all the request still names slide 1.
        QCOMPARE(seen.texts, QStringList{"show#1"});
    }

    void disposeMidTransition() {
        SS* ss = slideshow(asset({{}, {}}), false);
        QVERIFY(ss->transitionRunning());
        // The first slide is still coming in here, so release() has to end a running animation as
        // well as drop the pictures and the timer.
        ss->release();
        QVERIFY(!ss->transitionRunning());
        QCOMPARE(ss->imageCount(), 0);
        QVERIFY(!ss->visibleTimer());
        ss->goRight();
        ss->goTo(1);
        QCOMPARE(ss->imageCount(), 0);  // a disposed slideshow shows nothing
    }

    void swipes() {
        SS* ss = slideshow(asset({{"url", "https://example.com/a"}, {}, {}}), true);
        Requests seen;
        seen.watch(ss);
        // The argument is the direction of the finger: -1 is to the left and pages on, 1 is to the
        // right and pages back.
        QVERIFY(ss->handleSwipe(-1));
        QCOMPARE(ss->idx(), 1);
        // The answer is still true although nothing moves: the slideshow keeps the swipe for
        // itself.
        QVERIFY(ss->handleSwipe(1));  // during the slide-in: ignored
        QCOMPARE(ss->idx(), 1);
        QVERIFY(ss->handleClick(QPointF(100, 100)));  // the tap ending the swipe
        // The tap was taken, since handleClick returned true, but it must send no request while
        // the slide-in runs.
        QVERIFY(seen.types.isEmpty());
        QTRY_VERIFY(!ss->slideInRunning());
        ss->handleSwipe(1);
        QCOMPARE(ss->idx(), 0);
    }

    // Every row runs with the full-screen flag set, so the table also shows which click events
    // come before it. A known action wins, and an unknown one such as "zoom" opens the gallery.
    void slideActions_data() {
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("text");
        QTest::newRow("goto") << "goto" << "Sport:2" << GotoPageEvent::GOTOSECTIONPAGE_EVENT << "Sport:2";
        // A goto value without a page sends nothing, and it does not fall back to the gallery
        // either.
        QTest::newRow("goto without colon") << "goto" << "Sport" << "" << "";
        QTest::newRow("url") << "url" << "https://example.com/x" << ShowUrlEvent::SHOW_URL << "https://example.com/x";
        QTest::newRow("other, full screen") << "zoom" << "" << SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN
                                            << "show#1";
    }
    void slideActions() {
        QFETCH(QString, click);
        QFETCH(QString, value);
        QFETCH(QString, request);
        QFETCH(QString, text);
        SS* ss = slideshow(asset({{click, value}}, "<slideShowFullScreen>true</slideShowFullScreen>"), false);
        Requests seen;
        seen.watch(ss);
        // The tap comes right after preparation, while the first slide is still in its transition.
        // In automatic play the slide's action already works then.
        QVERIFY(ss->handleClick(QPointF(50, 50)));
        QCOMPARE(seen.types, request.isEmpty() ? QStringList{} : QStringList{request});
        QCOMPARE(seen.texts.value(0), text);
    }

    void slideMailAndManualGallery() {
        SystemLinks links;
        SS* ss = slideshow(asset({{"email", "desk&news@example.com"}}), false);
        ss->handleClick(QPointF(50, 50));
        QCOMPARE(links.urls.size(), 1);
        // The & of the address is written as %26, so it cannot be read as a separator in the
        // query. Subject and body stay in the address though both are empty.
        QCOMPARE(links.urls.first().toString(QUrl::FullyEncoded),
                 QString("mailto:desk%26news@example.com?subject=&body="));
        // A manual slideshow with full screen asks for the gallery at the shown slide.
        SS* manual = slideshow(asset({{"goto", "A:1"}, {}}, "<slideShowFullScreen>true</slideShowFullScreen>"), true);
        Requests seen;
        seen.watch(manual);
        // Moves off the slide that has a goto action to the one without, so the full-screen rule
        // applies. Index 1 is sent as slide number 2.
        manual->goTo(1);
        manual->handleClick(QPointF(200, 50));
        QCOMPARE(seen.texts, QStringList{"show#2"});
    }

    void pageTurnerTaps() {
        SS* ss = slideshow(asset({{}, {}, {}}), true);
        SSPageTurners* t = ss->pageTurners();
        QVERIFY(t);
        // handleClick takes points in the slideshow's coordinates, so points inside the page
        // turners are mapped to their parent first. Both lie 10 units in from a top corner: the
        // right one pages on, the left one back.
        const QPointF right = t->mapToParent(t->boundingRect().topRight() + QPointF(-10, 10));
        const QPointF left = t->mapToParent(QPointF(10, 10));
        QVERIFY(ss->handleClick(right));
        QCOMPARE(ss->idx(), 1);
        // A second tap during the slide-in would not page, so the left side is tried only
        // afterwards.
        QTRY_VERIFY(!ss->slideInRunning());
        QVERIFY(ss->handleClick(left));
        QCOMPARE(ss->idx(), 0);
        QCOMPARE(t->indicatorText(), QString("1 / 3"));
    }

    // The times make the picture predictable. The first slide comes in for 3 s and stays for 0.2
    // s, so the second starts after about 3.2 s, well within the 8 s limit. Waiting 1.4 s of its 3
    // s then lands close to the middle of the move.
    void slideshowOnPageMidTransition() {
        ViewerFixture fx = kit.fixture();
        fx.sections = {{"News", 1, {}, {}, {{1, markupXml("show", QRect(100, 300, 800, 520))}}}};
        QString pics, items;
        for (int i = 0; i < 3; ++i) {
            pics += assetXml(QString("s%1").arg(i), "MEDIA", QString("media/s%1.jpg").arg(i));
            items += QString("<slideShowItem><assetRef>s%1</assetRef></slideShowItem>").arg(i);
            writePicture(kit.storage + "/" + fx.guid + QString("/media/s%1.jpg").arg(i), COLOURS[i], {800, 520});
        }
        fx.assets = "<AssetGroup>" + pics +
                    assetXml("show", "SLIDE-SHOW", "",
                             "<slideShowEffect>move</slideShowEffect><slideShowDirection>left</slideShowDirection>"
                             "<slideShowTransitionDuration>3</slideShowTransitionDuration>"
                             "<slideShowVisibleTime>0.2</slideShowVisibleTime><slideShowItems>" + items +
                                 "</slideShowItems>") +
                    "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx, 1, QSize(600, 780)));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        SS* ss = nullptr;
        // The assignment sits inside the retried condition, so each try reads the component list
        // anew. The isEmpty() test keeps first() from being called on an empty list.
        QTRY_VERIFY((ss = kit.layer()->components().isEmpty() ? nullptr
                                                               : dynamic_cast<SS*>(kit.layer()->components().first())));
        QTRY_VERIFY_WITH_TIMEOUT(ss->idx() == 1 && ss->transitionRunning(), 8000);
        QTest::qWait(1400);  // halfway through the slide-in of the second picture
        QImage shot(kit.strip->viewport()->size(), QImage::Format_RGB32);
        kit.strip->viewport()->render(&shot);
        QVERIFY(shot.save(screensDir() + "/slideshow_transition.png"));
        // Both the leaving and the arriving picture are present halfway through.
        QCOMPARE(ss->imageCount(), 2);
        // Leaving the page disposes the slideshow.
        kit.current()->removeMarkups();
        // Only the layer is asked from here on; the ss pointer must not be used once the markups
        // are removed.
        QVERIFY(kit.layer()->components().isEmpty());
    }

    // A manual slideshow on a page of three: a swipe that begins on it pages
    // the slideshow and leaves the page where it is, and the next tap runs
    // the slide's action; a swipe beside it turns the page.
    void swipeOnPageSlideshow_data() {
        QTest::addColumn<bool>("onSlideshow");
        QTest::addColumn<int>("dx");  // finger movement in viewport pixels
        QTest::addColumn<int>("idx");
        QTest::addColumn<int>("page");
        QTest::newRow("finger moving left: next slide") << true << -200 << 1 << 1;
        QTest::newRow("finger moving right: last slide") << true << 200 << 2 << 1;
        // The idx of this row is not compared, because the test returns after the page check.
        QTest::newRow("beside the slideshow: next page") << false << -200 << 0 << 2;
    }
    void swipeOnPageSlideshow() {
        QFETCH(bool, onSlideshow);
        QFETCH(int, dx);
        QFETCH(int, idx);
        QFETCH(int, page);
        // In page coordinates the slideshow reaches from y = 300 to about 820, so the point (500,
        // 1100) used for the last row lies below it.
        const QRect rect(100, 300, 800, 520);
        ViewerFixture fx = kit.fixture();
        fx.sections = {{"News", 3, {}, {}, {{1, markupXml("show", rect)}}}};
        QString pics, items;
        for (int i = 0; i < 3; ++i) {
            pics += assetXml(QString("s%1").arg(i), "MEDIA", QString("media/s%1.jpg").arg(i));
            items += QString("<slideShowItem><assetRef>s%1</assetRef><clickEvent>url</clickEvent>"
                             "<clickValue>https://example.com/%1</clickValue></slideShowItem>")
                         .arg(i);
            writePicture(kit.storage + "/" + fx.guid + QString("/media/s%1.jpg").arg(i), COLOURS[i], {800, 520});
        }
        fx.assets = "<AssetGroup>" + pics +
                    assetXml("show", "SLIDE-SHOW", "",
                             "<slideShowEffect>manual</slideShowEffect><slideShowItems>" + items +
                                 "</slideShowItems>") +
                    "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx, 1, QSize(600, 780)));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        SS* ss = nullptr;
        QTRY_VERIFY((ss = kit.layer()->components().isEmpty() ? nullptr
                                                               : dynamic_cast<SS*>(kit.layer()->components().first())));
        QTRY_VERIFY(!ss->slides().isEmpty());
        Requests seen;
        seen.watch(kit.strip.get());
        const QPoint from = onSlideshow ? kit.viewportPoint(rect.center()) : kit.viewportPoint(QPointF(500, 1100));
        QTest::mousePress(kit.strip->viewport(), Qt::LeftButton, {}, from);
        // The finger travels in five equal steps, for dx = -200 at -40, -80, -120, -160 and -200,
        // so the strip sees a drag and not one jump.
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(kit.strip->viewport(), from + QPoint(dx * i / 5, 0));
        QTest::mouseRelease(kit.strip->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        QTRY_COMPARE(kit.strip->currentPage(), page);
        // Outlasts the time in which a second click could still make a double click, so a late tap
        // or page turn would show in the checks below.
        QTest::qWait(PageGroup::DOUBLE_CLICK_SPEED + 150);
        QCOMPARE(kit.strip->currentPage(), page);
        if (!onSlideshow) return;
        QCOMPARE(ss->idx(), idx);
        QVERIFY(seen.types.isEmpty());  // the release that ended the swipe was no tap
        // A tap during the slide-in sends no request, so the slide has to be in place first.
        QTRY_VERIFY(!ss->slideInRunning());
        kit.tapPage(rect.center());
        QCOMPARE(seen.types, QStringList{ShowUrlEvent::SHOW_URL});
        QCOMPARE(seen.texts, QStringList{QString("https://example.com/%1").arg(idx)});
    }

    // Automatic transitions send an audience-measurement hit for the page's
    // component path only in the "qv" app on Android.
    void transitionTracking_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<bool>("android");
        QTest::addColumn<QString>("componentPath");
        QTest::addColumn<QStringList>("hits");
        // The hit is the page's component path with a fixed ending: "/news/p1" becomes
        // "/news/p1/bildstrecke/moewa".
        const QStringList one{"oewaTrackEvent(/news/p1/bildstrecke/moewa)"};
        QTest::newRow("qv on Android") << "qv" << true << "/news/p1" << one;
        QTest::newRow("qv on the desktop") << "qv" << false << "/news/p1" << QStringList{};
        QTest::newRow("another app") << "reader" << true << "/news/p1" << QStringList{};
        QTest::newRow("page without a component path") << "qv" << true << "" << QStringList{};
    }
    // The bridge, the app name and the platform must be in place before prepareNow(), because the
    // very first transition already sends a hit.
    void transitionTracking() {
        QFETCH(QString, appName);
        QFETCH(bool, android);
        QFETCH(QString, componentPath);
        QFETCH(QStringList, hits);
        struct Recorder : NativeBridgeContext {
            using NativeBridgeContext::NativeBridgeContext;
            // Writes each call as one string, function(arg,arg), so a whole run can be compared
            // with a plain string list.
            void call(const QString& function, const QStringList& args) override {
                calls << function + "(" + args.join(",") + ")";
            }
            QStringList calls;
        };
        auto recorder = std::make_shared<Recorder>("Tracking");
        // Only the bridge named "Tracking" is answered with the recorder; any other name gets
        // none.
        NativeBridge::setFactory([recorder](const QString& name, QString*) -> std::shared_ptr<NativeBridgeContext> {
            return name == "Tracking" ? recorder : nullptr;
        });
        // Both are reset before the run and again in the guard below, so that neither carries
        // something over from one row to the next.
        CustomTracking::resetForTests();
        BXExtension::resetForTests();
        const QString oldName = AP::i()->appName;
        // A failed check returns early from the test, so the clean-up is in a guard that runs on
        // every way out.
        auto restore = qScopeGuard([oldName] {
            AP::i()->appName = oldName;
            NativeBridge::setFactory({});
            CustomTracking::resetForTests();
            BXExtension::resetForTests();
        });
        AP::i()->appName = appName;
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        auto pageModel = std::make_shared<PageModel>();
        pageModel->componentPath = componentPath;
        auto markup = std::make_shared<MarkupModel>();
        markup->page = pageModel;
        markup->asset = asset({{}, {}}, "<slideShowVisibleTime>0.1</slideShowVisibleTime>"
                                        "<slideShowTransitionDuration>0.1</slideShowTransitionDuration>");
        auto* pageComponent = new PageComponent(pageModel);
        m_scene->addItem(pageComponent);
        auto* ss = new SS(pageComponent, pageComponent);
        ss->setGeometry(QRectF(0, 0, 400, 260));
        // The markup is set here and not just the asset, because the component path is reached
        // through the markup's page.
        ss->setMarkupModel(markup);
        ss->prepareNow();
        // Well before the second transition, due after 100 ms of transition and 100 ms of visible
        // time, so exactly one hit can be there.
        QTest::qWait(50);
        QCOMPARE(recorder->calls, hits);  // the first slide arrived by a transition
        // The second automatic transition sends the same hit again, as the path belongs to the
        // page and not to the slide.
        if (!hits.isEmpty()) QTRY_COMPARE(recorder->calls, hits + hits);
        // Manual paging sends nothing more.
        const qsizetype sent = recorder->calls.size();
        ss->manual = true;
        ss->goRight();
        // No events are handled between taking the count and this check, so the timer of the
        // automatic play cannot add a hit of its own.
        QCOMPARE(recorder->calls.size(), sent);
    }

    // ---- the gallery ----

    void galleryOpensAtSlide_data() {
        // The number counts from 1 and may arrive as text: 3 opens index 2 and "2" opens index 1.
        // Numbers outside the five slides go to the nearest end, so 99 opens index 4, and text
        // that is no number opens the first.
        QTest::addColumn<QVariant>("slideNumber");
        QTest::addColumn<int>("idx");
        QTest::newRow("third") << QVariant(3) << 2;
        QTest::newRow("text from an html bundle") << QVariant(QString("2")) << 1;
        QTest::newRow("zero: the first") << QVariant(0) << 0;
        QTest::newRow("past the end: the last") << QVariant(99) << 4;
        QTest::newRow("not a number: the first") << QVariant(QString("x")) << 0;
    }
    void galleryOpensAtSlide() {
        QFETCH(QVariant, slideNumber);
        QFETCH(int, idx);
        auto a = asset({{"goto", "News:2"}, {"url", "https://example.com/photo"}, {"email", "a@b.c"}, {}, {"url", "x"}});
        SSView view;
        view.resize(640, 480);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", slideNumber}, {"isArabic", false}});
        view.show();
        QCOMPARE(view.ss()->idx(), idx);
        QCOMPARE(view.ss()->slides().size(), 5);
        QVERIFY(view.ssTopBar()->indicators().value(idx)->selected());
        // The button labels in slide order. The empty key stands for the slide without an action,
        // where the button has no text and is disabled.
        const QStringList keys{"publication.slideshow.jumpToButton", "publication.slideshow.websiteButton",
                               "publication.slideshow.emailButton", "", "publication.slideshow.websiteButton"};
        QCOMPARE(view.ssTopBar()->actionBtn()->text(), keys[idx].isEmpty() ? QString() : RM::s(keys[idx]));
        QCOMPARE(view.ssTopBar()->actionBtn()->isEnabled(), !keys[idx].isEmpty());
        QVERIFY(view.toolbarsShown());
    }

    // Runs once with an asset that has no slides and once with no asset at all. The last three
    // calls have no check after them: they only have to return.
    void galleryWithoutSlides() {
        for (const auto& a : {asset({}), std::shared_ptr<AssetModel>()}) {
            SSView view;
            view.resize(640, 480);
            view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 3}});
            view.show();
            QCOMPARE(view.ss()->imageCount(), 0);
            QVERIFY(view.ssTopBar()->indicators().isEmpty());
            QTest::keyClick(&view, Qt::Key_Right);
            view.ssBottomBar()->captionClicked();
            view.ssTopBar()->act();
        }
    }

    // Each way of closing gets a gallery of its own, because the test looks at closed() and at the
    // return object of one closing at a time.
    void galleryActionsAndClosing() {
        auto a = asset({{"goto", "News:2"}, {"goto", "nocolon"}, {}});
        {
            SSView view;
            view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 2}});
            view.show();
            view.ssTopBar()->act();  // no colon: nothing
            QVERIFY(!view.closed());
            QVERIFY(!view.createReturnObject().isValid());
            QTest::keyClick(&view, Qt::Key_Left);
            QCOMPARE(view.ss()->idx(), 0);
            // The top bar keeps an index of its own for its action button, so it must follow the
            // paging done by key.
            QCOMPARE(view.ssTopBar()->slideIndex(), 0);
            QTRY_VERIFY(!view.ss()->slideInRunning());
            // A goto action closes the gallery and leaves its page request in the return object,
            // for the viewer to act on afterwards.
            view.ssTopBar()->act();
            QVERIFY(view.closed());
            const auto back = view.createReturnObject().value<std::shared_ptr<GotoPageEvent>>();
            QVERIFY(back);
            QCOMPARE(back->pageAddress(), QString("News:2"));
        }
        {
            SSView view;
            view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
            view.show();
            view.ssTopBar()->closeBtn()->click();
            QVERIFY(view.closed());
            QVERIFY(!view.createReturnObject().isValid());  // the viewer stays on its page
        }
        {
            SSView view;
            view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
            view.show();
            // The answer true says that the gallery has used the back key itself.
            QVERIFY(view.backKeyPressed());
            QVERIFY(view.closed());
        }
    }

    void galleryDotsAndThumbnailsJump() {
        auto a = asset({{}, {}, {}, {}});
        SSView view;
        view.resize(640, 480);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
        view.show();
        // The dot's signal is sent directly and carries an index, so 2 is the third slide.
        emit view.ssTopBar()->indicators()[2]->chosen(2);
        QCOMPARE(view.ss()->idx(), 2);
        QVERIFY(!view.ss()->slideInRunning());  // a jump, no animation
        // Opens the thumbnail panel before its renderers are counted and clicked, one for each of
        // the four slides.
        view.ssBottomBar()->thumbClicked();
        QCOMPARE(view.ssBottomBar()->ssThumbnails()->renderers().size(), 4);
        QTest::mouseClick(view.ssBottomBar()->ssThumbnails()->renderers()[3], Qt::LeftButton);
        QCOMPARE(view.ss()->idx(), 3);
        QVERIFY(view.ssBottomBar()->ssThumbnails()->renderers()[3]->selected());
        QTest::keyClick(&view, Qt::Key_Right);  // wraps
        QCOMPARE(view.ss()->idx(), 0);
    }

    // Only one panel is open at a time. Pressing the button of the open panel closes it, and
    // pressing the other button switches over: thumbnails, then caption, then thumbnails again
    // never pass through None.
    void galleryPanels() {
        auto a = asset({{}, {}});
        SSView view;
        view.resize(640, 480);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
        view.show();
        using P = SSBottomBar::Panel;
        SSBottomBar* bar = view.ssBottomBar();
        QCOMPARE(bar->openPanel(), P::None);
        const QList<std::pair<bool, P>> steps{{true, P::Caption},   {true, P::None},   {false, P::Thumbnails},
                                              {true, P::Caption},   {false, P::Thumbnails}, {false, P::None}};
        for (const auto& [caption, expected] : steps) {
            caption ? bar->captionClicked() : bar->thumbClicked();
            QCOMPARE(bar->openPanel(), expected);
        }
        QVERIFY(bar->slideHasCaption());
        bar->captionClicked();
        QCOMPARE(bar->ssCaption()->captionTitle()->text(), QString("Slide 1"));
        view.ss()->goRight();
        // The open caption follows the new slide at once, without waiting for the slide-in to end.
        QCOMPARE(bar->ssCaption()->captionTitle()->text(), QString("Slide 2"));
    }

    // The customer look raises the caption from the start when the asset's
    // first slide has one, whatever slide the gallery opens at.
    void galleryCaptionAtStart_data() {
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<bool>("firstHasCaption");
        QTest::addColumn<int>("slideNumber");
        QTest::addColumn<bool>("captionOpen");
        QTest::newRow("customer look, first slide captioned") << true << true << 1 << true;
        QTest::newRow("customer look, opened at slide 3") << true << true << 3 << true;
        // The gallery opens here at slide 2, which has a caption, and the panel still stays down:
        // only the first slide decides.
        QTest::newRow("customer look, first slide without caption") << true << false << 2 << false;
        QTest::newRow("normal look") << false << true << 1 << false;
    }
    void galleryCaptionAtStart() {
        QFETCH(bool, kolwen);
        QFETCH(bool, firstHasCaption);
        QFETCH(int, slideNumber);
        QFETCH(bool, captionOpen);
        // The style is set before the gallery is built, and the guard puts it back even when a
        // check fails.
        AP::i()->qvStyle = kolwen;
        auto restore = qScopeGuard([] { AP::i()->qvStyle = false; });
        SlideSpec first;
        first.caption = firstHasCaption;
        auto a = asset({first, {}, {}});
        SSView view;
        view.resize(640, 480);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", slideNumber}});
        view.show();
        QCOMPARE(view.ss()->idx(), slideNumber - 1);
        SSBottomBar* bar = view.ssBottomBar();
        QCOMPARE(bar->openPanel(), captionOpen ? SSBottomBar::Panel::Caption : SSBottomBar::Panel::None);
        if (captionOpen) {
            // The raised panel shows the caption of the slide shown.
            QCOMPARE(bar->ssCaption()->captionTitle()->text(), QString("Slide %1").arg(slideNumber));
            // The open state is there at once, while the panel's visibility is given time to
            // follow.
            QTRY_VERIFY(bar->ssCaption()->isVisible());
        }
    }

    // Two separate taps in the middle of the window hide the bars and bring them back. The swipe
    // afterwards ends with a release too, which must not count as a third tap.
    void galleryTapsToggleBarsAndSwipesPage() {
        auto a = asset({{}, {}, {}});
        SSView view;
        view.resize(640, 480);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* stage = view.findChild<QGraphicsView*>()->viewport();
        QTest::mouseClick(stage, Qt::LeftButton, {}, QPoint(320, 240));
        QVERIFY(!view.toolbarsShown());
        QTest::mouseClick(stage, Qt::LeftButton, {}, QPoint(320, 240));
        QVERIFY(view.toolbarsShown());
        // A swipe to the left pages on and leaves the bars as they were.
        QTest::mousePress(stage, Qt::LeftButton, {}, QPoint(400, 240));
        // The event is built by hand so that it carries the held left button. From x = 400 to 300
        // the finger moves 100 pixels to the left, which pages from index 0 to 1.
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 240), stage->mapToGlobal(QPointF(300, 240)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(stage, &move);
        QTest::mouseRelease(stage, Qt::LeftButton, {}, QPoint(300, 240));
        QCOMPARE(view.ss()->idx(), 1);
        QVERIFY(view.toolbarsShown());
    }

    void galleryWatermarkOnPremiumSlides() {
        auto a = asset({{}, {}}, "<slideShowIsPremium>true</slideShowIsPremium>");
        SSView view;
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
        view.show();
        QVERIFY(view.ss()->watermarkShown());
        // The same premium asset as in the gallery, so the difference comes only from where the
        // slideshow stands.
        SS* onPage = slideshow(a, true);
        QVERIFY(!onPage->watermarkShown());  // never on the page
        // A premium link slide offers the photo for sale.
        auto b = asset({{"url", "https://shop.example.com"}}, "<slideShowIsPremium>true</slideShowIsPremium>");
        SSView shop;
        shop.setData(QVariantMap{{"asset", QVariant::fromValue(b)}, {"slideNumber", 1}});
        // The link slide would otherwise carry the website label; the premium flag of the asset
        // changes it. The text is already set by setData(), without show().
        QCOMPARE(shop.ssTopBar()->actionBtn()->text(), RM::s("publication.slideshow.buyPhotoButton"));
    }

    void galleryScreenshot() {
        auto a = asset({{"goto", "News:3", "<captionDescription>The new bridge opens to traffic at dawn, after "
                                           "three years of building.</captionDescription><captionCopyright>Kelbrin "
                                           "archive</captionCopyright>"},
                        {"url", "https://example.com"}, {}, {}});
        // Set before the gallery is created, so the bars are built with this colour.
        Colors::BRAND_COLOR.set(0x9E1B32);  // the account's colour marks the open panel's button
        SSView view;
        view.resize(800, 600);
        view.setData(QVariantMap{{"asset", QVariant::fromValue(a)}, {"slideNumber", 1}});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.ssBottomBar()->captionClicked();
        // The half second lets the panel come to rest before the picture is taken.
        QTest::qWait(500);
        QVERIFY(view.grab().save(screensDir() + "/gallery_caption.png"));
        // Replaces the open caption panel, so the second picture shows the thumbnails alone.
        view.ssBottomBar()->thumbClicked();
        QTest::qWait(500);
        QVERIFY(view.grab().save(screensDir() + "/gallery_thumbnails.png"));
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc file is included below, after the class
// is complete.
QTEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
