/*
 * Drives the store screen, both as the storefront and as the screen of a single category.
 * Activation sets up theme, grid and toolbar, subscribes to the store, asks for a load and
 * refreshes at once; later store updates come back through refreshStorefront, which settles
 * selectedContainer and calls buildData. buildData picks the state from the search text, the
 * screen's kind and the picker, fills the grid and then updates the category header.
 * categoryHeader is a single widget that setCurrentState moves between the screen's layout and the
 * scrolling grid header, so its parent matters as much as its visibility.
 */
#include "readerlibrary/pubstore/views/StoreView.h"

#include <optional>

#include "platform/core/Log.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/components/StoreLayout.h"
#include "readerlibrary/events/PickerEvent.h"
#include "readerlibrary/events/SearchQueryEvent.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "readerlibrary/models/AlphaSectionHeaderModel.h"
#include "readerlibrary/pubstore/renderers/ContainerItemRenderers.h"
#include "readerlibrary/pubstore/renderers/ItemRenderers.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/pubstore/views/DateGroup.h"
#include "readerlibrary/pubstore/views/Picker.h"
#include "readerlibrary/pubstore/views/Showcase.h"
#include "readerlibrary/pubstore/views/StoreUnavailableNotice.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "platform/ui/Density.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
const QString TAG = QStringLiteral("StoreView");
// Drops the alpha byte and pads to six digits, so 0xFF0A0B0C becomes "#0a0b0c".
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// A text of the bundle, or the given one while the bundle lacks the key.
QString text(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() || s == key ? fallback : s;
}
}  // namespace

// The order counts: makeToolbar inserts into m_layout, so the layout comes first, and applyTheme
// styles the chooser, labels and notice, so it runs after they exist.
StoreView::StoreView(QWidget* parent) : BaseView(parent) {
    // Agrees with where categoryHeader is placed below, directly in this screen; setCurrentState
    // relies on both when it decides that nothing has to move.
    m_state = SELECTED_CONTAINER;
    setTitle(QString());
    // Creation: the background and the showcase height.
    m_backgroundColor = AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get();
    _showcaseHeight = AP::i()->isPhone ? SHOWCASE_PHONE_HEIGHT : SHOWCASE_TABLET_HEIGHT;

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    makeToolbar();
    // The handler reads toolbar when it runs, so it reaches the bar that makeToolbar put in last.
    // A non-empty titleText is a category's name and is left alone when the language changes.
    ResourceManager::instance().changed.add(
        [this] {
            if (titleText.isEmpty()) toolbar->title.set(RM::s(QStringLiteral("main.tab.store")));
        },
        this);

    // The category header: chooser, date group and the name label.
    categoryHeader = new QWidget(this);
    auto* header = new QVBoxLayout(categoryHeader);
    header->setContentsMargins(8, 8, 8, 4);
    header->setSpacing(4);
    containerNameLabelAlt = new QLabel(categoryHeader);
    containerNameLabelAlt->setAlignment(Qt::AlignCenter);
    QFont nf = containerNameLabelAlt->font();
    nf.setPixelSize(20);
    nf.setBold(true);
    containerNameLabelAlt->setFont(nf);
    containerNameLabelAlt->hide();
    header->addWidget(containerNameLabelAlt);
    auto* chooserRow = new QHBoxLayout;
    chooserRow->setSpacing(0);
    chooserRow->addStretch(1);
    const QStringList labels{text(QStringLiteral("storefront.category.byDate"), QStringLiteral("By date")),
                             text(QStringLiteral("storefront.category.byName"), QStringLiteral("By name"))};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(labels.at(i), categoryHeader);
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setCursor(Qt::PointingHandCursor);
        chooserRow->addWidget(b);
        dateNameChooser << b;
        // Listens to clicked and not to toggled, because chooseEntry calls setChecked itself and
        // would otherwise trigger its own handler.
        connect(b, &QPushButton::clicked, this, [this, i] { chooseEntry(i); });
    }
    chooserRow->addStretch(1);
    header->addLayout(chooserRow);
    dateGroup = new DateGroup(categoryHeader);
    header->addWidget(dateGroup);
    listen(
        dateGroup, DateGroup::CURRENT_MONTH_CHANGED, [this](Event&) { dateChanged(); }, this);
    listen(
        dateGroup, DateGroup::CURRENT_YEAR_CHANGED, [this](Event&) { dateChanged(); }, this);
    m_layout->addWidget(categoryHeader);
    noResultsNote = new QLabel(this);
    noResultsNote->setAlignment(Qt::AlignCenter);
    noResultsNote->setWordWrap(true);
    noResultsNote->hide();
    m_layout->addWidget(noResultsNote);

    pubGroup = new PubDataGroupBase(this);
    pubGroup->setCentered(true);
    pubGroup->setRendererFunction(&ItemRenderers::getRenderer);
    // Wheel events of a scroll area arrive at its viewport, so eventFilter has to be installed
    // there.
    pubGroup->viewport()->installEventFilter(this);
    m_layout->addWidget(pubGroup, 1);
    unavailableNotice = new StoreUnavailableNotice(this);
    unavailableNotice->hide();
    // Has the same stretch as the grid, and updateUnavailableNotice shows just one of the two, so
    // the note fills the grid's place.
    m_layout->addWidget(unavailableNotice, 1);
    // Asks as an activation does; the outcome arrives with pubstoreUpdated.
    connect(unavailableNotice, &StoreUnavailableNotice::tryAgainClicked, this, [this] {
        Pubstore::i()->loadPublist();
        // Asks the store whether a load is running instead of assuming it, so the button stays
        // usable when none is.
        unavailableNotice->setLoading(Pubstore::i()->pubsLoading());
    });

    // The parts above the grid on the storefront scroll with it.
    m_gridHeader = new QWidget;
    m_gridHeaderLayout = new QVBoxLayout(m_gridHeader);
    m_gridHeaderLayout->setContentsMargins(0, 0, 0, 0);
    m_gridHeaderLayout->setSpacing(0);

    // Lies over the screen outside any layout; resizeEvent gives it its size, and mouse input
    // passes through it.
    storeLoadingGroup = new QWidget(this);
    auto* busy = new QVBoxLayout(storeLoadingGroup);
    auto* spinner = new Spinner(storeLoadingGroup);
    busy->addWidget(spinner, 0, Qt::AlignCenter);
    spinner->spin.set(true);
    storeLoadingGroup->setAttribute(Qt::WA_TransparentForMouseEvents);

    applyTheme();
    updateCategoryHeader();
}

// Makes the first bar and also swaps a later one into layout slot 0. The search text is copied
// before the query listener is attached, so the copy doesn't rebuild the list. Button visibility
// isn't carried over, which is why activated() calls setupToolbar after applyTheme.
void StoreView::makeToolbar() {
    AppBar* old = toolbar;
    toolbar = new AppBar(this);
    // A category screen shows its category's name, the storefront the store's
    // name in the current language (the first bar is made before it is chosen).
    toolbar->title.set(titleText.isEmpty() ? RM::s(QStringLiteral("main.tab.store")) : titleText);
    m_layout->insertWidget(0, toolbar);
    // The new bar goes on with the old one's search text.
    if (old) toolbar->searchField->setText(old->searchField->text());
    // The app bar's search field.
    listen(
        toolbar, SearchQueryEvent::QUERY_CHANGED,
        [this](Event& e) {
            if (auto* q = dynamic_cast<SearchQueryEvent*>(&e)) setSearchQuery(q->query);
        },
        this);
    // Hidden at once so that two bars never show together; the object itself goes when control is
    // back in the event loop.
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void StoreView::applyTheme() {
    m_backgroundColor = AP::i()->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get();
    // The bar takes its colours when it is made: a screen made before the
    // account's theme was applied gets a new one.
    if (toolbar && !toolbar->usesKolwenBackground() &&
        toolbar->backgroundColor() != Colors::BACKGROUND_COLOR.get())
        makeToolbar();
    const QString chooserCss =
        QStringLiteral(
            "QPushButton{background:transparent;color:%2;border:1px solid %1;padding:6px 18px;"
            "font-size:13px;}QPushButton:checked{background:%1;color:#ffffff;}")
            .arg(hex(Colors::BRAND_COLOR), hex(Colors::MAIN_TEXT_COLOR));
    for (QPushButton* b : dateNameChooser) b->setStyleSheet(chooserCss);
    containerNameLabelAlt->setStyleSheet(QStringLiteral("color:%1;").arg(hex(Colors::MAIN_TEXT_COLOR)));
    unavailableNotice->applyTheme();
    noResultsNote->setStyleSheet(QStringLiteral("color:%1;background:transparent;font-size:%2px;padding:%3px;")
                                     .arg(hex(Colors::MAIN_TEXT_COLOR))
                                     .arg(Density::px(15))
                                     .arg(Density::px(24)));
    update();
}

// The store may already be gone, so existing() is tested before unsubscribing. An id of 0 means
// there is no subscription.
StoreView::~StoreView() {
    if (auto* store = Pubstore::existing()) {
        if (m_updatedId) store->pubstoreUpdated.remove(m_updatedId);
        if (m_ownedId) store->ownedPubsUpdated.remove(m_ownedId);
    }
    // Deleted by hand because the header has no parent while the grid doesn't hold it. Whatever
    // setCurrentState last placed inside goes with it.
    delete m_gridHeader;
}

void StoreView::dataChanged() {
    const QVariantMap record = data().toMap();
    // Without this key the screen stays a storefront. With it, the screen is a category's from
    // here on, even if the id finds no container; refreshStorefront then chooses another one.
    if (!record.contains(QStringLiteral("selectedContainerId"))) return;
    isSelectedContainerView = true;
    const int id = record.value(QStringLiteral("selectedContainerId")).toInt();
    selectedContainer = std::dynamic_pointer_cast<ContainerBase>(Pubstore::i()->entity(id));
    if (auto cat = std::dynamic_pointer_cast<CategoryModel>(selectedContainer)) cat->createAvailableDates();
}

// Prefers the parent's width, because this widget may not have been laid out yet when setupGrid
// asks; a parent of width 0 falls back to the widget's own.
int StoreView::parentWidth() const {
    const QWidget* p = parentWidget();
    const int w = p ? p->width() : width();
    return w > 0 ? w : width();
}

// The theme comes first because it may replace the toolbar that setupToolbar fills. The grid is
// set up before refreshStorefront, so the list is built for the right tiles.
void StoreView::activated() {
    BaseView::activated();
    applyTheme();
    setupGrid();
    setupToolbar();
    // A stored id marks a live subscription, so a second activation without a deactivation between
    // them adds no second handler.
    if (!m_updatedId)
        m_updatedId = Pubstore::i()->pubstoreUpdated.add(
            [this] {
                Log::info(TAG, QStringLiteral("onPubstoreUpdated()"));
                refreshStorefront();
            },
            this);
    if (!m_ownedId)
        m_ownedId = Pubstore::i()->ownedPubsUpdated.add(
            [this] {
                Log::info(TAG, QStringLiteral("onOwnedPubsUpdated()"));
                refreshStorefront();
            },
            this);
    // Asked for after subscribing, so that the outcome can't slip past the handlers.
    Pubstore::i()->loadPublist();
    // Unlike the store subscriptions this listener is never removed in deactivated, so the flag
    // keeps later activations from adding it again.
    if (!m_pickerListening) {
        m_pickerListening = true;
        listen(
            this, PickerEvent::PICKER_SELECTION_CHANGED,
            [this](Event& e) {
                if (auto* pe = dynamic_cast<PickerEvent*>(&e); pe && pe->container)
                    onPickerSelectionChanged(pe->container);
            },
            this);
    }
    // Shows what the store holds now instead of waiting for the load; it also catches up on
    // updates that came while the screen was inactive.
    refreshStorefront();
    if (auto* zones = FolarioZoneManager::existing()) zones->checkIfInsideZone();
    // On Android the zones are fetched again whenever the publication server's
    // reachability reports; the subscription stays for the screen's life.
    if (PubServerReachability* monitor = AP::i()->pubServerReachability.get();
        monitor && m_watchedMonitor != monitor) {
        // Remembers the monitor already subscribed to: the same one gets no second handler, a
        // different one gets its own.
        m_watchedMonitor = monitor;
        monitor->onlineStatusChanged.add(
            [] {
                if (!C::isAndroid()) return;
                if (auto* zones = FolarioZoneManager::existing()) zones->loadZones();
            },
            this);
    }
}

void StoreView::deactivated() {
    BaseView::deactivated();
    if (auto* store = Pubstore::existing()) {
        if (m_updatedId) store->pubstoreUpdated.remove(m_updatedId);
        if (m_ownedId) store->ownedPubsUpdated.remove(m_ownedId);
    }
    // Zeroed so that the next activation subscribes again.
    m_updatedId = m_ownedId = 0;
}

// Settles which container is shown before buildData uses it. The order is: keep the current one by
// id, else the picker's first member, else the first of all containers.
void StoreView::refreshStorefront() {
    if (storeLoadingGroup && storeLoadingGroup->isVisible()) storeLoadingGroup->hide();
    if (storeLoadingGroup) {
        storeLoadingGroup->deleteLater();
        storeLoadingGroup = nullptr;
    }
    Pubstore* store = Pubstore::i();
    // Runs before the early return below, so the note also appears when the store has no
    // containers at all.
    updateUnavailableNotice();
    // A catalogue load replaces the containers whose content changed: the
    // screen follows the one of the same id in the map as it is now, or
    // chooses again when it is gone.
    if (selectedContainer) {
        const IEntityPtr current = store->entity(selectedContainer->id());
        if (current != selectedContainer) selectedContainer = std::dynamic_pointer_cast<ContainerBase>(current);
    }
    if (!selectedContainer) {
        // A picker without members leaves selectedContainer null; buildData copes with that and
        // shows an empty list.
        if (const PickerModelPtr p = store->pickerModel()) {
            const QList<IEntityPtr> members = p->entities();
            if (!members.isEmpty())
                selectedContainer = std::dynamic_pointer_cast<ContainerBase>(members.first());
        } else {
            // With neither a picker nor containers there is nothing to choose, and the grid keeps
            // what it holds.
            if (store->allContainers().isEmpty()) return;
            selectedContainer =
                std::dynamic_pointer_cast<ContainerBase>(store->entity(store->allContainers().first()->id()));
        }
    }
    // Has to come before buildData, which asks the category for the issues of its current date; a
    // container just replaced is a new object.
    if (auto cat = std::dynamic_pointer_cast<CategoryModel>(selectedContainer)) cat->createAvailableDates();
    buildData();
}

void StoreView::updateUnavailableNotice() {
    Pubstore* store = Pubstore::i();
    // A failed load over a stored catalogue still lists that one: the note is
    // for a store that has nothing to show.
    const bool unavailable = store->lastLoadFailed() && store->allPubs().isEmpty();
    // Set ahead of the early return, because a load can start or end while the note's visibility
    // stays the same.
    unavailableNotice->setLoading(store->pubsLoading());
    // isVisibleTo tells whether the note is switched on within this screen, even while the screen
    // itself is hidden; isVisible would then report false.
    if (unavailable == unavailableNotice->isVisibleTo(this)) return;
    Log::info(TAG, unavailable ? QStringLiteral("the catalogue could not be loaded; nothing to list")
                               : QStringLiteral("the catalogue is listed again"));
    unavailableNotice->setVisible(unavailable);
    pubGroup->setVisible(!unavailable);
    // Comes after the visibility changes because the category header hides itself while the note
    // is on.
    updateCategoryHeader();
}

// Chooses tile size, column count and renderer factories together, so they must stay matched. It
// is called at activation and whenever the chooser switches between dates and names.
void StoreView::setupGrid() {
    const int pw = parentWidth();
    DataGroup::Factory containers, pubs;
    // Rows as wide as the parent, in one column. The list by name takes this branch on each
    // platform, since its letter headers need a full row.
    if ((AP::i()->isUsingPhoneRenderer && AP::i()->isPhone) || _isShowingAlphaFilter) {
        _tileWidth = qMax(1, pw);
        _tileHeight = PHONE_ROW_HEIGHT;
        _colCount = 1;
        containers = ItemRenderers::phoneContainerRenderer();
        pubs = ItemRenderers::phonePubRenderer();
    } else if (C::isDesktop()) {
        _tileWidth = DESKTOP_TILE_WIDTH;
        _tileHeight = DESKTOP_TILE_HEIGHT;
        // Whole tiles only. A parent narrower than one tile gives 0, which is raised to 1 where
        // the grid receives it.
        _colCount = pw / DESKTOP_TILE_WIDTH;
        containers = ItemRenderers::desktopContainerRenderer();
        pubs = ItemRenderers::desktopPubRenderer();
    } else if (AP::i()->isPhone) {
        _tileWidth = PHONE_TILE_WIDTH;
        _tileHeight = PHONE_TILE_HEIGHT;
        _colCount = pw / PHONE_TILE_WIDTH;
        containers = ItemRenderers::tabletContainerRenderer();
        pubs = ItemRenderers::tabletPubRenderer();
    } else {
        _tileWidth = TABLET_TILE_WIDTH;
        _tileHeight = TABLET_TILE_HEIGHT;
        _colCount = pw / TABLET_TILE_WIDTH;
        containers = ItemRenderers::tabletContainerRenderer();
        pubs = ItemRenderers::tabletPubRenderer();
    }
    // Stored application-wide, and before the renderer function is set again at the end of this
    // method.
    AP::i()->currentContainerRenderer = containers;
    AP::i()->currentPubRenderer = pubs;
    pubGroup->setTileSize(_tileWidth, _tileHeight);
    pubGroup->setRequestedColumnCount(qMax(1, _colCount));
    // In one column a letter header takes only its own height.
    const int rowHeight = _tileHeight;
    // The height is captured by value, so a change of tile height needs a new function; each
    // setupGrid call installs one.
    pubGroup->setItemHeightFunction([rowHeight](const QVariant& item) {
        return StoreItem::headerOf(item) ? AlphaSectionHeaderRenderer::HEIGHT : rowHeight;
    });
    // New factories: renderers made from now on follow them.
    pubGroup->setRendererFunction(&ItemRenderers::getRenderer);
}

// Sets the buttons by kind of screen. A category has the way back and no help, settings or search;
// the library button appears there only in the Kolwen look, on the storefront also on the desktop.
void StoreView::setupToolbar() {
    pubGroup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StoreLayout::apply(pubGroup);
    const bool category = isSelectedContainerView;
    const bool kolwen = AP::i()->isKolwenStyle();
    toolbar->showBackButton.set(category);
    toolbar->showHelpButton.set(!category && !AP::i()->appID.contains(QLatin1String(".qv")));
    toolbar->showSettingsButton.set(!category);
    toolbar->showSearch.set(!category && AP::i()->searchAvailable.get());
    toolbar->showLibraryButton.set(category ? kolwen : (kolwen || C::isDesktop()));
    if (category) {
        setTabBarVisible(false);
        if (storeLoadingGroup) {
            storeLoadingGroup->deleteLater();
            storeLoadingGroup = nullptr;
        }
    }
    // Filling titleText makes the name last: makeToolbar reuses it for a new bar. In the Kolwen
    // look the name goes to containerNameLabelAlt instead.
    if (category && selectedContainer && !kolwen) {
        titleText = selectedContainer->name();
        toolbar->title.set(titleText);
    }
}

void StoreView::chooseEntry(int entry) {
    if (entry < 0 || entry > 1) return;
    // Runs before the test for an unchanged entry on purpose. Clicking the chosen button makes Qt
    // uncheck it; this loop checks it again, and the method then returns without a rebuild.
    for (int i = 0; i < dateNameChooser.size(); ++i)
        dateNameChooser[i]->setChecked(i == entry);  // one stays selected
    if (entry == m_chooserEntry) return;
    m_chooserEntry = entry;
    // Both fields are set before setupGrid, which reads the filter flag, and before buildData,
    // which reads the entry.
    _isShowingAlphaFilter = entry == 1;
    setupGrid();
    buildData();
}

void StoreView::dateChanged() {
    // While the list is by name a date has no effect on it, so the scroll position is kept as
    // well.
    if (m_chooserEntry != 0) return;
    pubGroup->setVerticalScrollPosition(0);
    buildData();
    StorefrontImageCache::getInstance()->cache->clearQueue();
}

// An empty query brings the normal list back, as buildData enters the search state only for a
// non-empty one.
void StoreView::setSearchQuery(const QString& query) {
    _currentSearchQuery = query;
    buildData();
}

// Puts a header in front of each run of equal initials: "Alpha", "Atlas", "Beta" give A, Alpha,
// Atlas, B, Beta. The comparison is case-sensitive, so the entries must arrive sorted and "a"
// counts as a different initial from "A".
void StoreView::setupForAlphaList(const ContainerBasePtr& c, QVariantList& out) const {
    // Needed for an empty name: its initial equals the empty start value of previous, and the
    // first header would be left out.
    bool first = true;
    QString previous;
    for (const IEntityPtr& e : c->getEntitiesSortedByName()) {
        const QVariant item = StoreItem::of(e);
        // Skipped before the initial is looked at, so no header is made for an entry that won't be
        // listed.
        if (!item.isValid()) continue;
        const QString initial = e->name().left(1);
        if (first || initial != previous)
            out << StoreItem::of(std::make_shared<AlphaSectionHeaderModel>(initial));
        first = false;
        previous = initial;
        out << item;
    }
}

void StoreView::buildData() {
    // The date group calls below can report a date change, and dateChanged leads back here; the
    // flag ends such an inner call. It is cleared only on the last line, so an added early return
    // would have to clear it too.
    if (_buildingData) return;
    _buildingData = true;
    ++m_buildCount;
    QVariantList list;
    // A category's issues by date can be many: the grid makes the items of
    // the cells in view only.
    std::optional<QList<IEntityPtr>> dated;
    Pubstore* store = Pubstore::i();
    // A search covers all publications of the store, whatever container is selected, and
    // selectedContainer stays as it was for the time after.
    if (!_currentSearchQuery.isEmpty()) {
        setCurrentState(SEARCH);
        // contains() is case-sensitive here, so the lower-cased query matches only where
        // searchText() is lower-case too.
        const QString q = _currentSearchQuery.toLower();
        QList<PublicationModelPtr> found;
        for (const PublicationModelPtr& p : store->allPubs())
            if (p && p->searchText().contains(q)) found << p;
        // Stable, so issues that the date sorter treats as equal keep the store's order.
        std::stable_sort(found.begin(), found.end(),
                         [](const PublicationModelPtr& a, const PublicationModelPtr& b) {
                             return PublicationModel::dateSorter(*a, *b) < 0;
                         });
        for (const auto& p : found) list << StoreItem::of(p);
        // A search that finds nothing says so, rather than leaving a blank list.
        noResultsNote->setText(RM::s(QStringLiteral("storefront.noSearchResults")).arg(_currentSearchQuery.trimmed()));
        noResultsNote->setVisible(found.isEmpty());
    } else {
        noResultsNote->hide();
        const bool hasPicker = store->pickerModel() != nullptr;
        // A category screen keeps its state even when the store has a picker; otherwise the picker
        // alone decides between the two storefront states.
        setCurrentState(isSelectedContainerView ? SELECTED_CONTAINER : (!hasPicker ? CLASSIC : PICKER));
        if (selectedContainer) {
            if (hasPicker && !isSelectedContainerView) {
                // A limit of 0 or less means 15 issues in the preview; a limit of 6 gives 6.
                const int n =
                    selectedContainer->preview_limit() > 0 ? selectedContainer->preview_limit() : 15;
                for (const IEntityPtr& e : selectedContainer->getEntitiesSortedByDate(n))
                    if (const QVariant v = StoreItem::of(e); v.isValid()) list << v;
            } else if (auto cat = std::dynamic_pointer_cast<CategoryModel>(selectedContainer)) {
                // Each refresh chooses the category's dates anew (its newest
                // year): the bar shows what the list is made of.
                if (dateGroup->container() != cat) dateGroup->setContainer(cat);
                else dateGroup->showContainerDate();
                // The type "alpha" forces the list by name and "date" the list by date; with any
                // other type the chooser decides.
                const QString type = cat->display_type();
                const bool byName =
                    type == QLatin1String("alpha") || (type != QLatin1String("date") && m_chooserEntry == 1);
                if (byName)
                    setupForAlphaList(cat, list);
                else
                    dated = cat->getPubsForCurrentDate();
            } else {
                for (const IEntityPtr& e : selectedContainer->getEntitiesSortedByName())
                    if (const QVariant v = StoreItem::of(e); v.isValid()) list << v;
            }
        }
    }
    // The optional tells a date without issues, which is an empty list to show, from the branches
    // that filled list instead.
    if (dated) {
        // Filtered before counting, because the grid gets a fixed count and asks by index: a later
        // gap would be an empty cell.
        dated->removeIf([](const IEntityPtr& e) {
            return !dynamic_cast<const PublicationModel*>(e.get()) &&
                   !dynamic_cast<const ContainerBase*>(e.get());
        });
        const int n = int(dated->size());
        // The list moves into the function, which keeps the entries alive for as long as the grid
        // holds it. The count was taken beforehand, as the moved-from list can't be relied on.
        pubGroup->setDataSource(n, [items = std::move(*dated)](int i) { return StoreItem::of(items.at(i)); });
    } else {
        pubGroup->setDataProvider(list);
    }
    Log::info(TAG, QStringLiteral("buildData() dataGroup.dataProvider.length = %1").arg(pubGroup->length()));
    updateCategoryHeader();
    dateGroup->update();
    _buildingData = false;
}

// Replaces only the grid's content and skips buildData, so state and header stay put. The
// container must not be null; the listener in activated() checks that.
void StoreView::onPickerSelectionChanged(const ContainerBasePtr& container) {
    selectedContainer = container;
    pubGroup->removeAll();
    const int limit = container->preview_limit();
    QVariantList list;
    for (const IEntityPtr& e : container->getEntitiesSortedByDate(limit > 0 ? limit : 0))
        if (const QVariant v = StoreItem::of(e); v.isValid()) list << v;
    pubGroup->setDataProvider(list);
}

// Made on first need and without a parent; setCurrentState gives it one by adding it to the header
// layout. The early return also keeps the listener from being attached twice.
void StoreView::ensureShowcase() {
    if (showcase) return;
    showcase = new Showcase;
    showcase->setFixedHeight(_showcaseHeight);
    showcase->setShowcaseModel(Pubstore::i()->showcaseModel());
    // The catalogue replaces its showcase after every load.
    listen(
        Pubstore::i(), PropertyChangeEvent::Type,
        [this](Event& e) {
            auto& c = static_cast<PropertyChangeEvent&>(e);
            if (c.property() == QLatin1String("showcaseModel") && showcase)
                showcase->setShowcaseModel(Pubstore::i()->showcaseModel());
        },
        this);
}

void StoreView::ensurePicker() {
    if (picker) return;
    picker = new Picker;
    // Fixed here because updateHeaderHeight adds up the picker's actual height.
    picker->setFixedHeight(picker->sizeHint().height());
}

void StoreView::setCurrentState(const QString& state) {
    // The models are handed over on each call, even when the state stays the same, since a load
    // may have replaced them.
    if (state == PICKER) {
        ensureShowcase();
        ensurePicker();
        picker->setPickerModel(Pubstore::i()->pickerModel());
        showcase->setShowcaseModel(Pubstore::i()->showcaseModel());
    } else if (state == CLASSIC) {
        ensureShowcase();
        showcase->setShowcaseModel(Pubstore::i()->showcaseModel());
    }
    // For SELECTED_CONTAINER the name isn't enough: categoryHeader must also sit directly in this
    // screen and not in the grid header.
    if (state == m_state && (state != SELECTED_CONTAINER || categoryHeader->parentWidget() == this)) {
        updateHeaderHeight();
        return;
    }
    m_state = state;
    // Parts of the grid header, in the state's order.
    while (m_gridHeaderLayout->count() > 0) {
        QLayoutItem* item = m_gridHeaderLayout->takeAt(0);
        if (QWidget* w = item->widget()) w->hide();
        // Only the layout item is deleted. The widget stays alive and hidden, ready to be added
        // again.
        delete item;
    }
    const bool inHeader = state == PICKER || state == CLASSIC;
    if (inHeader) {
        m_gridHeaderLayout->addWidget(showcase);
        showcase->show();
        if (state == PICKER) {
            m_gridHeaderLayout->addWidget(picker);
            picker->show();
        } else {
            // Adding it here takes it out of the screen's own layout, as a widget has one parent.
            m_gridHeaderLayout->addWidget(categoryHeader);
            categoryHeader->show();
        }
        pubGroup->setHeader(m_gridHeader);
    } else {
        pubGroup->setHeader(nullptr);
    }
    if (state == SELECTED_CONTAINER) {
        // Slot 1 is right under the toolbar; the insertion also takes the widget back from the
        // grid header.
        m_layout->insertWidget(1, categoryHeader);
        categoryHeader->show();
    } else if (state == SEARCH) {
        categoryHeader->hide();
    }
    // The preview under the picker is short: every renderer at once.
    pubGroup->setUseVirtualLayout(state != PICKER);
    updateHeaderHeight();
}

// Sums the parts that are switched on, so a showcase of 300 and a picker of 50 give 350.
// Visibility is asked relative to the header, which keeps the sum right while the screen is
// hidden.
void StoreView::updateHeaderHeight() {
    if (pubGroup->header() != m_gridHeader) return;
    int h = 0;
    if (showcase && showcase->isVisibleTo(m_gridHeader)) h += _showcaseHeight;
    if (picker && picker->isVisibleTo(m_gridHeader)) h += picker->height();
    // The category header counts only while it lives in the grid header; placed under the toolbar
    // it takes no height from the grid's.
    if (categoryHeader->parentWidget() == m_gridHeader && categoryHeader->isVisibleTo(m_gridHeader))
        h += categoryHeader->sizeHint().height();
    pubGroup->setHeaderHeight(h);
}

// Shows nothing by date for "alpha", the date group alone for "date", and for other types the
// chooser, plus the date group while entry 0 is chosen. Without a category both stay hidden.
void StoreView::updateCategoryHeader() {
    auto cat = std::dynamic_pointer_cast<CategoryModel>(selectedContainer);
    const QString type = cat ? cat->display_type() : QString();
    // The chooser decides only where the category allows both lists; the
    // date group matters while the list is by date.
    const bool chooser = cat && type != QLatin1String("alpha") && type != QLatin1String("date");
    const bool byDate =
        cat && type != QLatin1String("alpha") && (type == QLatin1String("date") || m_chooserEntry == 0);
    for (QPushButton* b : dateNameChooser) b->setVisible(chooser);
    dateGroup->setVisible(byDate);
    const bool nameLabel = AP::i()->isKolwenStyle() && isSelectedContainerView && selectedContainer;
    containerNameLabelAlt->setVisible(nameLabel);
    if (nameLabel) containerNameLabelAlt->setText(selectedContainer->name());
    // With a picker or during a search the whole header stays hidden, whatever its parts would
    // show.
    categoryHeader->setVisible((chooser || byDate || nameLabel) &&
                               (m_state == SELECTED_CONTAINER || m_state == CLASSIC) &&
                               !unavailableNotice->isVisibleTo(this));
    // Last, because the height depends on the visibility just set.
    updateHeaderHeight();
}

void StoreView::resizeEvent(QResizeEvent* e) {
    BaseView::resizeEvent(e);
    // Still 0 or less means setupGrid hasn't sized the tiles yet, and the division below needs a
    // positive width.
    if (_tileWidth > 0) {
        // Recognizes full-width rows by their height and by a width that is none of the fixed tile
        // widths. Only those follow the screen; other tiles keep their size and just the column
        // count changes.
        if (_colCount <= 1 && _tileWidth != PHONE_TILE_WIDTH && _tileWidth != TABLET_TILE_WIDTH &&
            _tileWidth != DESKTOP_TILE_WIDTH && _tileHeight == PHONE_ROW_HEIGHT) {
            // Rows span the screen's width.
            _tileWidth = qMax(1, width());
            pubGroup->setTileSize(_tileWidth, _tileHeight);
        }
        // With tiles 200 wide, a width of 650 gives 3 columns; a width below 200 still gives 1.
        _colCount = qMax(1, width() / _tileWidth);
        pubGroup->setRequestedColumnCount(_colCount);
    }
    if (storeLoadingGroup) storeLoadingGroup->setGeometry(rect());
}

void StoreView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(m_backgroundColor & 0xFFFFFF));
}

bool StoreView::eventFilter(QObject* o, QEvent* e) {
    if (o == pubGroup->viewport() && e->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(e);
        // One notch is 15 degrees; a step that would pass either end does nothing.
        const double delta = we->angleDelta().y() / 8.0;
        // A notch of 15 degrees moves 90 pixels on Windows and 45 elsewhere: from position 100,
        // one notch down leads to 145.
        const int factor = C::isWindows() ? 6 : 3;
        const int p = pubGroup->verticalScrollPosition();
        const int next = int(std::lround(p - delta * factor));
        const int maxPos = pubGroup->contentSize().height() - pubGroup->viewport()->height();
        // Content shorter than the viewport makes maxPos negative, so no step passes this test and
        // the grid stays still.
        if (next >= 0 && next <= maxPos) pubGroup->setVerticalScrollPosition(next);
        // Consumed even when nothing moved, so the scroll area's own wheel handling doesn't add a
        // second step.
        return true;
    }
    return BaseView::eventFilter(o, e);
}
