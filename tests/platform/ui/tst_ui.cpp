// The UI toolkit: navigators, popups and callouts, tabs, skins, density
// sources, resource bundles and the splash.
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Callout.h"
#include "platform/ui/Density.h"
#include "platform/ui/FirstFrame.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ResourceManager.h"
#include "platform/core/Runtime.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/ViewNavigator.h"
#include <QElapsedTimer>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
// Writes its life cycle calls into a shared log, so that tests can check their order across
// several views. The log is not owned and must outlive the view; the tests declare it before the
// navigator or application, which is then destroyed first.
class RecordingView : public View {
public:
    QStringList* log;
    QString name;
    QVariant returnValue;
    RecordingView(QString n, QStringList* l) : log(l), name(std::move(n)) {}
    // Handed to the navigator as the result when this view is popped; tests fill returnValue
    // beforehand.
    QVariant createReturnObject() override { return returnValue; }

protected:
    void activated() override { log->append(name + ":activate"); }
    void deactivated() override { log->append(name + ":deactivate"); }
    void addedToStage() override { log->append(name + ":added"); }
    void removedFromStage() override { log->append(name + ":removed"); }
};

// A popup of fixed size without content. It closes on a press outside unless told otherwise later,
// and the argument decides whether the back key closes it.
class SizedPopup : public Popup {
public:
    explicit SizedPopup(bool closeOnBack = true) {
        setClosesOnBackKey(closeOnBack);
        setClosesOnPressOutside(true);
        setFixedSize(100, 80);
    }
};

// Counts the presses and releases that reach it.
class PressRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int releases = 0;

protected:
    // The base class would ignore the event and let it go on to the parent. Without that call it
    // stays accepted and ends here.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// What a popup reported on closing. The count stays 0 while the popup is open and would show a
// second report.
struct CloseRecord {
    int count = 0;
    bool commit = false;
    QVariant data;
};
// The handler keeps the bare pointer, so the record must still exist when the popup closes.
void record(Popup* p, CloseRecord* r) {
    p->closed.add([r](bool c, const QVariant& d) {
        ++r->count;
        r->commit = c;
        r->data = d;
    });
}
}  // namespace

// With a default transition duration of 0, view changes finish within the call, so most tests can
// check the log right after a push or pop. Tests that depend on the event loop use QTRY checks
// instead.
class TstUi : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, which also undoes the 200 ms duration that the animation test sets.
    void init() {
        ViewTransition::setDefaultDuration(0);
        Runtime::resetForTests();
    }
    // A failed check returns from its test early and may leave popups open; they must not reach
    // the next test.
    void cleanup() { PopUpManager::removeAll(); }

    void pushCarriesDataContextAndTransition() {
        QStringList log;
        ViewNavigator nav;
        nav.resize(300, 400);
        // The navigator gets a function that makes the view, and it calls it at once: the length
        // is 1 and the view is active on the next lines.
        nav.setFirstView([&] { return new RecordingView("first", &log); });
        QCOMPARE(nav.length(), 1);
        QCOMPARE(log, QStringList({"first:added", "first:activate"}));
        log.clear();

        auto* second = new RecordingView("second", &log);
        // Besides the view, a push takes the data for it, a context string and the transition to
        // use.
        nav.pushView(second, QVariantMap{{"selectedContainerId", 7}}, "slideup", ViewTransition::slideUpCover());
        QCOMPARE(nav.activeView(), second);
        QCOMPARE(second->navigator(), &nav);
        QCOMPARE(second->data().toMap().value("selectedContainerId").toInt(), 7);
        QCOMPARE(nav.context(), QString("slideup"));
        QCOMPARE(nav.lastChange().kind, ViewNavigator::Change::Kind::Push);
        QVERIFY(nav.lastChange().requested.has_value());
        QCOMPARE(*nav.lastChange().requested, ViewTransition::slideUpCover());
        // The old view is deactivated before the new one comes on stage. It is not removed,
        // because it stays in the stack beneath.
        QCOMPARE(log, QStringList({"first:deactivate", "second:added", "second:activate"}));

        nav.pushView(new RecordingView("third", &log));
        QVERIFY(!nav.lastChange().requested.has_value());  // the default transition
        // A push without a context clears the one of the view before; "slideup" is not inherited.
        QCOMPARE(nav.context(), QString());
    }

    void popReturnsObjectToTheViewBeneath() {
        QStringList log;
        ViewNavigator nav;
        nav.setFirstView([&] { return new RecordingView("first", &log); });
        auto* top = new RecordingView("top", &log);
        top->returnValue = QVariantMap{{"pageTextViewDuration", 1234}};
        nav.pushView(top, "http://x", "pagetext");
        // The guarded pointer turns null when the view is deleted, which makes the deletion
        // testable without touching freed memory.
        QPointer<View> topPtr = top;
        log.clear();
        nav.popView(ViewTransition::slideDownUncover());
        QCOMPARE(nav.length(), 1);
        QVERIFY(nav.poppedViewReturnedObject().has_value());
        // The result carries the context that its view was pushed with, so the view beneath can
        // tell what kind of view it came from.
        QCOMPARE(nav.poppedViewReturnedObject()->context, QString("pagetext"));
        QCOMPARE(nav.poppedViewReturnedObject()->object.toMap().value("pageTextViewDuration").toInt(), 1234);
        // The popped view is off the stage before the one beneath is activated. That view gets no
        // second "added", because it never left.
        QCOMPARE(log, QStringList({"top:deactivate", "top:removed", "first:activate"}));
        QTRY_VERIFY(topPtr.isNull());  // deleted once it left
        nav.popView();                 // the first view stays
        QCOMPARE(nav.length(), 1);
    }

    void popToFirstViewDropsTheMiddle() {
        QStringList log;
        ViewNavigator nav;
        nav.setFirstView([&] { return new RecordingView("first", &log); });
        nav.pushView(new RecordingView("a", &log));
        nav.pushView(new RecordingView("b", &log));
        nav.popToFirstView();
        QCOMPARE(nav.length(), 1);
        QCOMPARE(static_cast<RecordingView*>(nav.activeView())->name, QString("first"));
        // View "a" lay covered beneath "b" and was not active, but it has to be told of its
        // removal all the same.
        QVERIFY(log.contains("a:removed"));
        QVERIFY(log.contains("b:removed"));
        QCOMPARE(nav.lastChange().kind, ViewNavigator::Change::Kind::PopToFirst);
    }

    void animatedTransitionEndsInPlaceAndAChangeFinishesIt() {
        // Long enough for the push of the second view to be still running at the checks that
        // follow.
        ViewTransition::setDefaultDuration(200);
        QStringList log;
        QWidget window;
        window.resize(300, 400);
        auto* nav = new ViewNavigator(&window);
        nav->resize(300, 400);
        window.show();
        nav->setFirstView([&] { return new RecordingView("first", &log); });
        auto* second = new RecordingView("second", &log);
        nav->pushView(second, {}, {}, ViewTransition::slideUpCover());
        QVERIFY(nav->isTransitionRunning());
        QVERIFY(!second->isActive());  // activated when the transition ends
        auto* third = new RecordingView("third", &log);
        nav->pushView(third);          // completes the running one first
        // The third push may not skip the end of the second one's transition: that view is
        // activated first and only then deactivated, so its calls stay paired.
        QVERIFY(log.indexOf("second:activate") < log.indexOf("second:deactivate"));
        QTRY_VERIFY(!nav->isTransitionRunning());
        QCOMPARE(third->pos(), QPoint(0, 0));
        QVERIFY(third->isActive());
        // Once the transition is over, the covered view is hidden and not merely painted over.
        QVERIFY(!second->isVisible());
    }

    void popupReportsCommitAndData() {
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        app.show();
        auto* p = new SizedPopup;
        CloseRecord r;
        record(p, &r);
        // Starts at -1, so an event that never came differs from one that came with commit false.
        int eventCommit = -1;
        // Closing is reported in two ways, through the popup's closed signal and as a CLOSE event,
        // and both have to carry the commit flag.
        listen(p, PopUpEvent::CLOSE, [&](Event& e) { eventCommit = static_cast<PopUpEvent&>(e).commit; });
        p->open();
        PopUpManager::centerPopUp(p);
        QVERIFY(p->isOpen());
        QCOMPARE(p->parentWidget(), &app);  // requests from popups bubble through the stage
        // Allows 2 pixels, x and y added together, for the rounding of centres to whole pixels.
        QVERIFY((p->geometry().center() - app.rect().center()).manhattanLength() <= 2);
        p->close(true, QString("payload"));
        QCOMPARE(r.count, 1);
        QVERIFY(r.commit);
        QCOMPARE(r.data.toString(), QString("payload"));
        QCOMPARE(eventCommit, 1);
        QVERIFY(PopUpManager::popUps().isEmpty());
    }

    void backKeyClosesOnlyTheTopmostPopup() {
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        app.show();
        auto* lower = new SizedPopup;
        auto* upper = new SizedPopup;
        CloseRecord rl, ru;
        record(lower, &rl);
        record(upper, &ru);
        lower->open();
        upper->open();
        // The key goes to the application window and not to a popup, so the application has to
        // find the topmost one itself.
        QTest::keyClick(&app, Qt::Key_Back);
        QCOMPARE(ru.count, 1);
        // Closing by the back key counts as a cancel: commit is false.
        QVERIFY(!ru.commit);
        QCOMPARE(rl.count, 0);
        QVERIFY(lower->isOpen());
        QTest::keyClick(&app, Qt::Key_Back);
        QCOMPARE(rl.count, 1);
    }

    void modalPopupThatIgnoresBackKeepsItFromBeneath() {
        QStringList log;
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        auto* nav = new ViewNavigator;
        nav->setFirstView([&] { return new RecordingView("first", &log); });
        app.addNavigator(nav);
        app.show();
        // Gives the navigator a view that it could pop, so a back key that slips past the popups
        // would show as a length of 1.
        nav->pushView(new RecordingView("second", &log));
        auto* lower = new SizedPopup;
        auto* alert = new SizedPopup(false);  // closes by its buttons only
        CloseRecord rl, ra;
        record(lower, &rl);
        record(alert, &ra);
        lower->open();
        alert->open();
        QTest::keyClick(&app, Qt::Key_Back);
        // The alert stays open and still uses up the key, so neither the popup below it nor the
        // navigator reacts.
        QCOMPARE(ra.count, 0);
        QCOMPARE(rl.count, 0);
        QCOMPARE(nav->length(), 2);
        alert->close(false);
        lower->close(false);
        // With no popup the back key pops the active navigator.
        QTest::keyClick(&app, Qt::Key_Back);
        QCOMPARE(nav->length(), 1);
    }

    void pressOutsideClosesTheTopmostOnly() {
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* lower = new SizedPopup;
        auto* upper = new SizedPopup;
        CloseRecord rl, ru;
        record(lower, &rl);
        record(upper, &ru);
        lower->open();
        // The popups are 100 by 80. Moved apart like this they do not overlap, so each click point
        // below belongs to one of them at most.
        lower->move(0, 0);
        upper->open();
        upper->move(200, 300);
        // A press inside the upper popup keeps it open.
        QTest::mouseClick(upper, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(ru.count, 0);
        // A press on the lower popup is outside the upper one.
        QTest::mouseClick(&app, Qt::LeftButton, {}, QPoint(20, 20));
        // The point (20, 20) lies in the lower popup, which spans 0 to 99 by 0 to 79. The press
        // still closes only the upper one, and the lower stays open.
        QCOMPARE(ru.count, 1);
        QCOMPARE(rl.count, 0);
    }

    void pressThatClosesAPopupReachesNothingBeneath_data() {
        QTest::addColumn<bool>("callout");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("closesOnPress");
        QTest::newRow("callout") << true << false << true;
        QTest::newRow("modal callout") << true << true << true;
        QTest::newRow("popup") << false << false << true;
        QTest::newRow("modal popup") << false << true << true;
        // A popup that stays open lets the press through unless it is modal.
        QTest::newRow("popup that stays") << false << false << false;
        QTest::newRow("modal popup that stays") << false << true << false;
    }
    // Opens a popup or callout in the upper half of the window and clicks into a recorder in the
    // lower half. A press that closes the popup is used up by that, and an open modal popup blocks
    // it too.
    void pressThatClosesAPopupReachesNothingBeneath() {
        QFETCH(bool, callout);
        QFETCH(bool, modal);
        QFETCH(bool, closesOnPress);
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        auto* beneath = new PressRecorder(&app);
        // Covers the window from y 300 down, clear of the anchor and of the popup that is moved to
        // the top left corner.
        beneath->setGeometry(0, 300, 400, 300);
        auto* anchor = new QWidget(&app);
        anchor->setGeometry(10, 10, 40, 30);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        Popup* popup = nullptr;
        if (callout) {
            auto* c = new Callout;
            auto* content = new QWidget;
            content->setFixedSize(120, 80);
            c->setContent(content);
            c->openAnchored(anchor, modal);
            popup = c;
        } else {
            popup = new SizedPopup;
            popup->open(nullptr, modal);
            popup->move(0, 0);
        }
        // Set after opening, and SizedPopup switches it on in its constructor, so the value that
        // counts is the one at the time of the press.
        popup->setClosesOnPressOutside(closesOnPress);
        CloseRecord r;
        record(popup, &r);
        // Real input: the press and the release go through the window.
        const QPoint onBeneath(200, 450);
        // Sent to the native window, so Qt picks the receiving widget as it does for real input; a
        // click on the recorder itself would name the receiver in advance.
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, onBeneath);
        QCOMPARE(r.count, closesOnPress ? 1 : 0);
        // True for one row only, "popup that stays": the popup neither closes nor is modal, so the
        // recorder gets the click.
        const bool passesThrough = !closesOnPress && !modal;
        QCOMPARE(beneath->presses, passesThrough ? 1 : 0);
        // The release is checked apart from the press. When the press has closed the popup, the
        // release that follows comes with the popup already gone and must be held back too.
        QCOMPARE(beneath->releases, passesThrough ? 1 : 0);
        // The rows that stay open are closed by hand, as a modal popup would block the second
        // click as well.
        if (!closesOnPress) popup->close(false);
        // Once the popup is gone, the next press reaches the widget again.
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, onBeneath + QPoint(5, 5), 400);
        // The second click adds one to what the first gave: 2 where the first passed through,
        // otherwise 1. It would fail if the holding back of presses went on after the popup had
        // closed.
        QCOMPARE(beneath->presses, passesThrough ? 2 : 1);
        QCOMPARE(beneath->releases, passesThrough ? 2 : 1);
    }

    void calloutPointsAtItsAnchor() {
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        auto* anchor = new QPushButton("anchor", &app);
        // The anchor spans x 300 to 380 and y 20 to 50, close to the right edge of the 400 pixel
        // wide window.
        anchor->setGeometry(300, 20, 80, 30);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* c = new Callout;
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        c->setContent(content);
        c->openAnchored(anchor);
        // The arrow is on the top side, so the callout hangs below its anchor.
        QCOMPARE(c->arrowSide(), Callout::ArrowSide::Top);
        // The tip is given in the callout's own coordinates and has to be mapped before it can be
        // compared with the anchor's place in the window.
        QPoint tip = c->mapTo(&app, c->arrowTip());
        QVERIFY(tip.x() >= 300 && tip.x() <= 380);
        // The tip touches the anchor's lower edge, 20 plus 30.
        QCOMPARE(tip.y(), 50);
        // Centred under the anchor at x 340, content 200 wide would reach 440. The callout has to
        // move left to stay inside 400, while its tip still points at the anchor.
        QVERIFY(c->geometry().right() < app.width());  // kept within the stage
        QVERIFY(!c->isModal());
        CloseRecord r;
        record(c, &r);
        QTest::mouseClick(&app, Qt::LeftButton, {}, QPoint(10, 500));
        QCOMPARE(r.count, 1);
    }

    void tabsSwitchNavigatorsAndHide() {
        QStringList log;
        TabbedViewNavigatorApplication app;
        app.resize(400, 600);
        auto* a = new ViewNavigator;
        a->setLabel("A");
        a->setFirstView([&] { return new RecordingView("a", &log); });
        auto* b = new ViewNavigator;
        b->setLabel("B");
        b->setFirstView([&] { return new RecordingView("b", &log); });
        app.addNavigator(a);
        app.addNavigator(b);
        app.show();
        // The navigator added first is the active one without any selection being made.
        QCOMPARE(app.activeNavigator(), a);
        QVERIFY(a->activeView()->isActive());
        // The first view of the second navigator exists already but stays inactive until its tab
        // is chosen.
        QVERIFY(!b->activeView()->isActive());
        int oldIdx = -1, newIdx = -1;
        app.tabBar()->selectionChanged.add([&](int o, int n) { oldIdx = o; newIdx = n; });
        QTest::mouseClick(app.tabBar()->button(1), Qt::LeftButton);
        QCOMPARE(oldIdx, 0);
        QCOMPARE(newIdx, 1);
        QCOMPARE(app.activeNavigator(), b);
        QVERIFY(b->activeView()->isActive());
        QVERIFY(!a->activeView()->isActive());
        QVERIFY(app.tabBar()->button(1)->isSelected());
        QVERIFY(app.isTabBarVisible());
        auto* cover = new RecordingView("cover", &log);
        // The application takes the visibility of the tab bar from the view in front: it hides
        // when this view is pushed and returns when it is popped.
        cover->setTabBarVisible(false);
        b->pushView(cover);
        QVERIFY(!app.isTabBarVisible());
        b->popView();
        QVERIFY(app.isTabBarVisible());
    }

    void buttonStatesFollowPressAndSelection_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("state");
        QTest::newRow("up") << false << false << true << "up";
        QTest::newRow("down") << false << true << true << "down";
        QTest::newRow("disabled") << false << false << false << "disabled";
        QTest::newRow("upAndSelected") << true << false << true << "upAndSelected";
        QTest::newRow("downAndSelected") << true << true << true << "downAndSelected";
        QTest::newRow("disabledAndSelected") << true << false << false << "disabledAndSelected";
    }
    void buttonStatesFollowPressAndSelection() {
        QFETCH(bool, selected);
        QFETCH(bool, down);
        QFETCH(bool, enabled);
        QFETCH(QString, state);
        // Keeps each state that the button asks the skin to commit. The list is not owned, so it
        // is declared before the button and goes after it.
        struct CountingSkin : ButtonBarButtonSkin {
            QStringList* commits;
            explicit CountingSkin(QStringList* c) : commits(c) {}
            void commitCurrentState() override { commits->append(currentState()); }
        };
        QStringList commits;
        ButtonBarButton b(std::make_unique<CountingSkin>(&commits));
        b.setSelected(selected);
        b.setEnabled(enabled);
        b.setDown(down);
        b.setSelected(selected);  // setDown does not announce; a toggle re-reads the state
        // Going to the opposite value first makes the next line a real change, so the skin is told
        // of the state anew, this time with the down flag in it.
        b.setChecked(!selected);
        b.setChecked(selected);
        QCOMPARE(b.stateName(), state);
        QCOMPARE(b.skin()->currentState(), state);
        QCOMPARE(ButtonBarButtonSkin::isSelectedState(state), selected);
        // A disabled button has no down state, so the flag counts only together with enabled.
        QCOMPARE(ButtonBarButtonSkin::isDownState(state), down && enabled);
    }

    // A skin's minimum size holds in a bar too narrow for its buttons, and the
    // rows a bar skin paints above its top edge are kept free of buttons.
    void buttonBarSkinsSizesAndRowsAboveTheTop() {
        // Its minimum size is given before scaling; the checks below pass the same numbers through
        // Density::px. The blue fill shows where a button begins.
        struct SizedSkin : ButtonBarButtonSkin {
            QSize minimumSize() const override { return {30, 40}; }
            void drawBorder(QPainter& p, const QRect& r) override { p.fillRect(r, Qt::blue); }
        };
        struct LinedBar : TabBarSkin {
            LinedBar() {
                // Asks the bar to keep its two topmost rows free of buttons.
                rowsAboveTop = 2;
                firstButton = middleButton = lastButton = [] { return std::make_unique<SizedSkin>(); };
            }
            void drawBackground(QPainter& p, const QSize& size) override {
                TabBarSkin::drawBackground(p, size);
                // Painted at y -2, which is above the skin's own origin. The two reserved rows
                // push that origin down, so the red lands on rows 0 and 1 of the bar.
                p.fillRect(QRect(0, -2, size.width(), 2), Qt::red);
            }
        };
        TabBar bar;
        bar.setSkin(std::make_unique<LinedBar>());
        bar.setTabs({{"a", nullptr}, {"b", nullptr}, {"c", nullptr}});
        // Far too small on purpose: three buttons of 30 by 40 have to keep their size in a bar of
        // 20 by 10.
        bar.resize(20, 10);
        // The bar is never shown, so its layout has to be run by hand before the buttons have
        // their places.
        bar.layout()->activate();
        // The two reserved rows are added as they are, outside the scaling by density.
        QCOMPARE(bar.sizeHint().height(), Density::px(56) + 2);
        const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < bar.count(); ++i) {
            ButtonBarButton* b = bar.button(i);
            QCOMPARE(b->minimumSizeHint(), QSize(Density::px(30), Density::px(40)));
            QVERIFY(b->width() >= Density::px(30));
            QVERIFY(b->height() >= Density::px(40));
            QCOMPARE(b->y(), 2);
            // Row 1 is the last reserved row and still red; row 2 is the first of the button and
            // blue.
            QCOMPARE(image.pixel(b->geometry().center().x(), 1), qRgb(255, 0, 0));
            QCOMPARE(image.pixel(b->geometry().center().x(), 2), qRgb(0, 0, 255));
        }
    }

    // A density without a slot of its own takes the next lower one, as 480 takes 320. Below the
    // lowest slot there is none, so 120 goes up to 160.
    void densitySourcePicksTheRunningSlot_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("120 falls up to 160") << 120 << 16;
        QTest::newRow("160") << 160 << 16;
        QTest::newRow("240 falls back to 160") << 240 << 16;
        QTest::newRow("320") << 320 << 32;
        QTest::newRow("480 falls back to 320") << 480 << 32;
        QTest::newRow("640") << 640 << 64;
    }
    void densitySourcePicksTheRunningSlot() {
        QFETCH(int, dpi);
        QFETCH(int, expectedWidth);
        MultiDpiImageSource src;
        // Each picture is a tenth of its slot wide, so the width tells which slot was picked.
        src.setSource(160, QImage(16, 16, QImage::Format_ARGB32));
        src.setSource(320, QImage(32, 32, QImage::Format_ARGB32));
        src.setSource(640, QImage(64, 64, QImage::Format_ARGB32));
        QCOMPARE(src.imageFor(dpi)->width(), expectedWidth);
        // Without an argument imageFor goes by the screen density of the Runtime, which init
        // resets before the next test.
        Runtime::setScreenDpi(dpi);
        QCOMPARE(src.imageFor()->width(), expectedWidth);
    }

    void densitySourceChangesInPlaceForEveryHolder() {
        MultiDpiImageSource src;
        QImage white(4, 4, QImage::Format_ARGB32);
        white.fill(Qt::white);
        src.setSource(160, white);
        int notified = 0;
        src.changed.add([&] { ++notified; });
        // imageFor hands out the image that the source holds and not a copy, so painting into it
        // changes it for everyone. The painting itself announces nothing; that takes
        // notifyChanged.
        src.imageFor(160)->fill(Qt::black);
        src.notifyChanged();
        QCOMPARE(src.imageFor(160)->pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(notified, 1);
    }

    void bundlesFollowTheLocaleChain() {
        auto& rm = ResourceManager::instance();
        // The manager is a single object for the whole process, so it is cleared before the test
        // and again at its end.
        rm.clear();
        rm.setString("en_US", "B", "k", "english");
        rm.setString("de_DE", "B", "k", "deutsch");
        rm.setString("en_US", "B", "onlyEn", "e");
        rm.setLocaleChain({"de_DE"});
        QCOMPARE(rm.getString("B", "k"), QString("deutsch"));
        // A key found in no locale of the chain gives a null string, even though en_US, which is
        // not in the chain yet, has it.
        QVERIFY(rm.getString("B", "onlyEn").isNull());
        QVERIFY(rm.getString("B", "missing").isNull());
        // The order is the priority: de_DE is asked first, and en_US fills in what it lacks.
        rm.setLocaleChain({"de_DE", "en_US"});
        QCOMPARE(rm.getString("B", "onlyEn"), QString("e"));
        int refreshed = 0;
        rm.changed.add([&] { ++refreshed; });
        rm.setString("de_DE", "B", "k", "neu");
        rm.update();
        QCOMPARE(rm.getString("B", "k"), QString("neu"));
        // One call for a changed string and an update together, so setString alone announces
        // nothing.
        QCOMPARE(refreshed, 1);
        // Bound texts follow until their target goes.
        QStringList seen;
        auto* target = new QObject;
        // The function is called once on binding, with "neu", and again at each update while the
        // target lives.
        rm.bindText(target, "B", "k", [&](const QString& t) { seen << t; });
        rm.setString("de_DE", "B", "k", "neuer");
        rm.update();
        delete target;
        rm.update();
        // The update after the deletion adds no third entry, so the binding ended with its target.
        QCOMPARE(seen, QStringList({"neu", "neuer"}));
        // The handler added above refers to a local variable, and the manager outlives this
        // function. Left in place, it would write to a variable that is gone at the next update.
        rm.changed.removeAll();
        rm.clear();
    }

    void propertiesTextParses() {
        // The sample has a comment, a blank line, both kinds of line end, spaces around a
        // separator, an empty value and escapes. The backslashes are doubled so that the parser
        // and not the C++ compiler resolves them.
        auto pairs = ResourceManager::parseProperties(
            "# comment\r\nbutton.confirm = OK\r\n\nurl=http://a/b?c=d\nempty=\nesc=a\\nb \\u00e4\n");
        QCOMPARE(pairs.value("button.confirm"), QString("OK"));
        // Only the first equals sign separates key and value; the one in "c=d" belongs to the
        // value.
        QCOMPARE(pairs.value("url"), QString("http://a/b?c=d"));
        // Asks for the key itself, as value would give an empty string for a missing key too.
        QVERIFY(pairs.contains("empty"));
        QCOMPARE(pairs.value("esc"), QString("a\nb \u00e4"));
        QCOMPARE(pairs.size(), 4);
    }

    void styleRulesFallBackToGlobal() {
        StyleManager::clear();
        StyleManager::setStyle("global", "fontSize", 18);
        StyleManager::setStyle("Title", "fontSize", 24);
        QCOMPARE(StyleManager::style("Title", "fontSize").toInt(), 24);
        QCOMPARE(StyleManager::style("Other", "fontSize").toInt(), 18);
        // Neither "Other" nor "global" has a color, so the default passed in comes back.
        QCOMPARE(StyleManager::style("Other", "color", 5).toInt(), 5);
        StyleManager::clear();
    }

    void splashStaysForItsMinimumTime() {
        // Hands out a small red picture and counts how often it is asked for one.
        struct Chooser : SplashImageChooser {
            int* asked;
            explicit Chooser(int* a) : asked(a) {}
            QImage choose(double, int, int) override {
                ++*asked;
                QImage i(10, 10, QImage::Format_RGB32);
                i.fill(Qt::red);
                return i;
            }
        };
        int asked = 0;
        QStringList steps;
        TabbedViewNavigatorApplication app;
        app.resize(200, 300);
        // The second argument is the least time in milliseconds that the splash stays up.
        app.setSplash(std::make_unique<Chooser>(&asked), 300);
        app.preinitialize.add([&] { steps << "pre"; });
        app.initialize.add([&] { steps << "init"; });
        app.creationComplete.add([&] { steps << "created"; });
        app.addedToStage.add([&] { steps << "stage"; });
        app.applicationComplete.add([&] { steps << "complete"; });
        QElapsedTimer clock;
        // Started before the application, so the time measured can't be shorter than the one the
        // splash itself was shown for.
        clock.start();
        qint64 removedAt = -1;
        app.splashRemoved.add([&] { removedAt = clock.elapsed(); });
        app.start();
        QVERIFY(app.isSplashShowing());
        QCOMPARE(asked, 1);
        QTRY_COMPARE(steps, QStringList({"pre", "init", "created", "stage", "complete"}));
        // The start-up steps are over well within the 300 ms, and the splash has to outlast them.
        QVERIFY(app.isSplashShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!app.isSplashShowing(), 3000);
        QVERIFY(removedAt >= 300);
    }

    // The start-up steps wait for the window's first frame: they would hold
    // up its splash otherwise.
    void startUpStepsRunOnceTheWindowIsOnScreen() {
        TabbedViewNavigatorApplication app;
        app.resize(200, 300);
        app.setSplash(nullptr, 0);
        int steps = 0;
        bool exposed = false;
        app.preinitialize.add([&] {
            ++steps;
            // Read inside the step, because by the time the checks below run the window would be
            // on screen anyway.
            exposed = app.windowHandle() && app.windowHandle()->isExposed();
        });
        app.start();
        // start returns before any step has run; the steps come later, from the event loop.
        QCOMPARE(steps, 0);
        QTRY_COMPARE(steps, 1);
        QVERIFY2(exposed, "the window was on screen when the first step ran");
    }

    // Held work runs once the watched window has its first frame, in the
    // order it was handed in, except that of a context already gone.
    void heldWorkRunsAfterTheFirstFrame() {
        QStringList ran;
        FirstFrame::later(this, [&] { ran << "free"; });
        QCOMPARE(ran, QStringList({"free"}));  // nothing held: at once
        FirstFrame::hold();
        QWidget window;
        window.resize(200, 200);
        bool exposed = false;
        auto* gone = new QObject;
        // Notes the exposure at the moment it runs, which shows that the work came after the
        // window was on screen and not just after show was called.
        FirstFrame::later(this, [&] {
            ran << "first";
            exposed = window.windowHandle() && window.windowHandle()->isExposed();
        });
        FirstFrame::later(gone, [&] { ran << "gone"; });
        FirstFrame::later(this, [&] { ran << "second"; });
        // The context goes while its work is still held, so that work has to be dropped and not
        // called.
        delete gone;
        window.show();
        FirstFrame::watch(&window);
        // Neither show nor watch may run the held work within the call; it waits for the event
        // loop.
        QCOMPARE(ran, QStringList({"free"}));
        QTRY_COMPARE(ran, QStringList({"free", "first", "second"}));
        QVERIFY(exposed);
        // The hold is lifted along with the run. Left on, it would keep back the work of later
        // tests.
        QVERIFY(!FirstFrame::isHeld());
    }

    // A window that never comes on screen (started minimised) holds nothing
    // for ever.
    void heldWorkRunsWhenTheWindowNeverShows() {
        FirstFrame::hold();
        QWidget window;
        bool ran = false;
        FirstFrame::later(this, [&] { ran = true; });
        FirstFrame::watch(&window);
        // The window is never shown, so only the fallback time can release the work. Ten times
        // that time leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(ran, FirstFrame::FALLBACK_MS * 10);
        QVERIFY(!window.windowHandle()->isExposed());
    }

    void uncaughtErrorsGoToTheTrap() {
        QString caught;
        GuardedApplication::setUncaughtErrorHandler([&](const QString& m) { caught = m; });
        // Thrown from a timer callback, so the error comes up through the event loop and not
        // through this function.
        QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
        QTRY_COMPARE(caught, QString("boom"));
        // The handler writes to a local string and has to be taken out before that string goes.
        GuardedApplication::setUncaughtErrorHandler(nullptr);
    }
};

// Written out instead of using QTEST_MAIN because the tests need a GuardedApplication: the trap
// test throws out of an event handler.
int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TstUi t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_ui.moc"
