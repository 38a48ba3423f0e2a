// The page pickers offscreen: the addresses they send for a tapped page or
// table-of-contents entry, the spread renderers (widths, highlights, reuse),
// picture retries that end when a renderer is no longer shown and that wait
// for the preview worker's notice, right-to-left layouts, the virtual lists
// over long sections, and screenshots of the callout, the thumbnail screen,
// the drawer and the table of contents.
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include "ReaderTestEnvironment.h"
#include "ViewerFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/components/ImageButton.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/thumbnails/OldThumbnailItemRenderer.h"
#include "readerlibrary/pubViewing/thumbnails/PickerCloseButton.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCallout.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailDrawer.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailRenderer.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailStrip.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include "readerlibrary/pubViewing/toc/TocEntryRenderer.h"
#include "readerlibrary/pubViewing/toc/TocSectionGroup.h"
#include "readerlibrary/pubViewing/toc/TocSectionList.h"
#include "readerlibrary/pubViewing/toc/TocView.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
// READER_BUILD_DIR chooses where the pictures go, with the working directory as the fallback.
// mkpath() succeeds when the directory is already there, so each caller can save into the result
// straight away.
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR", ".") + "/screens/thumbs";
    QDir().mkpath(dir);
    return dir;
}

// The two texts are filled in by one two-argument arg() call, and the page and the thumbnail flag
// by the calls after it, which take the lowest placeholder still left (%3, then %4). The texts go
// into the XML unescaped, so callers pass words without markup characters.
QString tocEntryXml(const QString& title, const QString& description, int page, bool thumb = true) {
    return QStringLiteral(
               "<Entry><Title>%1</Title><Description>%2</Description><PageInSection>%3</PageInSection>"
               "<IsShowingThumbnail>%4</IsShowingThumbnail><IsShowingTitle>true</IsShowingTitle></Entry>")
        .arg(title, description)
        .arg(page)
        .arg(thumb ? "true" : "false");
}

// `entries` is a run of tocEntryXml() results joined together. `tint` is raw XML for the inside of
// TintColor, such as "<red>200</red>..."; when it is empty both tint elements are left out, so the
// block names no colour at all.
QString tocBlock(const QString& entries, const QString& tint = {}) {
    const QString t =
        tint.isEmpty()
            ? QString()
            : QStringLiteral("<IsUsingTintColor>true</IsUsingTintColor><TintColor>%1</TintColor>").arg(tint);
    return QStringLiteral("<TableOfContents>%1<Entries>%2</Entries></TableOfContents>").arg(t, entries);
}

// The spread renderer of a list showing a spread (in section order), if it has one now.
ThumbnailRenderer* rendererOf(ThumbnailStrip* strip, int spreadIndex) {
    // The list is brought up to date before it is asked, because its renderers are bound to cells
    // by its layout. A spread index is not a cell index: listIndexOf() does the mapping, which
    // matters where a list runs right to left. The cast gives null when the cell has no renderer,
    // so callers check the result. The pointer should not be kept across scrolling or reopening.
    strip->list()->validateNow();
    return dynamic_cast<ThumbnailRenderer*>(strip->list()->rendererAt(strip->listIndexOf(spreadIndex)));
}

// A fixture section of `pages` pages with raw table-of-contents XML.
ViewerFixture::SectionLayout sectionOf(const QString& name, int pages, const QString& toc = {}) {
    // The table of contents travels in `extra`; an empty one leaves the section with its pages
    // alone.
    ViewerFixture::SectionLayout s;
    s.name = name;
    s.pages = pages;
    s.extra = toc;
    return s;
}

// isVisible() also needs each parent to be shown, so a tap on a hidden column or in a closed
// picker fails here. QVERIFY leaves just this helper: the test is marked as failed, but the caller
// runs on to its next check.
void tap(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Whether a grab shows more than one colour in a rectangle (something was drawn).
bool drawn(const QImage& img, const QRect& r) {
    // The top left pixel is the reference, and every third pixel in both directions is compared
    // with it, so a mark thinner than three pixels can be missed. The rectangle must lie inside
    // the image and be given in the image's own pixels. An empty rectangle skips the loops and
    // counts as not drawn.
    const QRgb first = img.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3)
            if (img.pixel(x, y) != first) return true;
    return false;
}
}  // namespace

// Drives the pickers with real mouse events over publications written to a temporary directory. A
// test first gets a publication from openStandard(), or from fixture() and load(), then shows a
// picker either as a child of window() or on top of stack(), and taps it. The result is read from
// the go-to event, from the callout's closed signal or from what the popped view returned. init()
// and cleanup() surround each data row, so rows do not share files, windows or a viewer context.
class TestThumbs : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Canonical path of the running test's storage directory inside m_dir; the fixtures are
    // written below it.
    QString m_storage;
    // Keeps the publication of the running test alive. openStandard() replaces it, and cleanup()
    // drops it after the window that shows it.
    PublicationPtr m_pub;
    std::unique_ptr<ViewerContext> m_viewer;  // what a viewer lends its pickers; outlives them
    // The pickers in a window are its child widgets and are deleted with it. Asking window() for
    // another one deletes the previous window and what is in it.
    std::unique_ptr<QWidget> m_window;
    // Counts on through the whole run, because one test object serves all tests. It makes the
    // fixture names differ and, in jumpsInTheViewer(), the number given to pubModel().
    int m_counter = 0;

    // Loads a fixture that has already been written and returns when the publication reports
    // either success or failure. The two outcomes look the same to the wait, so the caller must
    // test `initialized` on the result.
    PublicationPtr load(const ViewerFixture& fx) {
        auto pub = Publication::create(fx.pubModel());
        pub->setPreviewQueue(SwfWorkerManager::instance());
        // Both handlers are added before initialize(), so an outcome reported during that very
        // call is noticed too.
        bool done = false;
        pub->init.addOnce([&] { done = true; });
        pub->loadFailed.addOnce([&](const QString&) { done = true; });
        pub->initialize();
        // The QTRY macros contain a plain `return;` for the failing case, which does not compile
        // in a function that returns a value. The lambda gives them a void function to leave;
        // after a time-out the publication is still returned, with the failure recorded.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
        return pub;
    }

    // Counts up first, so the names run thumbs-1, thumbs-2 and so on, and two fixtures in one test
    // do not share a name.
    ViewerFixture fixture() { return ViewerFixture(m_storage, QString("thumbs-%1").arg(++m_counter)); }

    // The standard issue: News (3 pages) and Sport (6 pages: spreads [-,1] [2,3] [4,5] [6,-])
    // with a table of contents in Sport.
    PublicationPtr openStandard(bool rightToLeft = false,
                                const std::function<void(ViewerFixture&)>& tweak = {}) {
        // Returns null when the publication did not initialize, which is why the tests start with
        // QVERIFY(pub). The shared pointer is also kept in m_pub.
        ViewerFixture fx = fixture();
        // The attributes of the root element are replaced as a whole, so the name has to be given
        // again next to the reading direction.
        if (rightToLeft) fx.rootAttributes = "LeftToRightReading=\"false\" name=\"Fixture issue\"";
        // The entries are deliberately out of page order: entry 0 is page 4, entry 1 page 2 and
        // entry 2 page 6. A picker that mixed up the entry index with the page number would
        // therefore send an address the tests do not expect.
        const QString sportToc = tocBlock(
            tocEntryXml("Cup final", "The match of the year, minute by minute", 4) +
                tocEntryXml("Results", "All the tables", 2) + tocEntryXml("Transfers", "Who goes where", 6),
            "<red>200</red><green>40</green><blue>40</blue>");
        // The second entry is the one with its thumbnail switched off.
        const QString newsToc = tocBlock(tocEntryXml("Front page", "Today's headlines", 1) +
                                         tocEntryXml("Weather", "Sun in the south", 3, false));
        // The order matters to the tests of the table of contents: they reach Sport as
        // groups().at(1), and a section appended by `tweak` becomes number 2.
        fx.sections = {sectionOf("News", 3, newsToc), sectionOf("Sport", 6, sportToc)};
        // Runs after the standard sections are set and before anything is written, so it can add
        // or insert sections and switch off the thumbnail or preview files.
        if (tweak) tweak(fx);
        fx.write();
        m_pub = load(fx);
        return m_pub && m_pub->initialized ? m_pub : nullptr;
    }

    // Shows a dark top-level window in place of the viewer. The caller gets a plain pointer;
    // m_window keeps the ownership.
    QWidget* window(QSize size = {1024, 768}) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        QPalette pal = m_window->palette();
        pal.setColor(QPalette::Window, QColor(16, 16, 16));
        m_window->setPalette(pal);
        m_window->setAutoFillBackground(true);
        m_window->show();
        // The context is lent and the stage set before the window is handed out, so both are in
        // place when a test creates its first picker in it. cleanup() clears the stage again
        // before the window is deleted.
        ViewerContext::lend(m_window.get(), m_viewer.get());
        PopUpManager::setStage(m_window.get());
        return m_window.get();
    }

    // A navigator whose first view is a plain view, with a picker pushed over it.
    struct Stack {
        // Has no parent widget, so it goes with the Stack at the end of its test, while m_viewer,
        // which it was lent, still exists. A test that needs the picker beyond an inner block must
        // declare its Stack outside that block.
        std::unique_ptr<ViewNavigator> nav;
        // Not owned here. It is kept to be compared with activeView(): when the two are equal
        // again, the picker has been popped.
        View* base = nullptr;
    };
    // The publication is passed to the picker as the data of the push, the way the full-screen
    // pickers receive it. On return the picker is the active view.
    Stack stack(View* picker, const PublicationPtr& pub, QSize size = {1024, 768}) {
        Stack s;
        s.nav = std::make_unique<ViewNavigator>();
        // Lent before the picker is pushed, so the context can be found from the moment the picker
        // joins the navigator.
        ViewerContext::lend(s.nav.get(), m_viewer.get());
        s.nav->resize(size);
        s.nav->setFirstView([] { return new View; });
        s.nav->show();
        // Must be read before the push, since activeView() answers with the picker afterwards.
        s.base = s.nav->activeView();
        s.nav->pushView(picker, QVariant::fromValue(pub), {}, ViewTransition::slideUpCover());
        // Ends the transition at once, so the caller can tap the picker without waiting for the
        // slide.
        s.nav->finishTransition();
        return s;
    }

    // Tells three outcomes apart: a marker text when no view has left a result, an empty string
    // when the popped view handed back no page, and otherwise the address. value() yields a null
    // pointer when the variant holds another type or nothing.
    static QString returnedAddress(const ViewNavigator& nav) {
        const auto& r = nav.poppedViewReturnedObject();
        if (!r) return "<nothing popped>";
        const auto go = r->object.value<std::shared_ptr<GotoPageEvent>>();
        return go ? go->pageAddress() : QString();
    }

private slots:
    // Runs before each test function and, for tests with data, before each row.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // canonicalFilePath() resolves symbolic links in the temporary path, so the paths built
        // from it have one spelling. It returns an empty string for a path that does not exist, so
        // the directory has to be created first.
        m_storage = QFileInfo(m_dir->path()).canonicalFilePath() + "/storage";
        QDir().mkpath(m_storage + "/localstores");
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        // With a duration of 0 the pushes and pops do not hold the tests up. The calls of
        // finishTransition() remain, as they complete a change of view before activeView() is
        // looked at.
        ViewTransition::setDefaultDuration(0);
        // The worker manager is one shared instance, so its page size and the choice against a
        // helper process are set again for each row.
        SwfWorkerManager::instance()->setPageSize(QSize(480, 800));
        SwfWorkerManager::instance()->setUseHelperProcess(false);
        m_viewer = std::make_unique<ViewerContext>(AP::i(), SwfWorkerManager::instance());
    }
    // The order follows who refers to whom. Pop-ups leave and the stage is cleared while the
    // window still exists, the window takes its pickers along, and then the publication and the
    // viewer context they used can go. The temporary directory stays until the next init()
    // replaces it, so the final flush of the local stores still has its files in place.
    void cleanup() {
        PopUpManager::removeAll();
        PopUpManager::setStage(nullptr);
        m_window.reset();
        m_pub.reset();
        m_viewer.reset();
        SwfWorkerManager::instance()->stopWorker();
        LocalStore::flushAll();
    }

    // The current page's numbers and the selected entries are drawn in the
    // brand colour made readable on every picker ground (the drawer, the
    // thumbnail screen and its plate, the contents, the callout).
    void highlightReadsOnThePickers_data() {
        QTest::addColumn<quint32>("brand");
        // The literals are converted explicitly because QFETCH and the data table insist on the
        // exact column type; a plain int would be refused in a quint32 column.
        QTest::newRow("the demo's dark red") << quint32(0x9E1B32);
        QTest::newRow("blue") << quint32(0x3498DB);
        QTest::newRow("black") << quint32(0x000000);
        QTest::newRow("dark green") << quint32(0x1E5631);
        QTest::newRow("white") << quint32(0xFFFFFF);
    }
    // Sets the brand colour and then asks for the highlight, so the highlight has to be worked out
    // from the value of the moment.
    void highlightReadsOnThePickers() {
        QFETCH(quint32, brand);
        Colors::BRAND_COLOR.set(brand);
        const quint32 highlight = ThumbnailRenderer::highlightColor();
        // 0x484848 is the lightest of these grounds and so leaves a light text the least contrast.
        // That is why the check below asks about this ground alone before it expects the brand
        // colour unchanged. On failure the message names the colour pair in hexadecimal.
        for (quint32 ground : {0x262626u, 0x2A2A2Au, 0x2E2E2Eu, 0x303030u, 0x484848u})
            QVERIFY2(Colors::contrastRatio(highlight, ground) >= Colors::MIN_TEXT_CONTRAST,
                     qPrintable(QStringLiteral("%1 on %2").arg(highlight, 6, 16).arg(ground, 6, 16)));
        // A brand colour that already reads is kept.
        if (Colors::contrastRatio(brand, 0x484848) >= Colors::MIN_TEXT_CONTRAST) QCOMPARE(highlight, brand);
    }

    // Every picker sends "section:pageInSection" for the page or entry tapped.
    void addresses_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("spread");  // spread index in Sport, or TOC entry index (-1: the title)
        // Has a meaning for the spread pickers alone; the rows of the table of contents leave it
        // false.
        QTest::addColumn<bool>("leftPage");
        QTest::addColumn<QString>("address");
        // Worked out from the spreads of Sport, [-,1] [2,3] [4,5] [6,-]: index 2 holds 4 on the
        // left and 5 on the right. Index 0 has just a right page and index 3 just a left one, so
        // their rows must name the side that is filled; the other column is hidden and tap() would
        // fail on it.
        QTest::newRow("drawer, left page of 4|5") << "drawer" << 2 << true << "Sport:4";
        QTest::newRow("drawer, right page of 4|5") << "drawer" << 2 << false << "Sport:5";
        QTest::newRow("drawer, first page alone") << "drawer" << 0 << false << "Sport:1";
        QTest::newRow("callout, left page of 4|5") << "callout" << 2 << true << "Sport:4";
        QTest::newRow("callout, last page alone") << "callout" << 3 << true << "Sport:6";
        QTest::newRow("thumbnail screen, right page of 2|3") << "view" << 1 << false << "Sport:3";
        QTest::newRow("thumbnail screen, left page of 4|5") << "view" << 2 << true << "Sport:4";
        QTest::newRow("toc, section title") << "toc" << -1 << false << "Sport:1";
        QTest::newRow("toc, entry of page 4") << "toc" << 0 << false << "Sport:4";
        QTest::newRow("toc, entry of page 6") << "toc" << 2 << false << "Sport:6";
    }
    // One body for the four pickers: each branch shows its picker for Sport, taps the place named
    // by the row, and compares the address that comes out by that picker's own way.
    void addresses() {
        QFETCH(QString, picker);
        QFETCH(int, spread);
        QFETCH(bool, leftPage);
        QFETCH(QString, address);
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        // Sport is made current and set to its first spread before a picker exists, so the pickers
        // open on a known place: the callout branch waits for selected spread 0.
        pub->setCurrentSection(sport);
        sport->setCurrentSpreadIndex(0);

        // The spread is selected first to bring it into view, as the lists keep renderers just for
        // what is visible. The QVERIFY inside leaves the lambda and not the test.
        auto tapSpread = [&](ThumbnailStrip* strip) {
            strip->selectSpread(spread);
            ThumbnailRenderer* r = rendererOf(strip, spread);
            QVERIFY(r);
            tap(leftPage ? r->leftThumb() : r->rightThumb());
        };

        if (picker == "drawer") {
            QWidget* w = window();
            auto* drawer = new ThumbnailDrawer(w);
            // Along the bottom edge of the window, over its whole width.
            drawer->setGeometry(0, w->height() - ThumbnailDrawer::DRAWER_HEIGHT, w->width(),
                                ThumbnailDrawer::DRAWER_HEIGHT);
            drawer->show();
            drawer->setSection(sport);
            QString sent;
            // Listens on the window and not on the drawer, so an event arriving here has travelled
            // up through the parents.
            listen(w, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
                   [&](Event& e) { sent = static_cast<GotoPageEvent&>(e).pageAddress(); });
            // The spy has to exist before the tap. The drawer reports a choice in two ways, as an
            // event and as this signal, and both must carry the same address, the signal exactly
            // once.
            QSignalSpy chosen(drawer, &ThumbnailDrawer::pageChosen);
            tapSpread(drawer->strip());
            QCOMPARE(sent, address);  // the go-to bubbles to the viewer
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.at(0).at(0).toString(), address);
        } else if (picker == "callout") {
            QWidget* w = window();
            auto* anchor = new QPushButton("thumbs", w);
            anchor->setGeometry(480, 10, 60, 40);
            anchor->show();
            auto* callout = new ThumbnailCallout(w);
            callout->setSection(sport);
            // 95 % of the 1024 pixel window, cut down to 972 whole pixels.
            callout->setCalloutWidth(int(w->width() * 0.95));
            bool commit = false;
            QString sent;
            // `commit` tells a choice from a dismissal, and the data holds the go-to event. `sent`
            // becomes empty when there is no event in it, so a commit without a page would still
            // fail the comparison.
            callout->closed.add([&](bool c, const QVariant& data) {
                commit = c;
                const auto go = data.value<std::shared_ptr<GotoPageEvent>>();
                sent = go ? go->pageAddress() : QString();
            });
            callout->openAnchored(anchor, true);
            // The callout's own selection is waited for before the tap. Arriving later, it would
            // replace the spread that tapSpread() selects and could scroll it away.
            QTRY_COMPARE(callout->strip()->selectedSpread(), 0);
            tapSpread(callout->strip());
            // A tap on a page closes the callout by itself; nothing here calls close().
            QVERIFY(!callout->isOpen());
            QVERIFY(commit);
            QCOMPARE(sent, address);
        } else if (picker == "view") {
            auto* view = new ThumbnailView;
            Stack s = stack(view, pub);
            QCOMPARE(s.nav->activeView(), view);
            view->container()->validateNow();
            // cellOf() turns the spread index into the grid's cell. The grid is not scrolled here,
            // so a row can name just those spreads that are visible when the screen opens; for
            // others there would be no renderer.
            auto* r = dynamic_cast<ThumbnailRenderer*>(view->container()->rendererAt(view->cellOf(spread)));
            QVERIFY(r);
            tap(leftPage ? r->leftThumb() : r->rightThumb());
            // The tap makes the view pop itself. Once that transition is finished the base view is
            // active again and the returned object can be read.
            s.nav->finishTransition();
            QCOMPARE(s.nav->activeView(), s.base);
            QCOMPARE(returnedAddress(*s.nav), address);
        } else {
            auto* view = new TocView;
            Stack s = stack(view, pub);
            const QList<TocSectionGroup*> groups = view->groups();
            QCOMPARE(groups.size(), 2);
            // Group 1 is Sport, as the sections are listed in the order of the fixture; the title
            // check guards that assumption.
            TocSectionGroup* g = groups.at(1);
            QCOMPARE(g->title()->text(), QString("Sport"));
            // The title stands for the first page of its section, so the expected address is
            // "Sport:1".
            if (spread < 0) {
                tap(g->title());
            } else {
                g->list()->validateNow();
                // The row's `spread` value is an entry index here and goes through listIndexOf()
                // like a spread does: entry 2 is page 6, hence "Sport:6".
                tap(g->list()->rendererAt(g->list()->listIndexOf(spread)));
            }
            s.nav->finishTransition();
            QCOMPARE(s.nav->activeView(), s.base);
            QCOMPARE(returnedAddress(*s.nav), address);
        }
    }

    // In the viewer: the thumbnails button opens the drawer or the callout,
    // the table-of-contents button the table of contents; a page chosen there
    // is shown and the page left is kept as the jump-back target.
    void jumpsInTheViewer_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("kolwen");  // the customer look of the navigation bar
        QTest::addColumn<QString>("address");
        QTest::newRow("drawer") << "drawer" << false << "News:3";
        // Chooses the page that is already on screen, so the address and the expected jump-back
        // target are both "News:1".
        QTest::newRow("drawer, customer look") << "drawer" << true << "News:1";
        QTest::newRow("callout") << "callout" << false << "News:2";
        QTest::newRow("callout, customer look") << "callout" << true << "News:3";
        QTest::newRow("table of contents entry") << "toc" << false << "Sport:4";
        QTest::newRow("table of contents title") << "toc title" << false << "Sport:1";
    }
    // Runs the way from a tap in a real viewer to the page shown. The pickers are opened by the
    // viewer itself here, not built by the test.
    void jumpsInTheViewer() {
        QFETCH(QString, picker);
        QFETCH(bool, kolwen);
        QFETCH(QString, address);
        // The options are set before the Pubview is created. The first decides whether the
        // thumbnails button opens the callout or the drawer, the second which of the two thumbnail
        // buttons the bar shows.
        AP::i()->usePagePickerSlider.set(picker == "callout");
        AP::i()->qvStyle = kolwen;
        AP::i()->sectionSidebarEnabled = false;
        AP::i()->pageSpreadSet.set(false);
        // openStandard() is not used because the viewer gets the model and loads the publication
        // itself. Sport has a single entry, so index 0 is the entry of page 4.
        ViewerFixture fx = fixture();
        fx.sections = {sectionOf("News", 3),
                       sectionOf("Sport", 6, tocBlock(tocEntryXml("Cup final", "Minute by minute", 4)))};
        fx.write();
        QWidget* w = window({1024, 768});
        auto* nav = new ViewNavigator(w);
        nav->resize(w->size());
        nav->setFirstView([] { return new View; });
        nav->show();
        auto* v = new Pubview;
        // fixture() has already counted up, so each row passes a different number.
        nav->pushView(v, QVariant::fromValue(fx.pubModel(7100 + m_counter)));
        nav->finishTransition();
        // Waits until the page group holds something and no longer shows a page ahead; without
        // this the checks of the current page would race with the loading.
        QTRY_VERIFY_WITH_TIMEOUT(v->pagegroup()->elementCount() > 0 && !v->pagegroup()->showingAhead(), 10000);
        QTRY_VERIFY(v->isActive());
        QCOMPARE(v->pagegroup()->currentPage(), 1);
        NavBar2* bar = v->navbar();
        // Splits the expected address into section and page, so the checks at the end need no
        // second set of expected values.
        const auto target = GotoPageEvent::create(address);
        QVERIFY(target);
        const int page = int(target->pageNumber());

        if (picker == "drawer" || picker == "callout") {
            // The button of the look in use (the customer look has its picture button).
            QWidget* button = kolwen ? static_cast<QWidget*>(bar->thumbnailsQv) : bar->thumbnails;
            QVERIFY(button && button->isVisibleTo(bar));
            tap(button);
            ThumbnailStrip* strip = nullptr;
            if (picker == "drawer") {
                auto* drawer = v->findChild<ThumbnailDrawer*>();
                QVERIFY(drawer);
                QTRY_VERIFY(drawer->isVisible());
                // The drawer is given time to reach its resting place at the viewer's lower edge,
                // so that the tap lands on a column that stands still.
                QTRY_COMPARE(drawer->y(), v->height() - drawer->height());
                strip = drawer->strip();
            } else {
                auto* callout = qobject_cast<ThumbnailCallout*>(v->thumbnailCallout());
                QVERIFY(callout);
                QTRY_VERIFY(callout->isOpen());
                strip = callout->strip();
            }
            const SectionPtr news = v->publication()->getSection("News");
            // The strip must show exactly the spreads of the section on screen, in the same order.
            QCOMPARE(strip->spreads(), news->pageSpreads);
            // Turns the page into its spread: with [-,1] [2,3] for the three pages of News, pages
            // 2 and 3 are both in spread 1 and page 1 is in spread 0.
            const int spread = news->spreadIndexOfPageNumber(page);
            strip->selectSpread(spread);
            ThumbnailRenderer* r = rendererOf(strip, spread);
            QVERIFY(r);
            // A spread without a left page has a null page() there, which is tested first. If the
            // left column does not hold the page, the right one is taken, and the next check
            // proves that it does.
            ThumbnailColumn* col = r->leftThumb()->page() && r->leftThumb()->page()->pageInSection == page
                                       ? r->leftThumb()
                                       : r->rightThumb();
            QCOMPARE(col->page()->pageInSection, page);
            QTRY_VERIFY(col->image()->isLoaded());
            // For the benefit of the screenshot; no check depends on this pause.
            QTest::qWait(200);
            QVERIFY(w->grab().toImage().save(screensDir() + "/viewer-" + picker +
                                             (kolwen ? "-customer" : "") + ".png"));
            tap(col);
        } else {
            QVERIFY(bar->tableOfContentsButton);
            // The bar's signal is emitted directly in place of a tap, so for the button itself
            // just its existence is checked.
            emit bar->tocClicked();
            nav->finishTransition();
            auto* toc = qobject_cast<TocView*>(nav->activeView());
            QVERIFY(toc);
            TocSectionGroup* sport = toc->groups().at(1);
            if (picker == "toc") {
                sport->list()->validateNow();
                auto* entry = dynamic_cast<TocEntryRenderer*>(sport->list()->rendererAt(0));
                QVERIFY(entry);
                QTRY_VERIFY(entry->img()->isLoaded());
                QTest::qWait(200);
                QVERIFY(w->grab().toImage().save(screensDir() + "/viewer-toc.png"));
            }
            if (picker == "toc title") {
                tap(sport->title());
            } else {
                sport->list()->validateNow();
                tap(sport->list()->rendererAt(0));
            }
            // Completes the pop of the table of contents. After that the same Pubview must be
            // active again, not a new one.
            nav->finishTransition();
            QTRY_COMPARE(nav->activeView(), v);
        }
        // The viewer may have to change the section and load the page, so these two are waited
        // for. The last page viewed and the jump-back target are then compared at once.
        QTRY_COMPARE(v->pagegroup()->section()->name, target->sectionName());
        QTRY_COMPARE(v->pagegroup()->currentPage(), page);
        QCOMPARE(v->publication()->lastPageViewed(), address);
        QCOMPARE(bar->sectionPage(), QString("News:1"));  // the page left can be gone back to
        if (bar->jumpBack) QVERIFY(bar->jumpBack->isVisibleTo(bar));
        // These options belong to the shared AP::i(), so they are put back for what runs next.
        AP::i()->usePagePickerSlider.set(false);
        AP::i()->qvStyle = false;
    }

    // Closing a full-screen picker without a choice hands back nothing.
    void closingReturnsNothing_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("backKey");
        QTest::newRow("thumbnail screen, close button") << "view" << false;
        QTest::newRow("thumbnail screen, back key") << "view" << true;
        QTest::newRow("toc, close button") << "toc" << false;
        QTest::newRow("toc, back key") << "toc" << true;
    }
    void closingReturnsNothing() {
        QFETCH(QString, picker);
        QFETCH(bool, backKey);
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        // The cast gives both branches of the conditional one common pointer type, which two
        // unrelated view classes do not have by themselves.
        View* view = picker == "view" ? static_cast<View*>(new ThumbnailView) : new TocView;
        Stack s = stack(view, pub);
        auto* close = view->findChild<PickerCloseButton*>();
        QVERIFY(close);
        if (backKey) {
            // A result of true says that the view has dealt with the key itself.
            QVERIFY(view->backKeyPressed());
        } else {
            // Press and release are sent separately so the half-transparent pressed look can be
            // checked in between; the button acts on the release.
            QTest::mousePress(close, Qt::LeftButton, {}, close->rect().center());
            QCOMPARE(close->drawnAlpha(), 0.5);
            QTest::mouseRelease(close, Qt::LeftButton, {}, close->rect().center());
        }
        s.nav->finishTransition();
        QCOMPARE(s.nav->activeView(), s.base);
        // A result record is expected even here, but with an invalid object in it. That is how a
        // closed picker differs from one that was never popped, and returnedAddress() relies on
        // the same distinction.
        QVERIFY(s.nav->poppedViewReturnedObject());
        QVERIFY(!s.nav->poppedViewReturnedObject()->object.isValid());
    }

    // A renderer reused for a spread of another width follows it; the same spread again is no work.
    void rendererWidthFollowsSpread() {
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        ThumbnailRenderer r;
        r.setData(QVariant::fromValue(sport->pageSpreads.at(0)));  // page 1 alone
        QCOMPARE(r.sizeHint().width(), 220);
        // isVisibleTo() asks whether the column would show if the renderer did. The renderer is
        // not shown in this test, so isVisible() would be false for both columns.
        QVERIFY(!r.leftThumb()->isVisibleTo(&r));
        QVERIFY(r.rightThumb()->isVisibleTo(&r));
        QCOMPARE(r.rightName(), sport->pages.at(0)->displayName);
        r.setData(QVariant::fromValue(sport->pageSpreads.at(2)));  // pages 4 and 5
        QCOMPARE(r.sizeHint().width(), 440);
        QVERIFY(r.leftThumb()->isVisibleTo(&r) && r.rightThumb()->isVisibleTo(&r));
        QCOMPARE(r.leftThumb()->page()->pageInSection, 4);
        QCOMPARE(r.rightThumb()->page()->pageInSection, 5);
        // The counter tells how often the renderer has really rebuilt itself. Setting the same
        // spread and then an invalid value must leave it where it is, and the pages must stay too,
        // so a list can hand out renderers again cheaply.
        const int commits = r.commitCount();
        r.setData(QVariant::fromValue(sport->pageSpreads.at(2)));
        r.setData(QVariant());  // taken away: stays as it was
        QCOMPARE(r.commitCount(), commits);
        QCOMPARE(r.leftThumb()->page()->pageInSection, 4);
        r.setData(QVariant::fromValue(sport->pageSpreads.at(3)));  // page 6 alone, on the left
        QCOMPARE(r.sizeHint().width(), 220);
        QVERIFY(r.leftThumb()->isVisibleTo(&r) && !r.rightThumb()->isVisibleTo(&r));
    }

    void highlights_data() {
        QTest::addColumn<QVariant>("mark");  // the map's value for the left page of 2|3; invalid: none
        QTest::addColumn<bool>("shown");
        // Only a page listed with true is marked: a page listed with false and a page missing from
        // the map look the same.
        QTest::newRow("listed true") << QVariant(true) << true;
        QTest::newRow("listed false") << QVariant(false) << false;
        QTest::newRow("not listed") << QVariant() << false;
    }
    void highlights() {
        QFETCH(QVariant, mark);
        QFETCH(bool, shown);
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        const auto spread = sport->pageSpreads.at(1);
        // The map is keyed by page id and filled before setData(), so the marks are there when the
        // renderer takes the spread. An invalid `mark` inserts nothing, which makes the "not
        // listed" case.
        if (mark.isValid()) pub->pagePickerHighlightMap.insert(spread->left->id, mark.toBool());
        // The right page is listed as false in each row, so its highlight must stay off whatever
        // the left one does.
        pub->pagePickerHighlightMap.insert(spread->right->id, false);
        OldThumbnailItemRenderer r;
        r.resize(440, 300);
        r.setData(QVariant::fromValue(spread));
        QCOMPARE(r.leftHighlight()->isVisibleTo(&r), shown);
        QVERIFY(!r.rightHighlight()->isVisibleTo(&r));
        // The same renderer on the first spread (no left page) shows no left highlight.
        r.setData(QVariant::fromValue(sport->pageSpreads.at(0)));
        QVERIFY(!r.leftHighlight()->isVisibleTo(&r));
    }

    // A missing thumbnail is retried every 500 ms while shown, shows soon
    // after its file is written, and the retries end when its list is hidden
    // (a closed callout, a covered screen) or its renderer is handed away.
    void retriesEndWhenHidden_data() {
        QTest::addColumn<QString>("picker");
        QTest::newRow("drawer") << "drawer";
        QTest::newRow("callout") << "callout";
        QTest::newRow("table of contents") << "toc";
    }
    // The three pickers are reduced to the same few functions, so the sequence below (retry, hide,
    // show, load) is written once. Each is arranged to watch Sport page 4: spread 2 has it on the
    // left, and entry 0 of the table of contents points to it.
    void retriesEndWhenHidden() {
        QFETCH(QString, picker);
        // No thumbnail files are written, so each first read fails and the retries begin.
        PublicationPtr pub = openStandard(false, [](ViewerFixture& fx) { fx.thumbnails = false; });
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        sport->setCurrentSpreadIndex(2);
        QWidget* w = window();
        // What is probed: one picture of the picker, and how to hide and show the picker.
        std::function<bool()> pending, loaded;
        std::function<int()> attempts;
        std::function<void(bool)> setShown;
        PageModelPtr page;
        // Declared out here so the navigator of the table of contents outlives the branch that
        // fills it; the functions set there keep pointers into it.
        Stack s;
        ThumbnailStrip* strip = nullptr;
        if (picker == "drawer" || picker == "callout") {
            if (picker == "drawer") {
                auto* drawer = new ThumbnailDrawer(w);
                drawer->setGeometry(0, 400, w->width(), ThumbnailDrawer::DRAWER_HEIGHT);
                drawer->show();
                drawer->setSection(sport);
                strip = drawer->strip();
                setShown = [drawer](bool on) { drawer->setVisible(on); };
            } else {
                auto* anchor = new QPushButton("thumbs", w);
                anchor->setGeometry(480, 10, 60, 40);
                anchor->show();
                auto* callout = new ThumbnailCallout(w);
                callout->setSection(sport);
                callout->openAnchored(anchor, true);
                strip = callout->strip();
                // The renderer of spread 2 can be looked up once the callout has selected that
                // spread and brought it into view.
                QTRY_COMPARE(strip->selectedSpread(), 2);
                setShown = [callout, anchor](bool on) {
                    if (on)
                        callout->openAnchored(anchor, true);
                    else
                        callout->close();
                };
            }
            // The column showing Sport page 4 (a reopened list may bind another renderer to it).
            auto column = [strip] {
                ThumbnailRenderer* r = rendererOf(strip, 2);
                return r ? r->leftThumb() : nullptr;
            };
            QVERIFY(column());
            page = column()->page();
            // The column is looked up again on each call. When it is missing it counts as neither
            // waiting nor loaded, and its number of attempts is -1, which cannot equal the count
            // taken before hiding, so a vanished column does not pass unnoticed.
            pending = [column] { return column() && column()->retryPending(); };
            attempts = [column] { return column() ? column()->attempts() : -1; };
            loaded = [column] { return column() && column()->image()->isLoaded(); };
        } else {
            auto* toc = new TocView;
            s = stack(toc, pub);
            TocSectionList* row = toc->groups().at(1)->list();
            row->validateNow();
            auto* e = dynamic_cast<TocEntryRenderer*>(row->rendererAt(0));
            QVERIFY(e);
            // Entry 0 of Sport gives page 4; the check after the branches confirms that the
            // pickers agree on it.
            page = sport->page(e->tocEntry().pageInSection);
            pending = [e] { return e->retryPending(); };
            attempts = [e] { return e->attempts(); };
            loaded = [e] { return e->img()->isLoaded(); };
            ViewNavigator* nav = s.nav.get();
            // Hides the whole navigator, so the entry becomes invisible through its parent and not
            // by a call on itself.
            setShown = [nav](bool on) { nav->setVisible(on); };
        }
        QVERIFY(page);
        QCOMPARE(page->pageInSection, 4);
        QTRY_VERIFY(pending());
        // With 500 ms between reads, the third attempt comes about one second after the first,
        // well inside the limit.
        QTRY_VERIFY_WITH_TIMEOUT(attempts() >= 3, 3000);  // every 500 ms while shown

        const int before = attempts();
        setShown(false);
        // Checked without waiting: the retry has to stop in the course of hiding.
        QVERIFY(!pending());
        // Longer than two retry periods, so a timer that kept running would have raised the count
        // by about two.
        QTest::qWait(1300);
        QCOMPARE(attempts(), before);  // nothing read while hidden

        // Shown again it asks anew, and a thumbnail written meanwhile shows within about 0.5 s.
        QImage thumb(150, 195, QImage::Format_RGB32);
        thumb.fill(QColor(30, 120, 200));
        // The file is written while the picker is hidden and nothing is read, so it can be found
        // just through the new request made on showing.
        QVERIFY(thumb.save(page->thumbnailFile, "JPG"));
        setShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 1500);
        QVERIFY(!pending());

        if (strip) {
            // A renderer handed away by its list (scrolled out of view) stops as well.
            ThumbnailRenderer* other = rendererOf(strip, 1);
            QVERIFY(other);
            QTRY_VERIFY(other->rightThumb()->retryPending());
            other->hide();
            QVERIFY(!other->rightThumb()->retryPending());
        }
    }

    // While the page's movie waits for its preview, a missing thumbnail waits
    // for the worker's notice instead of being read every 500 ms, and is read
    // again as soon as the notice comes.
    void thumbnailWaitsForWorkerNotice() {
        PublicationPtr pub = openStandard(false, [](ViewerFixture& fx) {
            fx.thumbnails = false;
            fx.previews = false;
            fx.sections.append(sectionOf("Long", 60));
        });
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        const PageModelPtr watched = sport->pageSpreads.at(2)->left;  // Sport page 4
        SwfWorkerManager* worker = SwfWorkerManager::instance();
        // Other pages first, so the watched page waits in the queue for a while.
        for (const PageModelPtr& p : pub->getSection("Long")->pages) worker->addJob(p->swfFile);
        // Queued after the sixty others, so the column finds the page among the worker's jobs when
        // it makes its first attempt.
        worker->addJob(watched->swfFile);
        // When its preview is written the page's thumbnail appears with it.
        int attemptsAtNotice = -1;
        // Null until the drawer exists. The handler below tests it, since notices for other pages
        // can come earlier, and attemptsAtNotice stays -1 if the awaited notice never comes.
        ThumbnailColumn* col = nullptr;
        // Added before the drawer is built, so that the thumbnail is written and the attempts are
        // noted before the column reads again. The later check expects the count to be still 1 at
        // that moment.
        worker->pageProcessed.add([&](const QString& name) {
            // The notice carries a bare file name, so the watched preview's path is cut down to
            // its name for the comparison.
            if (name != QFileInfo(watched->previewFile).fileName()) return;
            QImage thumb(150, 195, QImage::Format_RGB32);
            thumb.fill(QColor(200, 60, 60));
            thumb.save(watched->thumbnailFile, "JPG");
            if (col) attemptsAtNotice = col->attempts();
        });
        QWidget* w = window();
        auto* drawer = new ThumbnailDrawer(w);
        drawer->setGeometry(0, 400, w->width(), ThumbnailDrawer::DRAWER_HEIGHT);
        drawer->show();
        drawer->setSection(sport);
        drawer->strip()->selectSpread(2);
        ThumbnailRenderer* r = rendererOf(drawer->strip(), 2);
        QVERIFY(r);
        col = r->leftThumb();
        QCOMPARE(col->page(), watched);
        QTRY_VERIFY(col->waitingForWorker());
        QTest::qWait(1200);
        // Guards the check after it: if the worker had already finished the watched page, an
        // unchanged number of attempts would prove nothing about waiting. 1200 ms would otherwise
        // have been enough for two more reads at 500 ms each.
        QVERIFY2(worker->workerJobs().contains(watched->swfFile), "the queue went too fast for this check");
        QCOMPARE(col->attempts(), 1);  // no reading while the worker has the page
        // The limit is generous because the sixty pages ahead have to be worked off first.
        QTRY_VERIFY_WITH_TIMEOUT(col->image()->isLoaded(), 60000);
        QCOMPARE(attemptsAtNotice, 1);
        QVERIFY(!col->waitingForWorker());
        QVERIFY(!col->retryPending());
        // The worker is shared by the tests, and the handler above refers to local variables of
        // this one, so it is taken off here.
        worker->pageProcessed.removeAll();
    }

    // The callout of a one-spread section opens on that spread; reopened, it
    // follows the page on screen again.
    void calloutSelection() {
        PublicationPtr pub =
            openStandard(false, [](ViewerFixture& fx) { fx.sections.append(sectionOf("Solo", 1)); });
        QVERIFY(pub);
        QWidget* w = window();
        auto* anchor = new QPushButton("thumbs", w);
        anchor->setGeometry(480, 10, 60, 40);
        anchor->show();
        auto* callout = new ThumbnailCallout(w);
        const SectionPtr solo = pub->getSection("Solo");
        solo->setCurrentSpreadIndex(0);
        callout->setSection(solo);
        callout->openAnchored(anchor, true);
        QTRY_COMPARE(callout->list()->selectedIndex(), 0);
        // The strip must have taken over the one spread of Solo; a selection of index 0 alone
        // would also fit a longer section.
        QCOMPARE(callout->pageSpreads().size(), 1);
        callout->close();

        // A press outside closes it without a choice.
        bool committed = true;
        callout->openAnchored(anchor, true);
        callout->closed.addOnce([&](bool c, const QVariant&) { committed = c; });
        // The anchor and the callout are the widgets this test put into the window, and neither is
        // at the bottom left corner. The widget found there belongs to the open pop-up, and the
        // next check makes sure that it is not the callout or a part of it.
        QWidget* outside = w->childAt(20, w->height() - 20);
        QVERIFY(outside && outside != callout && !callout->isAncestorOf(outside));
        // The same window point is converted to the coordinates of the widget that receives the
        // click.
        QTest::mouseClick(outside, Qt::LeftButton, {}, outside->mapFrom(w, QPoint(20, w->height() - 20)));
        QVERIFY(!callout->isOpen());
        QVERIFY(!committed);

        const SectionPtr sport = pub->getSection("Sport");
        sport->setCurrentSpreadIndex(1);
        callout->setSection(sport);
        // The second round gives the first its meaning. The first ends with the section at spread
        // 1 and the closed callout still at 3, so reopening has to bring the selection from 3 back
        // to 1.
        for (int round = 0; round < 2; ++round) {
            callout->openAnchored(anchor, true);
            QCOMPARE(callout->pageSpreads().size(), 4);
            QTRY_COMPARE(callout->strip()->selectedSpread(), 1);
            sport->setCurrentSpreadIndex(3);  // pages turned by music cues or the demonstration mode
            QCOMPARE(callout->strip()->selectedSpread(), 3);
            callout->close();
            sport->setCurrentSpreadIndex(1);
            QCOMPARE(callout->strip()->selectedSpread(), 3);  // closed: no longer follows
        }
    }

    // A drawer that is open follows the section's current spread at once, so the comparisons here
    // need no waiting.
    void drawerFollowsSection() {
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        QWidget* w = window();
        auto* drawer = new ThumbnailDrawer(w);
        // 500 pixels are too few for the four spreads of Sport: by their width hints they need 220
        // + 440 + 440 + 220 = 1320 without gaps. Selecting the last one therefore has to scroll
        // the list.
        drawer->setGeometry(0, 400, 500, ThumbnailDrawer::DRAWER_HEIGHT);
        drawer->show();
        const SectionPtr news = pub->getSection("News"), sport = pub->getSection("Sport");
        sport->setCurrentSpreadIndex(0);
        drawer->setSection(sport);
        QCOMPARE(drawer->strip()->selectedSpread(), 0);
        sport->setCurrentSpreadIndex(3);
        QCOMPARE(drawer->strip()->selectedSpread(), 3);
        // The selected spread is scrolled into view and the slider shows the list's position.
        const QRect cell = drawer->list()->cellRect(3);
        // Cell rectangles are in the coordinates of the whole list. A cell is fully in view when
        // it lies between the scroll position and that position plus the width of the viewport.
        const int x = drawer->list()->horizontalScrollPosition();
        QVERIFY(cell.left() >= x && cell.right() <= x + drawer->list()->viewport()->width());
        QCOMPARE(drawer->slider()->value(), x);
        // The other direction: moving the slider has to move the list.
        drawer->slider()->setValue(0);
        QCOMPARE(drawer->list()->horizontalScrollPosition(), 0);
        // Another section: the old one is no longer followed.
        drawer->setSection(news);
        QCOMPARE(drawer->strip()->spreads().size(), news->pageSpreads.size());
        // Sport changes after the drawer has gone over to News, where no current spread has been
        // set. The selection must stay at -1; a drawer still connected to Sport would show 1.
        sport->setCurrentSpreadIndex(1);
        QCOMPARE(drawer->strip()->selectedSpread(), -1);
        // Presses on the drawer stay there.
        bool reachedWindow = false;
        // A mouse event that a widget ignores is passed on to its parent, so a press let through
        // by the drawer would arrive at the window. The filter sits on the window, notes presses
        // and releases and returns false, so it changes nothing in their handling.
        class Catcher : public QObject {
        public:
            bool* flag;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
                    *flag = true;
                return false;
            }
        } catcher;
        catcher.flag = &reachedWindow;
        w->installEventFilter(&catcher);
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(5, 5));
        // The slider is tried as well because a child widget could let an event through that the
        // drawer's own surface keeps.
        QTest::mouseClick(drawer->slider(), Qt::LeftButton, {}, QPoint(5, 5));
        w->removeEventFilter(&catcher);
        QVERIFY(!reachedWindow);
    }

    // Right to left: the thumbnail screen's rows start at the right, the
    // rows of the table of contents and their sliders run right to left, and
    // an Arabic section name is right-aligned.
    void rightToLeft() {
        PublicationPtr pub = openStandard(true, [](ViewerFixture& fx) {
            // Appended after News and Sport, so this section becomes group 2. Its single entry
            // gives the case of a row that has nothing to scroll.
            fx.sections.append(sectionOf(QString::fromUtf8("\xd8\xb1\xd9\x8a\xd8\xa7\xd8\xb6\xd8\xa9"), 2,
                                    tocBlock(tocEntryXml("a", "b", 1))));
        });
        QVERIFY(pub);
        QVERIFY(pub->isArabic);
        pub->setCurrentSection(pub->getSection("Sport"));
        auto* view = new ThumbnailView;
        Stack s = stack(view, pub, {1000, 768});  // two columns
        DataGroup* grid = view->container();
        QCOMPARE(grid->requestedColumnCount(), 2);
        // The first spread must lie to the right of the second in the same row.
        QVERIFY(grid->cellRect(view->cellOf(0)).x() > grid->cellRect(view->cellOf(1)).x());
        // With two columns, spread 2 opens the second row. QRect::bottom() is the last pixel row
        // inside the cell, hence the 1 that is added before the gap.
        QCOMPARE(grid->cellRect(view->cellOf(2)).y(),
                 grid->cellRect(view->cellOf(1)).bottom() + 1 + grid->gap());
        grid->validateNow();
        auto* first = dynamic_cast<ThumbnailRenderer*>(grid->rendererAt(view->cellOf(0)));
        QVERIFY(first && first->spread() == pub->getSection("Sport")->pageSpreads.at(0));
        QVERIFY(first->isArabic());
        s.nav->popView();
        s.nav->finishTransition();

        auto* toc = new TocView;
        // 700 pixels are too narrow for the three entries of Sport, so the row has a scroll range
        // and its slider can be tested.
        Stack t = stack(toc, pub, {700, 768});
        TocSectionGroup* sport = toc->groups().at(1);
        QVERIFY(sport->list()->isRightToLeft());
        QVERIFY(sport->slider()->invertedAppearance());
        // The cells run in the opposite order to the entries: of three entries the first, index 0,
        // gets the last cell, 2.
        const int firstCell = sport->list()->listIndexOf(0);
        QCOMPARE(firstCell, 2);
        // The first entry is in view at the right end of the row.
        const QRect cell = sport->list()->cellRect(firstCell);
        const int x = sport->list()->horizontalScrollPosition();
        QVERIFY(sport->hasScrollableContent());
        QVERIFY2(cell.right() <= x + sport->list()->viewport()->width() && cell.left() >= x,
                 qPrintable(QString("cell %1..%2, view %3+%4")
                                .arg(cell.left())
                                .arg(cell.right())
                                .arg(x)
                                .arg(sport->list()->viewport()->width())));
        // The slider counts from the start of reading: it is at 0 while the first entry is in view
        // at the right. Together with the inverted appearance this puts the handle at the right
        // end too.
        QCOMPARE(sport->slider()->value(), 0);
        TocSectionGroup* arabic = toc->groups().at(2);
        QVERIFY(!arabic->hasScrollableContent());  // one entry fits
    }

    // Where a section's title stands in the contents: at the right edge for an
    // Arabic name and in every right-to-left issue, else at the left edge.
    void sectionTitleSides_data() {
        QTest::addColumn<bool>("rightToLeft");
        // An index into the groups: 1 is Sport, 2 is the section with the Arabic name that the
        // test appends.
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("atRight");
        QTest::newRow("left to right, Latin name") << false << 1 << false;
        QTest::newRow("left to right, Arabic name") << false << 2 << true;
        QTest::newRow("right to left, Latin name") << true << 1 << true;
        QTest::newRow("right to left, Arabic name") << true << 2 << true;
    }
    // The alignment is measured from the painted label and not read from a property, so the row
    // covers what the label, the font and the layout direction make of it together.
    void sectionTitleSides() {
        QFETCH(bool, rightToLeft);
        QFETCH(int, section);
        QFETCH(bool, atRight);
        PublicationPtr pub = openStandard(rightToLeft, [](ViewerFixture& fx) {
            fx.sections.append(sectionOf(QString::fromUtf8("\xd8\xb1\xd9\x8a\xd8\xa7\xd8\xb6\xd8\xa9"), 2));
        });
        QVERIFY(pub);
        auto* toc = new TocView;
        Stack t = stack(toc, pub, {700, 768});
        QLabel* title = toc->groups().at(section)->title();
        // The label has to be far wider than its text; in a narrow one the text would cross the
        // middle and neither side could be told.
        QVERIFY(title->width() > 400);
        const QImage shot = title->grab().toImage();
        // The columns where the title's text is drawn.
        int first = shot.width(), last = -1;
        // The corner pixel serves as the background colour, so the text must not reach into that
        // corner.
        const QRgb background = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != background) first = std::min(first, x), last = std::max(last, x);
        QVERIFY(last >= 0);
        // The whole text has to be in one half: for the right side its leftmost pixel must be past
        // the middle, for the left side its rightmost pixel before it.
        if (atRight)
            QVERIFY2(first > shot.width() / 2, qPrintable(QString("text at %1..%2").arg(first).arg(last)));
        else
            QVERIFY2(last < shot.width() / 2, qPrintable(QString("text at %1..%2").arg(first).arg(last)));
    }

    // A section without pages is listed with its title and an empty row.
    void sectionWithoutPagesIsListed() {
        // Inserted between the two standard sections, so the order is News, Empty, Sport, and
        // group 1 is the empty one here, unlike in the other tests.
        PublicationPtr pub = openStandard(false, [](ViewerFixture& fx) { fx.sections.insert(1, sectionOf("Empty", 0)); });
        QVERIFY(pub);
        QCOMPARE(pub->sections.size(), 3);
        QCOMPARE(pub->sections.at(1)->name, QString("Empty"));
        // The empty section keeps its place in the list, while the first and the last readable
        // section are still the ones with pages around it.
        QCOMPARE(pub->firstReadableSection()->name, QString("News"));
        QCOMPARE(pub->lastReadableSection()->name, QString("Sport"));
        auto* toc = new TocView;
        Stack t = stack(toc, pub, {700, 768});
        QCOMPARE(toc->groups().size(), 3);
        QCOMPARE(toc->groups().at(1)->title()->text(), QString("Empty"));
        QCOMPARE(toc->groups().at(1)->list()->length(), 0);
    }

    // The lists are virtual: a 200-page section makes renderers only for what is in view.
    void longSectionsAreVirtual() {
        QString entries;
        for (int i = 1; i <= 200; ++i) entries += tocEntryXml(QString("Story %1").arg(i), "Text", i);
        ViewerFixture fx = fixture();
        // No picture files are written; the test counts renderers and does not need loaded images.
        fx.thumbnails = fx.previews = false;
        fx.sections = {sectionOf("Long", 200, tocBlock(entries))};
        fx.write();
        m_pub = load(fx);
        QVERIFY(m_pub && m_pub->initialized);
        const SectionPtr section = m_pub->sections.first();
        m_pub->setCurrentSection(section);
        // Set before the drawer gets the section, so the drawer has to open in the middle of the
        // list, on the spread of pages 100 and 101.
        section->setCurrentSpreadIndex(50);
        QWidget* w = window();
        auto* drawer = new ThumbnailDrawer(w);
        drawer->setGeometry(0, 400, w->width(), ThumbnailDrawer::DRAWER_HEIGHT);
        drawer->show();
        drawer->setSection(section);
        // 200 pages make 101 spreads: page 1 alone, 99 pairs from 2|3 to 198|199, and page 200
        // alone.
        QCOMPARE(drawer->list()->length(), 101);
        QVERIFY(drawer->list()->useVirtualLayout());
        QVERIFY2(drawer->list()->rendererMadeCount() <= 6,
                 qPrintable(QString::number(drawer->list()->rendererMadeCount())));
        // Together with the limit above, this shows that the few renderers made are the ones
        // around the selected spread, and not the first ones of the list.
        QVERIFY(rendererOf(drawer->strip(), 50));

        auto* view = new ThumbnailView;
        Stack s = stack(view, m_pub);
        QVERIFY(view->container()->useVirtualLayout());
        QVERIFY(view->container()->rendererMadeCount() <= 12);
        s.nav->popView();
        s.nav->finishTransition();

        auto* toc = new TocView;
        Stack t = stack(toc, m_pub);
        TocSectionList* row = toc->groups().first()->list();
        // One entry for each page, so this row has 200 items and not 101.
        QCOMPARE(row->length(), 200);
        QVERIFY(row->useVirtualLayout());
        QVERIFY(row->rendererMadeCount() <= 8);
    }

    // An entry is "hovered" under the pointer and "selected" while pressed,
    // with its texts in the highlight colour; a tap ends at the entry.
    void tocEntryStates() {
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        auto* toc = new TocView;
        Stack s = stack(toc, pub);
        TocSectionList* row = toc->groups().at(1)->list();
        row->validateNow();
        // Entry 1 is "Results", which points to page 2; the release at the end must therefore send
        // "Sport:2".
        auto* e = dynamic_cast<TocEntryRenderer*>(row->rendererAt(1));
        QVERIFY(e);
        QCOMPARE(e->tocEntry().name, QString("Results"));
        QCOMPARE(e->currentState(), QString("normal"));
        // The enter event is made by hand because the test moves no real pointer over the entry.
        // sendEvent() delivers it before returning, so the state can be compared directly
        // afterwards.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(e, &enter);
        QCOMPARE(e->currentState(), QString("hovered"));
        QTest::mousePress(e, Qt::LeftButton, {}, e->rect().center());
        QCOMPARE(e->currentState(), QString("selected"));
        // Written as the style sheet has it: six lower-case hexadecimal digits, filled up with
        // zeros on the left, so a value of 0x3498DB becomes "#3498db".
        const QString highlight =
            QString("#%1").arg(ThumbnailRenderer::highlightColor(), 6, 16, QLatin1Char('0'));
        QVERIFY(e->entryName()->styleSheet().contains(highlight));
        QVERIFY(e->entryDescription()->styleSheet().contains(highlight));
        // Made between press and release, since the choice falls on the release. One spy watches
        // the row's own signal for a chosen page, the other the general item click of the list
        // below it.
        QSignalSpy chosen(row, &TocSectionList::pageChosen);
        QSignalSpy rowTaps(row, &DataGroup::itemClicked);
        QTest::mouseRelease(e, Qt::LeftButton, {}, e->rect().center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QString("Sport:2"));
        QCOMPARE(rowTaps.size(), 0);  // the tap ended at the entry
    }

    void tocEntryRecord_data() {
        QTest::addColumn<QVariantMap>("init");
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("address");
        // Without any values the entry points to page 1 of a section with an empty name, so the
        // address is just ":1".
        QTest::newRow("defaults") << QVariantMap{} << true << true << 1 << ":1";
        QTest::newRow("named values")
            << QVariantMap{{"sectionName", "Sport"}, {"pageInSection", 4}, {"isShowingTitle", false}} << true
            << false << 4 << "Sport:4";
        // A text where a number or a boolean belongs does not count: the page stays 1 and the
        // thumbnail stays switched on, while the section name beside them, which has the right
        // kind, is taken over.
        QTest::newRow("wrong kinds ignored")
            << QVariantMap{{"sectionName", "Sport"}, {"pageInSection", "x"}, {"isShowingThumbnail", "yes"}}
            << true << true << 1 << "Sport:1";
    }
    void tocEntryRecord() {
        QFETCH(QVariantMap, init);
        QFETCH(bool, thumb);
        QFETCH(bool, title);
        QFETCH(int, page);
        QFETCH(QString, address);
        const TableOfContentsEntry e(init);
        QCOMPARE(e.isShowingThumbnail, thumb);
        QCOMPARE(e.isShowingTitle, title);
        QCOMPARE(e.pageInSection, page);
        QCOMPARE(e.pageAddress(), address);
        // No row gives a value for this one, so it has to be false by default.
        QCOMPARE(e.isSection, false);
    }

    // Screenshots of the four pickers, each checked for drawn thumbnails.
    // Each viewer has its cache; a picker that asks after its viewer closed
    // (a retry timer of a callout still on the stage) is told the load
    // failed instead of reaching the closed viewer's cache.
    void thumbnailLoaderOutlivingItsViewerReportsFailure() {
        const QString file = m_storage + "/thumb.jpg";
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file, "JPG"));
        // A context of its own, not m_viewer, because the test destroys it halfway. It gets no
        // worker manager, as loading a plain picture file does not need one here.
        auto viewer = std::make_unique<ViewerContext>(AP::i(), nullptr);
        // The loader is held by value, so it can still be called when the context and its cache
        // are gone.
        const ImageDisplay::Loader load = viewer->thumbnails()->loader();
        QImage got;
        QString error;
        bool done = false;
        // Records the last answer. The first load leaves a picture in `got`, so the null image
        // expected later can just have come from the second answer.
        auto answer = [&](const QImage& image, const QByteArray&, const QString& why) {
            got = image;
            error = why;
            done = true;
        };
        load(PageModel::fileUrl(file), this, answer);
        QTRY_VERIFY(done);
        QCOMPARE(got.size(), picture.size());
        viewer.reset();
        // Cleared so that the wait below is for the second answer and does not end at once on the
        // first.
        done = false;
        load(PageModel::fileUrl(file), this, answer);
        QTRY_VERIFY(done);
        QVERIFY(got.isNull());
        QVERIFY(!error.isEmpty());
    }

    // Takes the pictures in three blocks: the drawer and then the callout over a page, the
    // thumbnail screen, and the table of contents. Each waits for a picture to be loaded before it
    // grabs.
    void screenshots() {
        PublicationPtr pub = openStandard();
        QVERIFY(pub);
        const SectionPtr sport = pub->getSection("Sport");
        pub->setCurrentSection(sport);
        sport->setCurrentSpreadIndex(2);
        // Spread 1 is pages 2 and 3, so page 3 is marked, next to the selected spread 2.
        pub->pagePickerHighlightMap.insert(sport->pageSpreads.at(1)->right->id, true);

        {
            QWidget* w = window({1024, 768});
            // A page is shown behind the pickers, so the first two pictures look as they do in a
            // viewer.
            auto* strip = new PageGroup(*m_viewer, w);
            strip->setGeometry(w->rect());
            strip->show();
            strip->changeSection(sport, 4);
            auto* drawer = new ThumbnailDrawer(w);
            drawer->setGeometry(0, w->height() - ThumbnailDrawer::DRAWER_HEIGHT, w->width(),
                                ThumbnailDrawer::DRAWER_HEIGHT);
            drawer->show();
            drawer->setSection(sport);
            ThumbnailRenderer* r = rendererOf(drawer->strip(), 2);
            QVERIFY(r);
            QTRY_VERIFY(r->leftThumb()->image()->isLoaded() && r->rightThumb()->image()->isLoaded());
            QTest::qWait(300);
            const QImage shot = w->grab().toImage();
            QVERIFY(shot.save(screensDir() + "/drawer.png"));
            // drawnRect() is in the coordinates of the image widget. Adding that widget's origin
            // as seen from the window turns it into window coordinates, which fit the grab of the
            // window.
            const QRect pic =
                r->leftThumb()->image()->drawnRect().translated(r->leftThumb()->image()->mapTo(w, QPoint()));
            QVERIFY(drawn(shot, pic));

            auto* anchor = new QPushButton(QString(QChar(0x25A6)), w);
            anchor->setGeometry(480, 8, 64, 44);
            anchor->show();
            // Out of the way, so the second picture shows the callout alone over the page.
            drawer->hide();
            auto* callout = new ThumbnailCallout(w);
            callout->setSection(sport);
            callout->setCalloutWidth(int(w->width() * 0.95));
            callout->openAnchored(anchor, true);
            QTRY_COMPARE(callout->strip()->selectedSpread(), 2);
            ThumbnailRenderer* c = rendererOf(callout->strip(), 2);
            QVERIFY(c);
            QTRY_VERIFY(c->leftThumb()->image()->isLoaded());
            QTest::qWait(300);
            const QImage cshot = w->grab().toImage();
            QVERIFY(cshot.save(screensDir() + "/callout.png"));
            callout->close();
        }
        {
            auto* view = new ThumbnailView;
            Stack s = stack(view, pub);
            view->container()->validateNow();
            auto* r = dynamic_cast<ThumbnailRenderer*>(view->container()->rendererAt(1));
            QVERIFY(r);
            QTRY_VERIFY(r->rightThumb()->image()->isLoaded());
            QTest::qWait(300);
            QVERIFY(s.nav->grab().toImage().save(screensDir() + "/thumbnail-view.png"));
        }
        {
            auto* toc = new TocView;
            Stack s = stack(toc, pub);
            TocSectionList* row = toc->groups().at(1)->list();
            row->validateNow();
            // Entry 0 is "Cup final", which shows a thumbnail, so there is a picture to wait for.
            auto* e = dynamic_cast<TocEntryRenderer*>(row->rendererAt(0));
            QVERIFY(e);
            QTRY_VERIFY(e->img()->isLoaded());
            QTest::qWait(300);
            QVERIFY(s.nav->grab().toImage().save(screensDir() + "/toc.png"));
        }
    }
};

// Supplies main() with an application object and runs the slots above on a single TestThumbs. The
// moc output is included after it because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TestThumbs)
#include "tst_thumbs.moc"
