// The reader's road in the real application, offscreen: demo editions
// downloaded from the demo publisher by the real pipeline open from
// "viewPublication" at page 1 drawn from its movie; the arrow keys and a
// swipe turn pages; a go-to and the jump back, the section sidebar, Escape
// and the stored last page; opening again answers the resume question both
// ways; an edition in two versions offers the version picker. Screenshots
// of the screen in both looks of the navigation bar.
#include <QtTest>
#include "DemoPublisher.h"
#include "DownloadFixture.h"
#include "ShellTestSupport.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/PublicationVersionPicker.h"
#include "readerlibrary/pubViewing/navigation/SectionSidebar.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

using namespace ShellTest;

namespace {
// Returns the first popup in the manager's list that is both of type T and still open, or null.
// The isOpen check matters because a popup may be of the right type yet already closed, and the
// tests poll this until a question or picker really shows.
template <typename T>
T* openPopup() {
    for (Popup* p : PopUpManager::popUps())
        if (auto* c = qobject_cast<T*>(p); c && c->isOpen()) return c;
    return nullptr;
}

// A horizontal drag across the strip, as a finger would swipe.
void swipe(QWidget* viewport, bool towardsLeft) {
    // The drag runs along the middle of the height and covers three fifths of the width. On a
    // viewport 480 wide, a swipe to the left goes from x 384 to x 96.
    const int y = viewport->height() / 2;
    const int from = towardsLeft ? viewport->width() * 4 / 5 : viewport->width() / 5;
    const int to = towardsLeft ? viewport->width() / 5 : viewport->width() * 4 / 5;
    // Events go straight to the viewport with sendEvent, so each one is handled before the next is
    // built.
    auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF p(x, y);
        QMouseEvent e(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Ten moves with short pauses give the strip a gradual drag with time passing, not one jump.
    // With 384 to 96 the first move lands on 356, because -288 / 10 is cut to -28, and the tenth
    // lands exactly on 96.
    for (int i = 1; i <= 10; ++i) {
        send(QEvent::MouseMove, from + (to - from) * i / 10, Qt::NoButton, Qt::LeftButton);
        QTest::qWait(10);
    }
    // On release the button is named as the cause, while the set of buttons still held is empty.
    // During the moves it is the other way round.
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Whether a grab shows drawn page content (not one flat colour) in a rectangle.
bool hasContent(const QImage& img, const QRect& r) {
    // Samples every seventh pixel in both directions and counts distinct colours. A flat area
    // yields one, and the limit of eight leaves room for a few plain shades. The rectangle must
    // lie inside the image, and an empty one gives false.
    QSet<QRgb> colours;
    for (int y = r.top(); y < r.bottom(); y += 7)
        for (int x = r.left(); x < r.right(); x += 7) colours.insert(img.pixel(x, y));
    return colours.size() > 8;
}
}  // namespace

// QtTest calls init and cleanup around each test function and around each data row, so every run
// gets its own fixture and application. The publisher and the screenshot folder are set up once
// and shared by all of them.
class TestViewerRoad : public QObject {
    Q_OBJECT
    DemoPublisher m_publisher;
    // Declared before the application, so that even plain member destruction takes the application
    // down first and the fixture after it.
    std::unique_ptr<Fixture> m_fx;
    std::unique_ptr<KelbrinSoravelAndroid> m_app;
    QString m_screens;

    ViewNavigator* nav() const { return m_app->activeNavigator(); }

    // Walks the catalogue by index until an entry matches, with id 0 accepting the very first one,
    // then downloads it and waits up to two minutes. Null means that no entry matched or that the
    // download did not complete in time.
    std::shared_ptr<PublicationModel> download(int id) {
        for (int index = 0;; ++index) {
            const QJsonObject entry = DownloadFixture::catalogueIssue(m_publisher.dataDir(), index);
            if (entry.isEmpty()) break;
            if (entry.value("id").toInt() != id && id != 0) continue;
            auto model = DownloadFixture::issueModel(m_publisher.baseUrl(), entry);
            // The queue is local, so the wait has to finish within this scope, while the queue
            // still exists.
            DownloadManager queue;
            queue.downloadPub(model);
            if (!QTest::qWaitFor([&] { return model->status() == DownloadStatus::COMPLETED; }, 120000))
                return nullptr;
            return model;
        }
        return nullptr;
    }

    // Opens the edition the way the application does, by dispatching the VIEW event from a widget
    // inside the active view. The result is read from the navigator right afterwards, so it is
    // null when the active view is not a Pubview by then.
    Pubview* view(const std::shared_ptr<PublicationModel>& model) {
        // Popups left from an earlier opening are removed first, otherwise openPopup could find an
        // old question and answer that one.
        PopUpManager::removeAll();
        PubEvent e(model, PubEvent::VIEW);
        auto* inner = new QWidget(nav()->activeView());
        dispatchEvent(inner, e);
        delete inner;
        return qobject_cast<Pubview*>(nav()->activeView());
    }

    void shot(const QString& name) { QVERIFY(m_app->grab().save(m_screens + "/" + name + ".png")); }

    // Waits for the current page's vector picture, drawn from its movie.
    bool pageDrawn(Pubview* v) {
        return QTest::qWaitFor(
            [v] {
                // The cast gives null when there is no current container or it is of another type.
                // That counts as not drawn yet, so polling goes on.
                auto* page = dynamic_cast<PageComponent*>(v->pagegroup()->getCurrentPageContainer());
                return page && page->vectorShown();
            },
            15000);
    }

    // Waits until neither the view nor its page strip is scrolling. The current page number can
    // already be right while movement is still going on, so the tests call this before sending the
    // next input.
    void settle(Pubview* v) {
        QVERIFY(QTest::qWaitFor([v] { return !v->scrolling() && !v->pagegroup()->scrolling(); }, 5000));
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_publisher.start(), qPrintable(m_publisher.errorString()));
        m_screens = buildDir() + "/screens";
        QDir().mkpath(m_screens);
    }
    void init() {
        m_fx = std::make_unique<Fixture>();
        // Set back here as well as at the end of customerLook, because a failed check there
        // returns before its last line and would leave the other look on for the next test.
        AP::i()->qvStyle = false;
        m_app = std::make_unique<KelbrinSoravelAndroid>();
        m_app->resize(720, 1000);
        m_app->show();
        AppEventHandler::creationCompleteHandler();
        DownloadFixture::pointReaderAt(m_publisher.baseUrl(), m_fx->storage.path());
        C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
        // The account's brand colour, as the application has it once its account is read.
        Colors::BRAND_COLOR.set(0x3498DB);
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        SwfWorkerManager::instance()->setUseHelperProcess(false);
    }
    void cleanup() {
        // Teardown runs against the order of init: the worker stops and the popups go while the
        // application still exists, then the application, and last the fixture whose storage path
        // the reader was given.
        SwfWorkerManager::instance()->stopWorker();
        PopUpManager::removeAll();
        m_app.reset();
        m_fx.reset();
    }

    void readAndClose() {
        auto model = download(0);  // the showcase edition
        QVERIFY(model);
        // The whole first part relies on a model without a stored page, since that is what lets
        // the edition open without asking.
        QVERIFY(model->last_page_viewed().isEmpty());
        Pubview* v = view(model);
        QVERIFY(v);
        // Nothing stored: page 1 at once, no question.
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 15000);
        QVERIFY(!openPopup<SimpleConfirm>());
        PageGroup* strip = v->pagegroup();
        const auto pub = v->publication();
        QVERIFY(pub->sections.size() >= 2);
        QCOMPARE(strip->section(), pub->sections.first());
        QCOMPARE(strip->currentPage(), 1);
        QVERIFY(pageDrawn(v));
        QTRY_VERIFY(v->sidebarShown());  // once, at the first page
        // Lets the slide finish, so that the screenshot and the content check see the sidebar at
        // rest.
        QTest::qWait(Pubview::SLIDE_MS + 50);
        shot("viewer-sidebar");
        // The rectangle starts 20 pixels to the right of the sidebar and 120 below the top, so the
        // sidebar's own colours cannot pass for page content.
        QVERIFY(
            hasContent(m_app->grab().toImage(), QRect(QPoint(SectionSidebar::WIDTH + 20, 120),
                                                      QPoint(m_app->width() - 20, m_app->height() - 20))));

        // The overlay's tap puts the sidebar away; the arrow keys and a swipe turn.
        QTest::mouseClick(v->overlay(), Qt::LeftButton, {}, QPoint(v->overlay()->width() - 10, 100));
        QTRY_VERIFY(!v->sidebarShown());
        QTest::keyClick(v, Qt::Key_Right);
        QTRY_COMPARE(strip->currentPage(), 2);
        settle(v);
        swipe(strip->viewport(), true);
        QTRY_COMPARE(strip->currentPage(), 3);
        settle(v);
        swipe(strip->viewport(), false);
        QTRY_COMPARE(strip->currentPage(), 2);
        settle(v);
        QVERIFY(pageDrawn(v));
        shot("viewer-bars-normal");

        // Go to a page, then jump back.
        const QString second = pub->sections.at(1)->name;
        // The target is written as section name, colon, page number within that section. The same
        // form comes back later as the stored last page.
        auto request = GotoPageEvent::create(second + ":2");
        EventDispatcher::dispatch(strip, *request);
        QCOMPARE(strip->section()->name, second);
        QCOMPARE(strip->currentPage(), 2);
        QVERIFY(v->navbar()->jumpBack->isVisible());
        QTest::mouseClick(v->navbar()->jumpBack, Qt::LeftButton);
        // Both places are page 2, the one left and the one jumped to, so it is the section that
        // proves the jump back worked.
        QCOMPARE(strip->section(), pub->sections.first());
        QCOMPARE(strip->currentPage(), 2);
        QVERIFY(!v->navbar()->jumpBack->isVisible());

        // The sidebar jumps to the start of a section.
        v->toggleSectionSidebar();
        QTRY_VERIFY(v->sidebarShown());
        SectionSidebar* sidebar = v->sectionSidebar();
        // Forces the list to lay out now, so that the renderer for row 1, the second section,
        // exists and has a position to click.
        sidebar->list->validateNow();
        QWidget* item = sidebar->list->rendererAt(1);
        QVERIFY(item);
        QTest::mouseClick(sidebar->list->viewport(), Qt::LeftButton, {}, item->geometry().center());
        QCOMPARE(strip->section()->name, second);
        QCOMPARE(strip->currentPage(), 1);
        // Choosing a section leaves the sidebar open, so it takes a tap on the overlay to close it
        // before the keys turn pages again.
        QTest::mouseClick(v->overlay(), Qt::LeftButton, {}, QPoint(v->overlay()->width() - 10, 100));
        QTRY_VERIFY(!v->sidebarShown());
        // Moves on to page 2 of the second section, which is the position the close below is
        // expected to store.
        QTest::keyClick(v, Qt::Key_Right);
        QTRY_COMPARE(strip->currentPage(), 2);
        settle(v);

        // The zoom callout, on the zoom button.
        QTest::mouseClick(v->navbar()->zoomButton, Qt::LeftButton);
        ZoomCallout* zoom = v->navbar()->zoomCallout();
        QVERIFY(zoom);
        zoom->increaseZoom();
        zoom->increaseZoom();
        QTRY_COMPARE(strip->currentScale(), 2.0);
        QTest::qWait(300);
        shot("viewer-zoom-callout");
        // A second click on the same button closes the callout, after which the accessor returns
        // null.
        QTest::mouseClick(v->navbar()->zoomButton, Qt::LeftButton);
        QVERIFY(!v->navbar()->zoomCallout());

        // Escape: zoomed first (swallowed), then the issue closes.
        QTRY_VERIFY(strip->zoomed());
        QTest::keyClick(v, Qt::Key_Escape);
        // While the strip is zoomed, Escape must leave the issue open. The test then takes the
        // zoom away itself, so that the next Escape meets an unzoomed strip.
        QCOMPARE(nav()->activeView(), v);
        strip->unzoom(strip->getCurrentPageContainer(), false);
        strip->resetZoomingState();
        QTRY_VERIFY(!strip->zoomed());
        // The depth is taken just before the key press, so the check shows that exactly one view
        // was popped.
        const int before = nav()->length();
        QTest::keyClick(v, Qt::Key_Escape);
        QTRY_COMPARE(nav()->length(), before - 1);
        QCOMPARE(model->last_page_viewed(), second + ":2");
        QVERIFY(!AP::i()->viewingPublication);

        // Again: resume.
        v = view(model);
        // The same model is opened again and now carries a stored page, so the question appears
        // before any page is settled.
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<SimpleConfirm>(), 15000);
        shot("viewer-resume-question");
        openPopup<SimpleConfirm>()->close(true);
        // The section is tested for null first, because the next lines read its name.
        QTRY_VERIFY(v->pagegroup()->section() && !v->pagegroup()->showingAhead());
        QCOMPARE(v->pagegroup()->section()->name, second);
        QCOMPARE(v->pagegroup()->currentPage(), 2);
        QVERIFY(!v->navbar()->jumpBack->isVisible());
        v->closeView();
        // Waits until the old view is no longer active, since view() returns whatever view is
        // active. The pointer is only compared here, not followed.
        QTRY_VERIFY(nav()->activeView() != v);

        // And: start over.
        v = view(model);
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<SimpleConfirm>(), 15000);
        // Answering no ignores the stored page 2 of the second section and starts at page 1 of the
        // first.
        openPopup<SimpleConfirm>()->close(false);
        QTRY_VERIFY(v->pagegroup()->section() && !v->pagegroup()->showingAhead());
        QCOMPARE(v->pagegroup()->section(), v->publication()->sections.first());
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        QVERIFY(pageDrawn(v));
        v->closeView();
        QTRY_VERIFY(nav()->activeView() != v);
    }

    void customerLook() {
        // The look is chosen before the view is opened, so the navigation bar comes up in the
        // matching state.
        AP::i()->qvStyle = true;
        auto model = download(0);
        QVERIFY(model);
        Pubview* v = view(model);
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 15000);
        QCOMPARE(v->navbar()->currentState(), NavBar2::KOLWEN);
        QVERIFY(v->navbar()->sectionSidebarToggle->isVisible());
        QTRY_VERIFY(v->sidebarShown());
        QTest::mouseClick(v->overlay(), Qt::LeftButton, {}, QPoint(v->overlay()->width() - 10, 100));
        // Checks the widget's own visibility, because the sidebar must be out of the picture
        // before the screenshot of the bars.
        QTRY_VERIFY(!v->sectionSidebar()->isVisible());
        QVERIFY(pageDrawn(v));
        shot("viewer-bars-customer");
        QTest::mouseClick(v->navbar()->sectionSidebarToggle, Qt::LeftButton);
        QTRY_VERIFY(v->sidebarShown());
        QTest::qWait(Pubview::SLIDE_MS + 50);
        shot("viewer-sidebar-customer");
        QTest::mouseClick(v->navbar()->zoomButtonQv, Qt::LeftButton);
        QVERIFY(v->navbar()->zoomCallout());
        QTest::qWait(100);
        shot("viewer-zoom-callout-customer");
        v->navbar()->closeZoomCallout();
        v->closeView();
        AP::i()->qvStyle = false;
    }

    void versionPicker_data() {
        QTest::addColumn<int>("row");
        // Only whether this text is empty matters to the test. It tells which of the two versions
        // the first page should belong to.
        QTest::addColumn<QString>("folder");
        QTest::newRow("Morning") << 0 << "";
        QTest::newRow("Evening") << 1 << "evening_";
    }
    void versionPicker() {
        QFETCH(int, row);
        QFETCH(QString, folder);
        auto model = download(1006);
        QVERIFY(model);
        Pubview* v = view(model);
        QTRY_VERIFY_WITH_TIMEOUT(openPopup<PublicationVersionPicker>(), 15000);
        auto* picker = openPopup<PublicationVersionPicker>();
        QCOMPARE(picker->list->length(), 2);
        QTest::qWait(50);
        // The picker looks the same for both rows until one is clicked, so one screenshot is
        // enough.
        if (row == 0) shot("viewer-version-picker");
        picker->list->validateNow();
        QWidget* r = picker->list->rendererAt(row);
        QVERIFY(r);
        QTest::mouseClick(picker->list->viewport(), Qt::LeftButton, {}, r->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 15000);
        const auto page = v->pagegroup()->section()->pages.first();
        // Compares two truth values, so an unexpected prefix fails just like a missing one. For
        // the Evening row the right side is true, and the first page's name must start with
        // "evening_".
        QCOMPARE(page->name.startsWith("evening_"), !folder.isEmpty());
        QCOMPARE(v->publication()->currentVersion.isEmpty(), false);
        QVERIFY(pageDrawn(v));
        v->closeView();
    }
};

// Supplies main with a QApplication and runs the private slots. As the Q_OBJECT class is declared
// in this source, its moc output has to be included after it.
QTEST_MAIN(TestViewerRoad)
#include "tst_viewerroad.moc"
