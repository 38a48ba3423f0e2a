// The store screen through a real StoreView against the demo publisher, on
// desktop, tablet and phone (rows and tiles): every state and its parts, the
// grid geometry, the list rules and the search, the date group's rebuilds,
// the picker, live renderers, and bad catalogues.
#include "PixelContrast.h"
#include "StoreFixture.h"
#include "TestHttpServer.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/events/SearchQueryEvent.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/pubstore/renderers/ContainerItemRenderers.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/PickerListRenderer.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/views/DateGroup.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/pubstore/views/Picker.h"
#include "readerlibrary/pubstore/views/Showcase.h"
#include "readerlibrary/pubstore/views/ShowcaseSlideshow.h"
#include "readerlibrary/pubstore/views/StoreUnavailableNotice.h"
#include "readerlibrary/components/MaterialButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include "readerlibrary/utils/Colors.h"

namespace {
// Reads the grid's data, not its widgets, so it also works for items without a renderer. Letter
// headers are included.
QList<StoreItem> itemsOf(StoreView* v) {
    QList<StoreItem> out;
    for (const QVariant& i : v->pubGroup->dataProvider()) out << StoreItem::from(i);
    return out;
}
// Headers and containers carry no issue and are skipped. The grid's order is kept, so comparing
// two of these lists checks the order too.
QList<int> pubIds(StoreView* v) {
    QList<int> out;
    for (const StoreItem& i : itemsOf(v))
        if (i.pub) out << i.pub->id();
    return out;
}
// Null when the id is unknown or belongs to an entity that is not a category.
CategoryModelPtr category(int id) {
    return std::dynamic_pointer_cast<CategoryModel>(Pubstore::i()->entity(id));
}

// Runs the event loop until the reply is finished or 10 seconds have passed. On a failure the body
// may be empty, and no error is reported.
QByteArray fetch(const QUrl& url) {
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(url));
    QTest::qWaitFor([r] { return r->isFinished(); }, 10000);
    const QByteArray body = r->readAll();
    delete r;
    return body;
}
}  // namespace

// Most tests go through storefront(), which loads the demo publisher's own catalogue. Those that
// need an altered or failing one fill servedPublist and servedStatus and point the fixture at the
// local server instead.
class TstStoreView : public QObject {
    Q_OBJECT
    StoreFixture fx;
    DemoPublisher demo;
    TestHttpServer server;
    // Read by the route at the moment of each request, so a test must fill it before the load it
    // is meant for.
    QByteArray servedPublist;
    int servedStatus = 200;

    // Sets up the dark theme, loads the catalogue and opens the first screen, in that order.
    // Returns null when the load fails, so callers check the result before they use it.
    StoreView* storefront(Device d, QSize size = {1280, 800}, bool kolwen = false) {
        fx.setUp(d, true, kolwen);
        fx.store(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        if (!fx.load()) return nullptr;
        return fx.open(size);
    }

private slots:
    void initTestCase() {
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        QVERIFY(server.listen());
        server.route("/getPublications.php", [this](const TestHttpRequestRecord&) {
            return TestHttpResponse::text(servedPublist, servedStatus, "text/xml");
        });
    }
    // Runs after a failed test as well, so a 503 or a cover fault set by one test cannot reach the
    // next.
    void cleanup() {
        servedStatus = 200;
        fx.tearDown();
        demo.clearFaults();
    }

    // The storefront in each device class: showcase, picker and the preview
    // of the picked container, with real covers.
    void storefrontShowsShowcasePickerAndCovers_data() {
        // The device travels as an int and is cast back to Device in the test.
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("pubRenderer");
        QTest::newRow("desktop") << int(Device::Desktop) << "DesktopPubItemRenderer";
        QTest::newRow("tablet") << int(Device::Tablet) << "TabletPubItemRenderer";
        QTest::newRow("phone rows") << int(Device::Phone) << "PhonePubItemRenderer";
        QTest::newRow("phone tiles") << int(Device::PhoneTiles) << "TabletPubItemRenderer";
    }
    void storefrontShowsShowcasePickerAndCovers() {
        QFETCH(int, device);
        QFETCH(QString, pubRenderer);
        const Device d = Device(device);
        const bool phone = d == Device::Phone || d == Device::PhoneTiles;
        StoreView* v = storefront(d, phone ? QSize(400, 800) : QSize(1280, 800));
        QVERIFY(v);
        QCOMPARE(v->currentState(), StoreView::PICKER);
        QVERIFY(!v->storeLoadingGroup);  // removed in the first activation
        QVERIFY(v->showcase && v->showcase->isVisible());
        QCOMPARE(v->showcase->height(), phone ? 222 : 450);
        QVERIFY(v->picker && v->picker->isVisible());
        QVERIFY(!v->pubGroup->useVirtualLayout());
        QVERIFY(!v->categoryHeader->isVisible());
        const PickerModelPtr pickerModel = Pubstore::i()->pickerModel();
        v->picker->validateNow();
        // Without the customer look the list holds each member once and starts at the first.
        QCOMPARE(v->picker->pickerList->length(), int(pickerModel->entities().size()));
        QCOMPARE(v->picker->pickerList->selectedIndex(), 0);
        // The preview: the first container's newest N.
        const auto first = std::dynamic_pointer_cast<ContainerBase>(pickerModel->entities().first());
        QCOMPARE(v->selectedContainer, first);
        // A limit of zero or less stands for 15. With 20 entities and no limit the grid shows 15,
        // with only 8 it shows 8.
        const int n = first->preview_limit() > 0 ? first->preview_limit() : 15;
        QCOMPARE(v->pubGroup->length(), qMin(n, int(first->getEntitiesSortedByDate().size())));
        v->pubGroup->validateNow();
        QVERIFY(!v->pubGroup->boundRenderers().isEmpty());
        // Compares the exact class name. A cast would not do, because the tablet renderer also
        // passes a cast to PhonePubItemRenderer, as the next cast relies on.
        for (QWidget* r : v->pubGroup->boundRenderers())
            QCOMPARE(QString(r->metaObject()->className()), pubRenderer);
        // Real covers from the demo publisher.
        auto* r = qobject_cast<PhonePubItemRenderer*>(v->pubGroup->boundRenderers().first());
        QTRY_VERIFY_WITH_TIMEOUT(r->cover()->isLoaded(), 10000);
        QVERIFY(r->cover()->image().width() > 50);
        // The showcase shows its issue and its cover.
        QTRY_VERIFY(v->showcase->currentPub());
        // Either an image already current or one that is still only a child of the slideshow is
        // enough.
        QTRY_VERIFY_WITH_TIMEOUT(v->showcase->showcaseSlideshow->currentImage() ||
                                     !v->showcase->showcaseSlideshow->imageChildren().isEmpty(),
                                 5000);
        // App bar of the storefront.
        QVERIFY(!v->toolbar->showBackButton.get());
        QVERIFY(v->toolbar->showHelpButton.get());
        QVERIFY(v->toolbar->showSettingsButton.get());
        QCOMPARE(v->toolbar->showLibraryButton.get(), d == Device::Desktop);
    }

    // Tile sizes and column counts.
    void gridGeometry_data() {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tileW");
        QTest::addColumn<int>("tileH");
        QTest::addColumn<int>("cols");
        // Columns are the whole tiles that fit: 1280 / 330 gives 3, while 1320 / 330 is exactly 4.
        // A width of 300 holds no whole tile and still gets one column.
        QTest::newRow("desktop 1280") << int(Device::Desktop) << 1280 << 330 << 400 << 3;
        QTest::newRow("desktop 1320") << int(Device::Desktop) << 1320 << 330 << 400 << 4;
        QTest::newRow("desktop 300") << int(Device::Desktop) << 300 << 330 << 400 << 1;
        QTest::newRow("tablet 1000") << int(Device::Tablet) << 1000 << 180 << 250 << 5;
        QTest::newRow("tablet 800") << int(Device::Tablet) << 800 << 180 << 250 << 4;
        QTest::newRow("phone tiles 400") << int(Device::PhoneTiles) << 400 << 130 << 200 << 3;
        QTest::newRow("phone tiles 390") << int(Device::PhoneTiles) << 390 << 130 << 200 << 3;
        // In phone rows the tile is as wide as the screen, hence the single column.
        QTest::newRow("phone rows 400") << int(Device::Phone) << 400 << 400 << 126 << 1;
    }
    void gridGeometry() {
        QFETCH(int, device);
        QFETCH(int, width);
        QFETCH(int, tileW);
        QFETCH(int, tileH);
        QFETCH(int, cols);
        StoreView* v = storefront(Device(device), QSize(width, 800));
        QVERIFY(v);
        QCOMPARE(v->tileWidth(), tileW);
        QCOMPARE(v->tileHeight(), tileH);
        // colCount() may be 0 on a screen narrower than one tile, so it is raised to 1 here. The
        // grid's own count below is compared as it is and must already be at least 1.
        QCOMPARE(qMax(1, v->colCount()), cols);
        QCOMPARE(v->pubGroup->tileWidth(), tileW);
        QCOMPARE(v->pubGroup->requestedColumnCount(), cols);
        // A resize recounts the columns.
        fx.nav->resize(width * 2, 800);
        // Lets pending resize and layout events through before the columns are read again.
        QCoreApplication::processEvents();
        // Desktop at 1280 becomes 2560 / 330 = 7 columns. Phone rows are left out because their
        // width is not a fixed tile width: the formula would give 800 / 400 = 2 for a list that
        // has one column.
        if (Device(device) != Device::Phone)
            QCOMPARE(v->pubGroup->requestedColumnCount(), qMax(1, width * 2 / tileW));
    }

    // A category screen: by date with the year and month navigation, by name
    // with letter headers, the back button and no tab bar.
    void categoryScreen() {
        StoreView* front = storefront(Device::Tablet);
        QVERIFY(front);
        // No container is expected to have this id, so the comparison below fails if the event
        // never comes.
        int pushedId = -1;
        // The event's type is what makes the static_cast valid. The lambda writes to a local, and
        // the value is read straight after the click, so the event has to be sent within
        // seeAllClicked().
        listen(front->picker, ContainerEvent::SHOW_CONTAINER,
               [&](Event& e) { pushedId = static_cast<ContainerEvent&>(e).containerId; });
        front->picker->seeAllClicked();
        QCOMPARE(pushedId, front->picker->selectedContainer()->id());
        StoreView* v = fx.push(101);  // "both"
        QVERIFY(v && v != front);
        QCOMPARE(v->currentState(), StoreView::SELECTED_CONTAINER);
        QVERIFY(v->isSelectedContainerView);
        QVERIFY(v->toolbar->showBackButton.get());
        QVERIFY(!v->toolbar->showSearch.get() && !v->toolbar->showSettingsButton.get() &&
                !v->toolbar->showHelpButton.get());
        QVERIFY(!v->tabBarVisible());
        QCOMPARE(v->toolbar->title.get(), category(101)->name());
        QVERIFY(v->dateNameChooser[0]->isVisible() && v->dateGroup->isVisible());
        const auto cat = category(101);
        QList<int> want;
        // The expected ids come from the category for its current year and month, in the order it
        // gives them.
        for (const auto& e : cat->getPubsForCurrentDate()) want << e->id();
        QCOMPARE(pubIds(v), want);
        // Two empty lists would also be equal, so the comparison above needs this to mean
        // something.
        QVERIFY(!want.isEmpty());
        // By name: one column of rows with letter headers.
        v->chooseEntry(1);
        QVERIFY(v->isShowingAlphaFilter());
        QCOMPARE(v->tileHeight(), StoreView::PHONE_ROW_HEIGHT);
        QCOMPARE(v->pubGroup->requestedColumnCount(), 1);
        QVERIFY(itemsOf(v).first().header);
        v->pubGroup->validateNow();
        // Index 1, because index 0 is the first letter header. The pair of casts pins the row
        // renderer: a tablet tile would pass the first cast and fail the second.
        QVERIFY(qobject_cast<PhonePubItemRenderer*>(v->pubGroup->rendererAt(1)));
        QVERIFY(!qobject_cast<TabletPubItemRenderer*>(v->pubGroup->rendererAt(1)));
        QVERIFY(!v->dateGroup->isVisible());
        // Going back to the date list must bring the tablet's tiles back as well.
        v->chooseEntry(0);
        QCOMPARE(v->tileWidth(), StoreView::TABLET_TILE_WIDTH);
    }

    // What a category lists, by display type and chooser entry.
    void listRules_data() {
        // "alpha" and "date" fix the order whatever entry is chosen. With "both", an empty type or
        // an unknown one the chooser decides: entry 0 lists by date and entry 1 by name.
        QTest::addColumn<QString>("displayType");
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("byName");
        QTest::newRow("alpha 0") << "alpha" << 0 << true;
        QTest::newRow("alpha 1") << "alpha" << 1 << true;
        QTest::newRow("date 0") << "date" << 0 << false;
        QTest::newRow("date 1") << "date" << 1 << false;
        QTest::newRow("both 0") << "both" << 0 << false;
        QTest::newRow("both 1") << "both" << 1 << true;
        QTest::newRow("missing 0") << "" << 0 << false;
        QTest::newRow("missing 1") << "" << 1 << true;
        QTest::newRow("other 1") << "whatever" << 1 << true;
    }
    void listRules() {
        QFETCH(QString, displayType);
        QFETCH(int, entry);
        QFETCH(bool, byName);
        QVERIFY(storefront(Device::Tablet));
        const auto cat = category(101);
        QVERIFY(cat);
        // Changed on the shared model before the screen is pushed, so the new screen is built with
        // this type.
        cat->setDisplayType(displayType);
        StoreView* v = fx.push(101);
        v->chooseEntry(entry);
        // Builds the list once more, so that what is checked surely follows the entry just chosen.
        v->buildData();
        const QList<StoreItem> items = itemsOf(v);
        // A list by name starts with a header and a list by date does not. An empty list counts as
        // not by name, so it fails the rows that expect names.
        QCOMPARE(items.isEmpty() ? false : bool(items.first().header), byName);
        if (byName) {
            // A header before the first entry and before each change of initial, case-exact.
            QString previous;
            // Needed because previous starts out empty: an entry without a name has an empty
            // initial too and would otherwise look like a repeat.
            bool first = true;
            for (int i = 0; i < items.size(); ++i) {
                if (items[i].header) continue;
                // An item that is neither a header nor an issue is taken to be a container.
                const QString initial =
                    items[i].pub ? items[i].pub->name().left(1) : items[i].container->name().left(1);
                const bool headed = i > 0 && items[i - 1].header;
                // For Abend, Anzeiger and Bote the list is A, Abend, Anzeiger, B, Bote: Abend and
                // Bote follow a header and Anzeiger does not. A lower-case initial after the same
                // letter in upper case counts as a change.
                QCOMPARE(headed, first || initial != previous);
                if (headed) QCOMPARE(items[i - 1].header->name, initial);
                first = false;
                previous = initial;
            }
        } else {
            QList<int> want;
            for (const auto& e : cat->getPubsForCurrentDate()) want << e->id();
            QCOMPARE(pubIds(v), want);
        }
    }

    // The search: a plain substring of the search text, any case, the query whole.
    void search() {
        StoreView* v = storefront(Device::Tablet);
        QVERIFY(v);
        AP::i()->searchAvailable.set(true);
        // The toolbar was set up when the screen opened, before the flag changed, so it has to be
        // set up again to show the search.
        v->setupToolbar();
        QVERIFY(v->toolbar->showSearch.get());
        const QList<PublicationModelPtr> all = Pubstore::i()->allPubs();
        const PublicationModelPtr some = all.at(all.size() / 2);
        // Five characters from the third on, such as "gblat" out of "tagblatt", so a search that
        // only matched beginnings would miss it.
        const QString probe = some->searchText().mid(2, 5);
        // Works out the hits independently of the screen. Only the query is lower-cased, so this
        // relies on searchText() being lower case already.
        auto expect = [&](const QString& q) {
            QList<int> ids;
            for (const auto& p : all)
                if (p->searchText().contains(q.toLower())) ids << p->id();
            return ids;
        };
        // Sent through the toolbar, as typing would be, and in upper case, while the expected hits
        // are worked out from the original probe. The state is read right after, so the screen
        // must react during the dispatch.
        SearchQueryEvent typed(SearchQueryEvent::QUERY_CHANGED, probe.toUpper());
        EventDispatcher::dispatch(v->toolbar, typed);
        QCOMPARE(v->currentState(), StoreView::SEARCH);
        QVERIFY(!v->showcase->isVisible());
        QVERIFY(pubIds(v).contains(some->id()));
        const QList<int> got = pubIds(v), want = expect(probe);
        // Compared as sets, since expect() keeps the catalogue's order and the screen sorts by
        // date. The order is checked on its own below.
        QCOMPARE(QSet<int>(got.begin(), got.end()), QSet<int>(want.begin(), want.end()));
        for (const StoreItem& i : itemsOf(v)) QVERIFY(i.pub && !i.header);
        // Newest first.
        const QList<StoreItem> items = itemsOf(v);
        // Issues of the same date compare as 0 and may stand side by side.
        for (int i = 1; i < items.size(); ++i)
            QVERIFY(PublicationModel::dateSorter(*items[i - 1].pub, *items[i].pub) <= 0);
        // Across the join of name and issue tag.
        const QString joined = (some->name() + some->issue_tag()).toLower();
        // The last two characters of the name and the first two of the tag. Name "Tagblatt" with
        // tag "12/3" gives "tt12", which neither part contains alone.
        const QString across = joined.mid(some->name().size() - 2, 4);
        v->setSearchQuery(across);
        QVERIFY(pubIds(v).contains(some->id()));
        // Blanks are a search of their own.
        v->setSearchQuery(QStringLiteral(" "));
        // The query is not trimmed: a single blank must not be treated as an empty query.
        QCOMPARE(v->currentState(), StoreView::SEARCH);
        QCOMPARE(pubIds(v), [&] {
            QList<PublicationModelPtr> found;
            for (const auto& p : all)
                if (p->searchText().contains(' ')) found << p;
            // A stable sort keeps the catalogue's order among issues of one date. The whole order
            // is compared here, so the screen has to settle ties the same way.
            std::stable_sort(found.begin(), found.end(),
                             [](auto& a, auto& b) { return PublicationModel::dateSorter(*a, *b) < 0; });
            QList<int> ids;
            for (const auto& p : found) ids << p->id();
            return ids;
        }());
        QVERIFY(!v->noResultsNote->isVisible());
        v->setSearchQuery(QStringLiteral("zzqqxx-nothing"));
        QVERIFY(pubIds(v).isEmpty());
        // A search that finds nothing says so, naming the query.
        QVERIFY(v->noResultsNote->isVisible());
        QCOMPARE(v->noResultsNote->text(),
                 RM::s(QStringLiteral("storefront.noSearchResults")).arg(QStringLiteral("zzqqxx-nothing")));
        QVERIFY(v->noResultsNote->text().contains(QStringLiteral("zzqqxx-nothing")));
        // The comparison above uses the same lookup on both sides, so a key shown in place of its
        // text would pass there. This rules it out.
        QVERIFY(!v->noResultsNote->text().startsWith(QStringLiteral("storefront.")));
        // The note must go as soon as a query has hits again, not only when the search is left.
        v->setSearchQuery(across);
        QVERIFY(!v->noResultsNote->isVisible());
        // Emptying the query lists the picked container again.
        v->setSearchQuery(QString());
        QVERIFY(!v->noResultsNote->isVisible());
        // Leaving the search returns to the state before it, with the showcase back in view.
        QCOMPARE(v->currentState(), StoreView::PICKER);
        QVERIFY(v->showcase->isVisible());
        QVERIFY(v->pubGroup->length() > 0);
    }

    // A year chosen on a tablet rebuilds a date list up to three times.
    void yearChangeRebuildsThreeTimes() {
        QVERIFY(storefront(Device::Tablet));
        // Two of the daily's issues move to the year before, in January.
        const auto cat = category(100);
        const auto members = cat->pubs();
        // Two issues are moved away, so a third must be left to hold the newest year.
        QVERIFY(members.size() >= 3);
        for (int i = 0; i < 2; ++i) {
            const QDateTime d = members[i]->dateObject();
            // An issue of 5 March 2024 at 08:00 moves to 10 January 2023 at 08:00. The time of day
            // is kept and read as UTC.
            const QDateTime moved(QDate(d.date().year() - 1, 1, 10), d.time(), Qt::UTC);
            // The model holds the date both as text and as an object, so both are changed to keep
            // them in agreement.
            members[i]->setDate(PublicationModel::dateToString(moved));
            members[i]->setDateObject(moved);
        }
        // Pushed only after the dates have moved, so the date group starts with both years.
        StoreView* v = fx.push(100);
        // The keys come in ascending order, so first() is the oldest year.
        const QList<int> years = cat->availableDates().keys();
        QVERIFY2(years.size() >= 2, "the demo daily category spans several years");
        // A month of the newest year that the oldest year lacks.
        const QList<int> newest = cat->availableDates().value(cat->currentYear());
        const QList<int> oldest = cat->availableDates().value(years.first());
        int month = -1;
        // Entry 0 means all months and is skipped. If several months qualify, the last one stays:
        // newest 0, 3, 4 against oldest 0, 1 gives 4.
        for (int m : newest)
            if (m > 0 && !oldest.contains(m)) month = m;
        QVERIFY2(month > 0, "the demo daily category has a month in its newest year that its oldest lacks");
        v->dateGroup->selectMonthEntry(month);
        // Read after the month was chosen, so the builds caused by that choice are not counted.
        const int before = v->buildCount();
        v->dateGroup->openYearMenu();
        // The menu lists the oldest year first, as the check on the next line confirms.
        v->dateGroup->openMenu()->choose(0);
        QCOMPARE(cat->currentYear(), years.first());
        // The chosen month does not exist in the older year, so the category must fall back to all
        // months.
        QCOMPARE(cat->currentMonth(), 0);
        // An exact count for this case, where the year changes and the chosen month is lost. A
        // change in how often the date group triggers a rebuild shows up here.
        QCOMPARE(v->buildCount() - before, 3);
        QList<int> want;
        for (const auto& e : cat->getPubsForCurrentDate()) want << e->id();
        QCOMPARE(pubIds(v), want);
        // Thirteen entries: 0 for all months, then 1 to 12. An entry is enabled exactly when the
        // year's list contains its number.
        for (int i = 0; i < 13; ++i)
            QCOMPARE(v->dateGroup->monthChooser[i]->isEnabled(),
                     cat->availableDates().value(years.first()).contains(i));
    }

    // Coming back to a category screen refreshes it: the category returns to
    // its newest year, and the date bar shows that year and month just as
    // the list does, on the month bar (tablet) and the month button (phone).
    void returningToACategoryShowsTheListsDateOnTheBar_data() {
        QTest::addColumn<int>("device");
        QTest::newRow("tablet") << int(Device::Tablet);
        QTest::newRow("phone") << int(Device::Phone);
    }
    void returningToACategoryShowsTheListsDateOnTheBar() {
        QFETCH(int, device);
        QVERIFY(storefront(Device(device), device == int(Device::Phone) ? QSize(400, 800) : QSize(1280, 800)));
        const auto cat = category(100);
        const auto members = cat->pubs();
        QVERIFY(members.size() >= 3);
        // Two of the daily's issues move to January of the year before.
        for (int i = 0; i < 2; ++i) {
            const QDateTime d = members[i]->dateObject();
            const QDateTime moved(QDate(d.date().year() - 1, 1, 10), d.time(), Qt::UTC);
            members[i]->setDate(PublicationModel::dateToString(moved));
            members[i]->setDateObject(moved);
        }
        // The screen's own refreshes (its catalogue load and the scan of the
        // owned issues after it) are over before the reader picks a date.
        int ownedScans = 0;
        // Declared after ownedScans and so destroyed before it, which matters because the listener
        // holds a reference to that counter.
        QObject scanContext;
        // Added before the push, so a scan that ends early is not missed.
        Pubstore::i()->ownedPubsUpdated.add([&] { ++ownedScans; }, &scanContext);
        StoreView* v = fx.push(100);
        QVERIFY(v);
        // Both conditions are needed: loading may read false before the load has begun, and the
        // scan comes after the load. A refresh that arrived later would undo the year picked
        // below.
        QTRY_VERIFY(!Pubstore::i()->pubsLoading() && ownedScans > 0);
        // Taken before the reader's choice, as the year the category has to return to.
        const int newestYear = cat->currentYear();
        v->dateGroup->openYearMenu();
        v->dateGroup->openMenu()->choose(0);  // the older year
        QVERIFY(cat->currentYear() < newestYear);
        if (device == int(Device::Phone)) {
            // openMenu() gives whichever menu is open, so the year menu has to be gone first, or
            // the next choice could land in it.
            QTRY_VERIFY(!v->dateGroup->openMenu());  // the year menu has gone
            v->dateGroup->openMonthMenu();
            QVERIFY(v->dateGroup->openMenu());
            v->dateGroup->openMenu()->choose(1);  // January
        } else {
            v->dateGroup->selectMonthEntry(1);
        }
        // Makes sure the choice took effect, since otherwise the reset checked below would prove
        // nothing.
        QCOMPARE(cat->currentMonth(), 1);
        // Another screen on top, then back.
        fx.nav->pushView(new StoreView, QVariantMap{{QStringLiteral("selectedContainerId"), 100}});
        // Gives the push a moment in the event loop before the pop.
        QTest::qWait(10);
        fx.nav->popView();
        // The pop may end in a later turn of the event loop, so the active view is polled.
        QTRY_COMPARE(fx.nav->activeView(), v);
        // Coming back may start a load of its own, and the date is only settled after it.
        QTRY_VERIFY(!Pubstore::i()->pubsLoading());
        QCoreApplication::processEvents();
        // The list is compared with the category's current date and the bar with the same date, so
        // list and bar cannot agree on a wrong year unnoticed.
        QCOMPARE(cat->currentYear(), newestYear);
        QList<int> want;
        for (const auto& e : cat->getPubsForCurrentDate()) want << e->id();
        QCOMPARE(pubIds(v), want);
        QCOMPARE(v->dateGroup->yearBtn->text(), QString::number(cat->currentYear()));
        if (device == int(Device::Phone)) {
            QCOMPARE(v->dateGroup->monthBtn->text(), C::months().value(cat->currentMonth()));
        } else {
            for (int i = 0; i < 13; ++i) {
                // Checked for each entry, so a second button left pressed from the earlier choice
                // also fails.
                QCOMPARE(v->dateGroup->monthChooser[i]->isChecked(), i == cat->currentMonth());
                QCOMPARE(v->dateGroup->monthChooser[i]->isEnabled(),
                         cat->availableDates().value(cat->currentYear()).contains(i));
            }
        }
    }

    // The customer look repeats the picker's members 50 times and starts in the middle.
    void customerLookPicker() {
        StoreView* v = storefront(Device::Tablet, {1280, 800}, true);
        QVERIFY(v);
        v->picker->validateNow();
        const int members = int(Pubstore::i()->pickerModel()->entities().size());
        QCOMPARE(v->picker->pickerList->length(), 50 * members);
        // The start of the 26th copy, so 25 copies lie on either side or under the selection. With
        // 4 members that is index 100 of 200.
        QCOMPARE(v->picker->pickerList->selectedIndex(), 25 * members);
        // An index at the start of any copy must lead back to the first member.
        QCOMPARE(v->picker->selectedContainer(),
                 std::dynamic_pointer_cast<ContainerBase>(Pubstore::i()->pickerModel()->entities().first()));
        // Three containers give 150 items, index 75.
        auto picker = Pubstore::i()->pickerModel();
        picker->setEntityIds(picker->entityIds().mid(0, 3));
        // A separate model with the same three ids, so the picker is given a different object and
        // not the one it already holds.
        auto copy = std::make_shared<PickerModel>();
        copy->setEntityIds(picker->entityIds());
        v->picker->setPickerModel(copy);
        v->picker->validateNow();
        QCOMPARE(v->picker->pickerList->length(), 150);
        QCOMPARE(v->picker->pickerList->selectedIndex(), 75);
        // A static member, so the index is shared between screens and not kept by this one alone.
        QCOMPARE(StoreView::currentSelectedPickerIndex, 75);
        // Centred in the list.
        const QRect cell = v->picker->pickerList->cellRect(75);
        // The cell's place is measured along the whole strip; taking off the scroll position gives
        // its place in the viewport. Two pixels are allowed for rounding of the halves.
        const int centre = cell.center().x() - v->picker->pickerList->horizontalScrollPosition();
        QVERIFY(qAbs(centre - v->picker->pickerList->viewport()->width() / 2) <= 2);
    }

    // A pick fills the preview with all of the container's entities.
    void pickerSelection() {
        StoreView* v = storefront(Device::Tablet);
        QVERIFY(v);
        v->picker->validateNow();
        // The entry must have a renderer before it can be clicked, so the list inside the picker
        // is laid out as well.
        v->picker->pickerList->validateNow();
        const int target = 1;
        QWidget* entry = v->picker->pickerList->rendererAt(target);
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        // Taken from the list's data at the same index, so the check does not depend on how the
        // entry's widget is built.
        const auto picked = StoreItem::containerOf(v->picker->pickerList->dataProvider().at(target));
        QCOMPARE(v->selectedContainer, picked);
        const int limit = picked->preview_limit();
        // The limit is passed on as it is, without the 15 that the opening preview takes for a
        // limit of zero or less.
        QCOMPARE(v->pubGroup->length(), int(picked->getEntitiesSortedByDate(limit).size()));
        QCOMPARE(v->picker->description->text(), picked->description());
        QCOMPARE(v->currentState(), StoreView::PICKER);
    }

    // Texts in the account's colour over the store's bars read in both
    // themes, measured on the rendered pixels: the showcase date, "SEE ALL"
    // and the tiles' "Download" label, with the dark red the demo publisher
    // sends as its brand colour.
    void accentTextsReadOnTheStoreBars_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark theme") << true;
        QTest::newRow("light theme") << false;
    }
    void accentTextsReadOnTheStoreBars() {
        QFETCH(bool, dark);
        fx.setUp(Device::Desktop, dark);
        // Set after setUp() and before the screen is opened, so the texts are created with this
        // colour.
        Colors::BRAND_COLOR.set(0x9E1B32);
        fx.store(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        QVERIFY(fx.load());
        StoreView* v = fx.open({1280, 800});
        QVERIFY(v && v->showcase && v->picker && v->pubGroup);
        // The date label is empty until the showcase has an issue, and an empty label would give
        // nothing to measure.
        QTRY_VERIFY(!v->showcase->issueTagLabel->text().isEmpty());
        v->pubGroup->validateNow();
        auto* tile = qobject_cast<PhonePubItemRenderer*>(v->pubGroup->rendererAt(0));
        QVERIFY(tile && tile->statusDisplay());
        // Fixes the state of the tile, because the label's text changes with the state of its
        // issue.
        QCOMPARE(tile->statusDisplay()->text(), RM::s("store.button.download"));
        // The showcase texts fade in after a change of issue.
        QTest::qWait(700);
        const QImage shot = fx.nav->grab().toImage();
        const QList<std::pair<const char*, QWidget*>> texts{
            {"showcase date", static_cast<QWidget*>(v->showcase->issueTagLabel)},
            {"see all", static_cast<QWidget*>(v->picker->seeAllBtn)},
            {"download label", static_cast<QWidget*>(tile->statusDisplay())}};
        for (const auto& [name, w] : texts) {
            QVERIFY2(w->isVisible() && w->width() > 0, name);
            // The shot covers the whole navigator, so each widget's rectangle is mapped into the
            // navigator's coordinates.
            const QRect r(w->mapTo(fx.nav.get(), QPoint(0, 0)), w->size());
            const PixelContrast::Measure m = PixelContrast::measure(shot, r);
            // Equal colours would mean that no text was found in the rectangle, and the ratio
            // would say nothing about it.
            QVERIFY2(m.ink != m.ground, name);  // something is drawn there
            QVERIFY2(m.ratio >= Colors::MIN_TEXT_CONTRAST,
                     qPrintable(QStringLiteral("%1: ink %2 on %3, ratio %4")
                                    .arg(QLatin1String(name))
                                    .arg(m.ink, 6, 16, QLatin1Char('0'))
                                    .arg(m.ground, 6, 16, QLatin1Char('0'))
                                    .arg(m.ratio)));
        }
    }

    // Renderers follow their issue: a download's label and bar change
    // without a rebuild of the grid.
    void renderersFollowTheirIssue() {
        StoreView* v = storefront(Device::Tablet);
        QVERIFY(v);
        v->pubGroup->validateNow();
        auto* r = qobject_cast<PhonePubItemRenderer*>(v->pubGroup->rendererAt(0));
        QVERIFY(r);
        const PublicationModelPtr pub = r->pub();
        // Both counters are taken before the first change, to prove at the end that neither the
        // list nor a renderer was made anew.
        const int builds = v->buildCount();
        const int made = v->pubGroup->rendererMadeCount();
        QCOMPARE(r->statusDisplay()->text(), RM::s("store.button.download"));
        // The mask drops the alpha byte, which the palette's colour has and the brand colour does
        // not: 0xFF9E1B32 becomes 0x9E1B32.
        QCOMPARE(r->statusDisplay()->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF,
                 Colors::brandOn(Colors::BACKGROUND_COLOR));
        // What the download queue does to an issue it starts.
        pub->setStatus(DownloadStatus::QUEUED);
        // Polled, so the label may follow the issue in a later turn of the event loop.
        QTRY_COMPARE(r->statusDisplay()->text(), RM::s("storefront.item.downloadingStatus"));
        pub->setStatus(DownloadStatus::DOWNLOADING);
        pub->setPercentDownloaded(30);
        // Setting the percentage must not change the status by itself.
        QCOMPARE(pub->status(), DownloadStatus::DOWNLOADING);
        QTRY_COMPARE(r->statusDisplay()->text(), RM::s("downloading.PleaseWait"));
        QTRY_VERIFY(!r->progressRect().isNull());
        // Whole pixels, rounded down: a bar 150 wide is filled for 150 * 30 / 100 = 45.
        QCOMPARE(r->progressFillRect().width(), r->progressRect().width() * 30 / 100);
        pub->setIsReadyToView(true);
        pub->setPercentDownloaded(100);
        QTRY_COMPARE(r->statusDisplay()->text(), RM::s("store.button.view"));
        // Once the issue can be viewed the bar must be gone, not merely full.
        QVERIFY(r->progressRect().isNull());
        // The same widget at the same index, with both counters unchanged: the label and the bar
        // were updated in place.
        QCOMPARE(v->pubGroup->rendererAt(0), r);
        QCOMPARE(v->pubGroup->rendererMadeCount(), made);
        QCOMPARE(v->buildCount(), builds);
    }

    // A tap on an issue sends the details request; on a container, SHOW_CONTAINER.
    void tapsBubbleToTheApplication() {
        StoreView* v = storefront(Device::Tablet);
        QVERIFY(v);
        v->pubGroup->validateNow();
        PublicationModelPtr asked;
        // The listener sits on the navigator, not on the tile or the grid, so the event only
        // arrives if it bubbles up through the screen.
        listen(fx.nav.get(), PubEvent::SHOW_PUB_DETAILS,
               [&](Event& e) { asked = static_cast<PubEvent&>(e).pub; });
        QWidget* tile = v->pubGroup->rendererAt(0);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        // Compares the pointers, so it must be the very issue the tile shows and not an equal one.
        QCOMPARE(asked, qobject_cast<PhonePubItemRenderer*>(tile)->pub());
        // A tap on the showcase's covers asks for the issue on show; elsewhere on it, nothing.
        asked.reset();
        QTRY_VERIFY(v->showcase->currentPub());
        // The slideshow's geometry is in its parent's coordinates. The click goes to the showcase
        // itself, which has to work out whether it fell on the covers.
        const QPoint inSlides = v->showcase->showcaseSlideshow->geometry().center();
        QTest::mouseClick(v->showcase, Qt::LeftButton, {}, inSlides);
        QCOMPARE(asked, v->showcase->currentPub());
        // Cleared first, or the issue from the click before would hide that this one sent nothing.
        asked.reset();
        QTest::mouseClick(v->showcase, Qt::LeftButton, {}, QPoint(v->showcase->width() - 5, 5));
        QVERIFY(!asked);
    }

    // Returning to a category screen resets it to the newest year, all months.
    void activationResetsTheDates() {
        QVERIFY(storefront(Device::Tablet));
        StoreView* v = fx.push(100);
        const auto cat = category(100);
        const int newest = cat->currentYear();
        // The first key is the oldest year, which moves the category away from the state the
        // screen opened with.
        cat->setCurrentYear(cat->availableDates().firstKey());
        cat->setCurrentMonth(0);
        // Makes the open screen refresh without a load. The year is read on the next line, so the
        // reset has to happen during the dispatch.
        Pubstore::i()->pubstoreUpdated.dispatch();
        QCOMPARE(cat->currentYear(), newest);
        QCOMPARE(cat->currentMonth(), 0);
        Q_UNUSED(v);
    }

    // A category id no longer in the catalogue falls back to the storefront's default.
    void unknownCategoryFallsBack() {
        QVERIFY(storefront(Device::Tablet));
        StoreView* v = fx.push(987654);
        QVERIFY(v->isSelectedContainerView);
        // The screen stays a category screen with its back button; only the container it shows is
        // replaced.
        QVERIFY(v->toolbar->showBackButton.get());
        QCOMPARE(v->selectedContainer,
                 std::dynamic_pointer_cast<ContainerBase>(Pubstore::i()->pickerModel()->entities().first()));
        QCOMPARE(v->currentState(), StoreView::SELECTED_CONTAINER);
    }

    // A picker without members: no container, an empty grid.
    void emptyPicker() {
        fx.setUp(Device::Tablet);
        QByteArray body = fetch(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        QString text = QString::fromUtf8(body);
        // The two groups keep the opening and closing tags, so the catalogue still has a picker
        // and only its members are gone. Removing the tags as well would lead to the classic
        // storefront.
        text.replace(QRegularExpression(QStringLiteral("(<picker[^>]*>).*?(</picker>)")),
                     QStringLiteral("\\1\\2"));
        servedPublist = text.toUtf8();
        fx.store(server.url("/getPublications.php"));
        QVERIFY(fx.load());
        QVERIFY(Pubstore::i()->pickerModel());
        QVERIFY(Pubstore::i()->pickerModel()->entities().isEmpty());
        StoreView* v = fx.open({1280, 800});
        QCOMPARE(v->currentState(), StoreView::PICKER);
        // With nothing to pick there is no first container to fall back on, so the code behind
        // this state must cope with a null container.
        QVERIFY(!v->selectedContainer);
        QCOMPARE(v->pubGroup->length(), 0);
    }

    // A first start while the catalogue cannot be had: the store says so in
    // its list's place, with a button that asks again; once the catalogue
    // comes, the note goes and the list shows.
    void catalogueOutOfReachIsToldAndAskedForAgain_data() {
        QTest::addColumn<bool>("noConnection");
        QTest::newRow("no connection") << true;
        QTest::newRow("server fault") << false;
    }
    void catalogueOutOfReachIsToldAndAskedForAgain() {
        QFETCH(bool, noConnection);
        fx.setUp(Device::Desktop);
        servedPublist = fetch(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        // The stored body is complete, but as long as this status is set the server's answer
        // counts as a failure.
        servedStatus = 503;
        const QUrl served = server.url("/getPublications.php");
        // Port 1 on the local machine is expected to refuse the connection, so this row fails
        // without an HTTP answer, while the other gets a 503.
        fx.store(noConnection ? QUrl(QStringLiteral("http://127.0.0.1:1/getPublications.php")) : served);
        // Opened without fx.load(), as there is no catalogue to wait for; the screen has to deal
        // with the failing load by itself.
        StoreView* v = fx.open({1280, 800});
        QTRY_VERIFY(!Pubstore::i()->pubsLoading());
        QVERIFY(Pubstore::i()->lastLoadFailed());
        QVERIFY(v->unavailableNotice->isVisible());
        // The note takes the place of the list, so the two must not be visible together.
        QVERIFY(!v->pubGroup->isVisible());
        const QString note = v->unavailableNotice->message->text();
        QVERIFY(!note.isEmpty());
        QCOMPARE(note, RM::s(QStringLiteral("storefront.unavailable")));
        // Both sides above come from one lookup, so this makes sure that a text and not its key is
        // shown.
        QVERIFY(note != QStringLiteral("storefront.unavailable"));
        QVERIFY(v->unavailableNotice->tryAgainButton->isVisible());
        // Every line of the note is shown, none cut off.
        QLabel* message = v->unavailableNotice->message;
        // The label wraps, so the height it needs depends on its width. A label lower than that
        // would cut off its last line.
        QVERIFY2(message->height() >= message->heightForWidth(message->width()),
                 qPrintable(QStringLiteral("%1 high, needs %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
        // Keeps the note from being squeezed into a narrow column, which the height check alone
        // would accept.
        QVERIFY(message->width() > 200);

        // The next try reaches the catalogue.
        servedStatus = 200;
        // The address the next load uses. It moves the refused row to the working server; for the
        // 503 row it is the same as before and only the status has changed.
        AP::i()->loginScript = served.toString();
        QTest::mouseClick(v->unavailableNotice->tryAgainButton, Qt::LeftButton);
        // Both are awaited, so the checks do not run while the load is still going on.
        QTRY_VERIFY_WITH_TIMEOUT(Pubstore::i()->pubsReady() && !Pubstore::i()->pubsLoading(), 20000);
        QVERIFY(!Pubstore::i()->lastLoadFailed());
        QTRY_VERIFY(!v->unavailableNotice->isVisible());
        QVERIFY(v->pubGroup->isVisible());
        QCOMPARE(v->currentState(), StoreView::PICKER);
        QVERIFY(v->pubGroup->length() > 0);
    }

    // A failed load over a stored catalogue lists the stored one, without the note.
    void failedLoadOverAStoredCatalogueListsIt() {
        // This first load succeeds and leaves a catalogue behind, which is what sets this case
        // apart from a first start.
        QVERIFY(storefront(Device::Desktop));
        AP::i()->loginScript = QStringLiteral("http://127.0.0.1:1/getPublications.php");
        // A second screen, opened after the address has changed, so its load must fail.
        StoreView* v = fx.open({1280, 800});
        QTRY_VERIFY(!Pubstore::i()->pubsLoading());
        QVERIFY(Pubstore::i()->lastLoadFailed());
        // The failure is recorded, but the note depends on there being no catalogue to list as
        // well.
        QVERIFY(!v->unavailableNotice->isVisible());
        QVERIFY(v->pubGroup->isVisible());
        QVERIFY(v->pubGroup->length() > 0);
    }

    // Without a picker: the showcase above the list of the one container.
    void classicStorefront() {
        fx.setUp(Device::Tablet);
        QString text =
            QString::fromUtf8(fetch(demo.publistUrl(StoreFixture::account(), StoreFixture::password())));
        // One category, no picker.
        text.replace(QRegularExpression(QStringLiteral("<picker[^>]*>.*?</picker>")), QString());
        // Keeps only the element with id 100; the quote inside the lookahead stops longer ids that
        // begin with 100 from being kept too.
        text.replace(QRegularExpression(
                         QStringLiteral("<(category|genre) id=\"(?!100\")[^>]*>.*?</(category|genre)>")),
                     QString());
        servedPublist = text.toUtf8();
        fx.store(server.url("/getPublications.php"));
        QVERIFY(fx.load());
        QVERIFY(!Pubstore::i()->pickerModel());
        // Confirms that the edit left one container. The classic state is expected below for this
        // catalogue, which has a single container and no picker.
        QCOMPARE(Pubstore::i()->allContainers().size(), 1);
        StoreView* v = fx.open({1280, 800});
        QCOMPARE(v->currentState(), StoreView::CLASSIC);
        QVERIFY(v->showcase->isVisible());
        // The picker may never have been created or may be hidden; both are accepted.
        QVERIFY(!v->picker || !v->picker->isVisible());
        QCOMPARE(v->selectedContainer->id(), Pubstore::i()->allContainers().first()->id());
        QVERIFY(v->pubGroup->length() > 0);
    }

    // Covers that 404, hang or answer HTML: fallbacks, no crash, the screen answers.
    void badCovers_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << int(DemoPublisher::FaultKind::Status) << 404;
        QTest::newRow("truncated") << int(DemoPublisher::FaultKind::Truncate) << 200;
        QTest::newRow("damaged") << int(DemoPublisher::FaultKind::Damage) << 200;
        QTest::newRow("hang") << int(DemoPublisher::FaultKind::Hang) << 200;
    }
    void badCovers() {
        QFETCH(int, kind);
        QFETCH(int, status);
        fx.setUp(Device::Tablet);
        fx.store(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        QVERIFY(fx.load());
        // The faults are set after the catalogue has loaded, so that load stays intact, and before
        // the screen opens, so they are in place when it asks for its covers.
        DemoPublisher::Fault f;
        f.kind = DemoPublisher::FaultKind(kind);
        f.path = QStringLiteral("*/bookshelf*");
        f.status = status;
        f.afterBytes = 40;
        f.hangMs = 0;
        QVERIFY(demo.setFault(f));
        // The same fault for the showcase's pictures, which have a path of their own.
        DemoPublisher::Fault s = f;
        s.path = QStringLiteral("*/showcase*");
        QVERIFY(demo.setFault(s));
        StoreView* v = fx.open({1280, 800});
        v->pubGroup->validateNow();
        auto* r = qobject_cast<PhonePubItemRenderer*>(v->pubGroup->rendererAt(0));
        QVERIFY(r);
        // A hanging answer does not fail within the wait, so the fallback cannot be expected
        // there.
        if (DemoPublisher::FaultKind(kind) != DemoPublisher::FaultKind::Hang) {
            // The flag on the issue shows that the failed cover was noticed and the issue turned
            // to its fallback picture.
            QTRY_VERIFY_WITH_TIMEOUT(r->pub()->useLowResImage(), 10000);
            QVERIFY(!r->cover()->isLoaded());
            // A broken answer must not be kept as the cover, or the file would be found in the
            // issue's folder later on.
            QVERIFY(!QFileInfo::exists(r->pub()->pathToFolder() + "/bookshelf.png"));
        }
        // The screen still answers: a search and back.
        v->setSearchQuery(QStringLiteral("a"));
        QCOMPARE(v->currentState(), StoreView::SEARCH);
        v->setSearchQuery(QString());
        QCOMPARE(v->currentState(), StoreView::PICKER);
        // Grabbing paints the whole screen, so tiles without a cover go through their paint code
        // too.
        const QImage shot = fx.nav->grab().toImage();
        QVERIFY(!shot.isNull());
        demo.clearFaults();
    }

    // The wheel: a step past either end leaves the grid where it is.
    void wheelStepsStopAtTheEnds() {
        QVERIFY(storefront(Device::Tablet));
        StoreView* v = fx.push(100);
        v->pubGroup->validateNow();
        QCOMPARE(v->pubGroup->verticalScrollPosition(), 0);
        // One notch of the wheel is 120, positive for up. The grid is already at the top, so this
        // must change nothing.
        QWheelEvent up(QPointF(10, 10), v->pubGroup->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent straight to the viewport and handled within the call, so the position can be read
        // on the next line.
        QCoreApplication::sendEvent(v->pubGroup->viewport(), &up);
        QCOMPARE(v->pubGroup->verticalScrollPosition(), 0);
        QWheelEvent down(QPointF(10, 10), v->pubGroup->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(v->pubGroup->viewport(), &down);
        // One notch moves the grid by 45 pixels, but only if that much is left to scroll: content
        // of 820 in a viewport of 800 could move by 20 at most.
        if (v->pubGroup->contentSize().height() - v->pubGroup->viewport()->height() >= 45)
            QCOMPARE(v->pubGroup->verticalScrollPosition(), 45);
    }

    // A screen made before the account's theme was applied takes the theme's
    // colours, app bar included, when it is first shown; the search text stays.
    void themeArrivingAfterTheScreen() {
        fx.setUp(Device::Tablet);
        fx.store(demo.publistUrl(StoreFixture::account(), StoreFixture::password()));
        QVERIFY(fx.load());
        // Gives the early screen a known colour to start from, which the light theme must then
        // replace.
        Colors::BACKGROUND_COLOR.set(0);
        // Built by hand instead of through fx.open(), because here the screen has to exist before
        // the theme is applied.
        fx.nav = std::make_unique<ViewNavigator>();
        fx.nav->resize(1280, 800);
        auto* early = new StoreView;
        QCOMPARE(early->toolbar->backgroundColor(), 0u);
        early->toolbar->searchField->setText(QStringLiteral("weekend"));
        Colors::applyTheme(QStringLiteral("light"));
        // If the theme's background were 0 as well, the comparisons below would pass without any
        // change.
        QVERIFY(Colors::BACKGROUND_COLOR.get() != 0);
        // Hands over the screen made earlier instead of creating a new one.
        fx.nav->setFirstView([early] { return early; });
        fx.nav->show();
        QCOMPARE(early->toolbar->backgroundColor(), Colors::BACKGROUND_COLOR.get());
        QCOMPARE(early->backgroundColor(), Colors::BACKGROUND_COLOR.get());
        // Taking on the colours must not rebuild the search field or clear what was typed into it.
        QCOMPARE(early->toolbar->searchField->text(), QStringLiteral("weekend"));
    }

    // The tablet storefront normally shows the help button; an app with this id must not.
    void qvApplicationShowsNoHelpButton() {
        StoreView* v = storefront(Device::Tablet);
        QVERIFY(v);
        AP::i()->appID = QStringLiteral("com.kelbrin.qv");
        // The id changes after the screen has opened, so the toolbar is set up again to take it
        // into account.
        v->setupToolbar();
        QVERIFY(!v->toolbar->showHelpButton.get());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp and
// not in a header.
QTEST_MAIN(TstStoreView)
#include "tst_storeview.moc"
