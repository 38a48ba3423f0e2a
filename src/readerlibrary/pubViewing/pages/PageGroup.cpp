/*
 * Lays the pages or spreads of a section side by side, one viewport width apart, and shows them
 * through a scene rectangle that slides along the strip. relayoutNow builds the positions; a turn
 * or a swipe moves m_scroll, and pageChange then derives the current page from it, places the
 * neighbours, loads them and makes the new page live, in that order. Zooming and panning leave the
 * strip alone and change the transform of the current container, whose saved matrix is the way
 * back. Presses, pinches and animations share flags such as m_clickBlocked, m_zooming and
 * m_scrolling, which decide whether a release still counts as a tap.
 */
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include <QEasingCurve>
#include <QGestureEvent>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"

namespace {
const QString TAG = QStringLiteral("PageGroup");
// Short enough that the new page is there at once, long enough to be seen moving.
constexpr int TURN_MS = 200;

// Blends the six affine entries one by one, which is enough for transforms that scale and move.
// Halfway from scale 1 at x 0 to scale 3 at x -400 it gives scale 2 at x -200.
QTransform lerp(const QTransform& a, const QTransform& b, double t) {
    auto m = [t](double x, double y) { return x + (y - x) * t; };
    return QTransform(m(a.m11(), b.m11()), m(a.m12(), b.m12()), m(a.m21(), b.m21()), m(a.m22(), b.m22()),
                      m(a.dx(), b.dx()), m(a.dy(), b.dy()));
}
}  // namespace

PageGroup::PageGroup(ViewerContext& context, QWidget* parent)
    : QGraphicsView(parent),
      m_context(context),
      m_scene(new QGraphicsScene(this)),
      m_pagePool(new PageComponentPool(&context, this)),
      m_spreadPool(new PageSpreadPool(m_pagePool, this)) {
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the scene rectangle as large as the viewport, this alignment and the missing anchors
    // leave the view's offset to applyScroll alone; Qt would otherwise move the view itself on a
    // resize.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setBackgroundBrush(QColor(0x30, 0x30, 0x30));
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
    // Few items are on the strip and they move all the time, so keeping a search index up to date
    // would cost more than it saves.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    viewport()->grabGesture(Qt::PinchGesture);
    m_tapTimer.setSingleShot(true);
    // A tap is held back for this long, so that a double tap can still cancel it.
    m_tapTimer.setInterval(DOUBLE_CLICK_SPEED);
    connect(&m_tapTimer, &QTimer::timeout, this, &PageGroup::singleTapTimeout);
    setQuality(false);

    listen(
        m_context.ap(), AP::IN_PAGE_SPREAD_MODE_CHANGE,
        [this](Event&) {
            // The viewport has not changed, so both remembered values are spoiled on purpose:
            // relayoutNow then drops the containers of the old layout instead of reusing them.
            m_oldOrientation.clear();
            m_oldWidth = -1;
            relayoutNow();
        },
        this);
    listen(
        this, LOCK_ZOOM, [this](Event&) { m_zoomLocked = true; }, this);
    listen(
        this, GotoPageEvent::GOTOSECTIONPAGE_EVENT,
        [this](Event&) { unzoom(getCurrentPageContainer(), false); }, this);
}

// Animations stop first because their steps touch items and the scroll position. The items then
// leave the scene, since a QGraphicsScene deletes whatever it still holds when it is destroyed.
PageGroup::~PageGroup() {
    m_tapTimer.stop();
    if (m_zoomAnimation) m_zoomAnimation->stop();
    if (m_turnAnimation) m_turnAnimation->stop();
    for (IPageContainer* c : placed())
        if (c->item()->scene()) m_scene->removeItem(c->item());
    m_elements.clear();
    emptyPools();
}

void PageGroup::emptyPools() {
    for (IPageContainer* c : placed())
        if (c->item()->scene()) m_scene->removeItem(c->item());
    // The list holds bare pointers to pooled containers, so it must be empty before the pools let
    // them go. The spread pool was built on the page pool and is therefore emptied ahead of it.
    m_elements.clear();
    m_spreadPool->empty();
    m_pagePool->empty();
}

void PageGroup::setArabic(bool rtl) {
    if (rtl == m_rtl) return;
    m_rtl = rtl;
    // Spreads are requested from their pool with the reading direction, so those made for the
    // other direction are thrown away rather than placed again.
    emptyPools();
    m_oldOrientation.clear();
    m_oldWidth = -1;
    relayoutNow();
}

// Falls back to 1 for a scale of zero or less, because pans and pinches divide by this value.
double PageGroup::appScale() const { return C::APP_SCALE() > 0 ? C::APP_SCALE() : 1; }
// Grows with the application scale: 5 pixels at scale 1, 10 at scale 2.
int PageGroup::panningThreshold() const { return int(5 * appScale()); }

PageGroup::Layout PageGroup::layout() const {
    // Whatever is not landscape counts as single pages, the empty orientation before the first
    // layout included.
    if (m_currentOrientation != QLatin1String("landscape")) return Layout::SinglePages;
    return m_context.ap()->pageSpreadSet.get() ? Layout::Spreads : Layout::FitWidth;
}

// Page numbers start at 1. A smaller number or an empty section is ignored, while a number past
// the end shows the last page: page 12 of a section with 8 pages becomes 8.
void PageGroup::changeSection(const SectionPtr& section, int pageNumber) {
    if (pageNumber < 1 || !section || section->pages.isEmpty()) return;
    if (pageNumber > section->pages.size()) {
        Log::info(TAG, QStringLiteral("page %1 lies beyond the %2 pages of section %3; showing the last one")
                           .arg(pageNumber)
                           .arg(section->pages.size())
                           .arg(section->name));
        pageNumber = int(section->pages.size());
    }
    if (section != m_section) {
        // The old section's elements leave the strip.
        for (IPageContainer* c : placed()) {
            c->unload();
            if (c->item()->scene()) m_scene->removeItem(c->item());
        }
        m_elements.clear();
        // The section is replaced before the event goes out, so listeners already see the new one,
        // while the current page and spread are set after it.
        m_section = section;
        Event e(SECTION_CHANGE);
        EventDispatcher::dispatch(this, e);
    }
    m_currentPage = pageNumber;
    // Page and spread are kept in step whichever layout is showing, so that a switch between
    // single pages and spreads stays at the same place.
    const int spread = section->spreadIndexOfPageNumber(pageNumber);
    if (spread >= 0) m_currentSpread = spread;
    m_oldWidth = -1;
    // Forgetting the orientation makes relayoutNow unload and place the containers anew even when
    // the section is the same.
    m_oldOrientation.clear();
    relayoutNow();
}

void PageGroup::showAhead(const SectionPtr& section) {
    if (m_ahead || !section || section->pages.isEmpty() || !placed().isEmpty()) return;
    m_ahead = true;
    m_section = section;
    m_currentPage = 1;
    m_currentSpread = 0;
    m_oldWidth = -1;
    m_oldOrientation.clear();
    relayoutNow();
}

void PageGroup::dropAhead() {
    if (!m_ahead) return;
    m_ahead = false;
    // unloadAll works through m_elements and so has to come before emptyPools, which clears the
    // list. Afterwards the strip is empty again and showAhead can be used once more.
    unloadAll();
    emptyPools();
    m_section.reset();
    m_currentPage = m_currentSpread = -1;
}

void PageGroup::refit() {
    // Unlike relayout this also acts when the width is the same, for a change of height. Fit width
    // is left out because its page height follows from the width alone.
    if (m_section && !inFitWidth()) relayoutNow();
}

void PageGroup::relayout() {
    if (!m_section || viewport()->width() == m_oldWidth) return;
    relayoutNow();
}

// Right-to-left strips are mirrored: with 4 pages and a width of 1000, index 0 lies at 3000 and
// index 3 at 0. applyScroll mirrors the view in the same way, and the two must agree.
double PageGroup::elementX(int index) const {
    const double w = viewport()->width();
    return m_rtl ? (m_elements.size() - 1 - index) * w : index * w;
}

// Builds the strip for the present viewport size. Containers of an unchanged orientation are
// reused through the pools; a changed orientation means another layout, so the old ones are
// unloaded first. The page and spread indices are brought into range before anything is placed by
// them.
void PageGroup::relayoutNow() {
    const double W = viewport()->width(), H = viewport()->height();
    if (!m_section || W <= 0 || H <= 0) return;
    if (IPageContainer* c = getCurrentPageContainer()) c->prepareForAnimation();
    m_currentOrientation = W > H ? QStringLiteral("landscape") : QStringLiteral("portrait");
    if (m_currentOrientation != m_oldOrientation) {
        m_oldOrientation = m_currentOrientation;
        // Off the strip, the old layout's containers let their images go.
        for (IPageContainer* c : placed()) {
            c->unload();
            if (c->item()->scene()) m_scene->removeItem(c->item());
        }
        m_elements.clear();
    }
    if (m_currentPage < 1) m_currentPage = 1;
    if (m_currentPage > m_section->pages.size()) m_currentPage = int(m_section->pages.size());
    if (m_currentSpread < 0 || m_currentSpread >= m_section->pageSpreads.size())
        m_currentSpread = std::max(0, m_section->spreadIndexOfPageNumber(m_currentPage));

    // Every position of the layout exists, but only the current container
    // and its neighbours are placed on the strip (made, or taken from their
    // pools, when a turn or a go-to brings them near): a long section costs
    // no more to lay out than a short one.
    const QList<IPageContainer*> before = placed();
    const int count = int(layout() == Layout::Spreads ? m_section->pageSpreads.size() : m_section->pages.size());
    // Starting from an empty list makes placeWindow place the whole window again, with the new
    // sizes and positions; the copy in before tells it which old containers have to leave.
    m_elements = QList<IPageContainer*>(count, nullptr);
    placeWindow(before);
    m_zoomed = false;
    if (m_ahead) {
        // A stand-in shows its pictures and nothing else happens.
        loadWindow();
        // m_scroll is worked out from the index, since a new width moves the positions: index 3
        // goes from 3000 to 2400 when the width shrinks from 1000 to 800.
        m_scroll = currentIndex() * W;
        applyScroll();
        m_oldWidth = W;
        return;
    }
    runPageChange();
    setCurrent();
    m_scroll = currentIndex() * W;
    applyScroll();
    m_oldWidth = W;
    // Has to follow applyScroll, because the neighbours' expected views are computed from the
    // scene rectangle set there.
    expectNeighbourViews();
}

// Zero-based position on the strip. After dropAhead it is negative, which containerAt answers with
// null.
int PageGroup::currentIndex() const {
    return layout() == Layout::Spreads ? m_currentSpread : m_currentPage - 1;
}

QList<IPageContainer*> PageGroup::placed() const {
    QList<IPageContainer*> out;
    for (IPageContainer* c : m_elements)
        if (c) out.append(c);
    return out;
}

// Keeps containers at the current index and one to either side. Going from index 4 to 5 clears 3,
// leaves 4 and 5 alone, places 6, and then unloads what lay at 3. The caller has to take before
// while the old containers are still listed, or they could not be found here to be removed.
void PageGroup::placeWindow(const QList<IPageContainer*>& before) {
    const int current = currentIndex();
    for (int i = 0; i < m_elements.size(); ++i)
        if (m_elements[i] && std::abs(i - current) > 1) m_elements[i] = nullptr;
    // Those already in place stay as they are.
    for (int i = current - 1; i <= current + 1; ++i) placeNear(i);
    // What lay on the strip and is no longer near leaves it (it stays pooled).
    const QList<IPageContainer*> now = placed();
    // Compares containers and not positions, because a relayout may have been given the same
    // pooled container again; that one must not be unloaded.
    for (IPageContainer* c : before) {
        if (now.contains(c)) continue;
        c->unload();
        if (c->item()->scene()) m_scene->removeItem(c->item());
    }
}

// Fetches the container for a position from its pool, puts it at its unzoomed place and size, and
// adds it to the scene. Whatever an earlier use left in its transform is overwritten.
void PageGroup::place(int i) {
    if (i < 0 || i >= m_elements.size()) return;
    const double W = viewport()->width(), H = viewport()->height();
    const Layout mode = layout();
    IPageContainer* c = mode == Layout::Spreads
                            ? static_cast<IPageContainer*>(
                                  m_spreadPool->getPageSpreadComponent(m_section->pageSpreads[i], i, m_rtl))
                            : m_pagePool->getPageComponent(m_section->pages[i], 0);
    m_elements[i] = c;
    QGraphicsObject* item = c->item();
    if (mode == Layout::Spreads) {
        static_cast<PageSpreadComponent*>(c)->adoptSides();
    } else if (item->parentItem()) {
        // A page used earlier as a side of a spread may still be that spread's child. It has to be
        // freed first, as its transform is about to be set in strip coordinates.
        item->parentItem()->scene() ? m_scene->removeItem(item) : void();
        item->setParentItem(nullptr);
    }
    c->removeMarkups();
    const double x = elementX(i);
    double h = H;
    if (mode == Layout::FitWidth) {
        const QSizeF size = static_cast<PageComponent*>(c)->page()->layoutSize();
        // The page fills the width and its height follows its proportions: 600 by 900 at a width
        // of 1000 gives 1500, which may exceed the viewport and is then scrolled.
        h = W * size.height() / size.width();
    }
    c->setUnzoomed(x, 0);
    // The place on the strip is carried by the transform and the item's position stays zero, so
    // that zooming and panning can read and write the whole offset in one matrix.
    item->setPos(0, 0);
    item->setTransform(QTransform::fromTranslate(x, 0));
    c->setSize(W, h);
    c->setPanningEnabled(false);
    if (mode == Layout::Spreads) {
        auto* spread = static_cast<PageSpreadComponent*>(c);
        if (spread->leftside()) spread->leftside()->setPanningEnabled(false);
        if (spread->rightside()) spread->rightside()->setPanningEnabled(false);
    }
    c->calcPageDimensions();
    if (item->scene() != m_scene) m_scene->addItem(item);
    // Taken once the container is in place: unzoom compares with this matrix and returns to it, so
    // it has to hold the strip position at scale 1.
    c->setSavedMatrix(item->transform());
}

void PageGroup::placeNear(int index) {
    // An occupied or out-of-range position is left alone, so callers can pass the neighbours of
    // the first and last page without checking.
    if (index < 0 || index >= m_elements.size() || m_elements[index]) return;
    place(index);
}

IPageContainer* PageGroup::containerAt(int index) const {
    return index >= 0 && index < m_elements.size() ? m_elements[index] : nullptr;
}

IPageContainer* PageGroup::getCurrentPageContainer() const { return containerAt(currentIndex()); }

PageComponent* PageGroup::pageComponent(int pageInSection) const {
    if (!m_section) return nullptr;
    const PageModelPtr page = m_section->page(pageInSection);
    if (!page) return nullptr;
    // A single page comes from the pool whether or not it is on the strip. In the spread layout a
    // page is found just while its spread is placed, and null is returned otherwise.
    if (layout() != Layout::Spreads) return m_pagePool->getPageComponent(page, 0);
    const int s = m_section->spreadIndexOf(page);
    auto* spread = static_cast<PageSpreadComponent*>(containerAt(s));
    if (!spread) return nullptr;
    return spread->leftside() && spread->leftside()->page() == page ? spread->leftside()
                                                                    : spread->rightside();
}

void PageGroup::runPageChange() {
    IPageContainer* c = getCurrentPageContainer();
    // The container is the newly current one. Even when it lies at rest this call matters, as it
    // runs resetZoomingState and so ends a zoom state left over from the page before.
    if (c) unzoom(c, true);
    m_section->setCurrentSpreadIndex(m_currentSpread);
    // The reading place is stored as section name and page number, such as News:4. The publication
    // is held weakly and may be gone, in which case nothing is stored.
    if (auto pub = m_section->pub.lock())
        pub->setLastPageViewed(m_section->name + QLatin1Char(':') + QString::number(m_currentPage));
    m_zoomLocked = false;
    loadWindow();
    m_context.ap()->inFullscreenVideo.set(false);
    // Sent after loadWindow, so the page and its neighbours are on deck when listeners run.
    emit currentPageChanged(m_currentPage);
}

void PageGroup::loadWindow() {
    // The current container goes on deck last, so that its missing preview
    // heads the worker's queue.
    IPageContainer* current = getCurrentPageContainer();
    const bool spreads = layout() == Layout::Spreads;
    for (int i = 0; i < m_elements.size(); ++i) {
        IPageContainer* c = m_elements[i];
        if (!c) continue;
        // Single pages are compared by page number, which starts at 1 on both sides, so the
        // distance is the same as between strip positions.
        const int distance =
            spreads ? std::abs(i - m_currentSpread)
                    : std::abs(static_cast<PageComponent*>(c)->page()->pageInSection - m_currentPage);
        if (distance > 1)
            c->setUnloaded();
        else if (c != current)
            c->setOnDeck();
    }
    if (current) current->setOnDeck();
}

void PageGroup::expectNeighbourViews() {
    // The pages next to the current page or spread get their vector
    // pictures drawn ahead, for the view they will have when a turn brings
    // them on screen: the next one first, as reading goes forward.
    const int current = currentIndex();
    const double viewX = sceneRect().x();
    for (int i : {current + 1, current - 1}) {
        IPageContainer* c = containerAt(i);
        if (!c) continue;
        QList<PageComponent*> pages;
        if (auto* spread = dynamic_cast<PageSpreadComponent*>(c)) {
            pages = {spread->leftside(), spread->rightside()};
        } else {
            pages = {static_cast<PageComponent*>(c)};
        }
        // Moves the present view by the distance a turn would scroll. With the view at 2000 and
        // the neighbour at 3000 the shift is -1000, which takes the page from viewport x 1000 to
        // 0, where it will stand after the turn.
        const QTransform shift = QTransform::fromTranslate(viewX - elementX(i), 0);
        for (PageComponent* page : pages)
            if (page)
                page->expectView(page->sceneTransform() * viewportTransform() * shift, viewport()->rect(),
                                 viewport()->devicePixelRatioF());
    }
}

// Makes the current container live after loadWindow has put it on deck, and chooses how a tall
// page is moved in fit width: by panning on Android, by the wheel elsewhere.
void PageGroup::setCurrent() {
    m_scrollInsteadOfZoom = false;
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    if (layout() == Layout::Spreads) {
        if (m_currentSpread == 0) {
            Event e(ON_FIRST_PAGE);
            EventDispatcher::dispatch(this, e);
            emit onFirstPage();
        }
        c->setCurrent(false);
    } else {
        auto* p = static_cast<PageComponent*>(c);
        if (p->page()->pageInSection == 1) {
            Event e(ON_FIRST_PAGE);
            EventDispatcher::dispatch(this, e);
            emit onFirstPage();
        }
        if (inFitWidth()) {
            p->isCurrent(true);
            if (C::isAndroid())
                p->setPanningEnabled(true);
            else
                m_scrollInsteadOfZoom = true;
        } else {
            p->isCurrent(C::isDesktop());
        }
    }
    c->item()->setZValue(2);
    // The current page's vector picture: full quality once it is on screen.
    for (QGraphicsItem* i : QList<QGraphicsItem*>{c->item()} + c->item()->childItems())
        if (auto* page = dynamic_cast<PageComponent*>(i)) {
            // The same page can become current many times; without the disconnect its signal would
            // be handled once more for every visit.
            disconnect(page, &PageComponent::vectorAttached, this, nullptr);
            connect(page, &PageComponent::vectorAttached, this, [this] {
                setQuality(false);
                emit vectorOnScreen();
            });
        }
}

// Turns the scroll position into a current page once movement has ended. A scroll of 2600 at a
// width of 1000 rounds to index 3; m_scroll counts in reading order, so this holds for
// right-to-left strips too.
void PageGroup::pageChange() {
    const double W = viewport()->width();
    if (W <= 0 || !m_section) return;
    const int i = int(std::lround(m_scroll / W));
    bool changed = false;
    if (layout() == Layout::Spreads) {
        if (i != m_currentSpread && i >= 0 && i < m_section->pageSpreads.size()) {
            m_currentSpread = i;
            const auto& s = m_section->pageSpreads[i];
            // A spread may lack its left side, and its right page then gives the page number.
            m_currentPage = s->left ? s->left->pageInSection : s->right->pageInSection;
            changed = true;
        }
    } else if (i + 1 != m_currentPage && i >= 0 && i < m_elements.size()) {
        m_currentPage = i + 1;
        const int s = m_section->spreadIndexOfPageNumber(m_currentPage);
        if (s >= 0) m_currentSpread = s;
        changed = true;
    }
    if (changed) {
        // The window moves before runPageChange and setCurrent, as both need the container at the
        // new index to be there.
        placeWindow(placed());
        runPageChange();
        setCurrent();
        expectNeighbourViews();
    } else if (inFitWidth() && !(m_zooming && m_zoomed)) {
        if (IPageContainer* c = getCurrentPageContainer()) c->showvector();
    } else {
        // Back on the same page: it is live again (vector and layers).
        setCurrent();
    }
}

void PageGroup::prepareForAnimation() {
    if (m_elements.isEmpty()) return;
    if (IPageContainer* c = getCurrentPageContainer()) c->prepareForAnimation();
}

double PageGroup::getContentWidth() const {
    IPageContainer* c = getCurrentPageContainer();
    return c ? c->currentContentWidth() : 0;
}

void PageGroup::deleteCurrentAnnotations() {
    if (IPageContainer* c = getCurrentPageContainer()) c->deleteCurrentAnnotations();
}

// Takes the containers off the strip and releases their content, but leaves them in their pools;
// emptyPools is what drops them.
void PageGroup::unloadAll() {
    for (int i = int(m_elements.size()) - 1; i >= 0; --i) {
        IPageContainer* c = m_elements[i];
        if (!c) continue;
        if (c->item()->scene()) m_scene->removeItem(c->item());
        c->unload();
    }
    m_elements.clear();
}

void PageGroup::setScrollPosition(double s) {
    m_scroll = s;
    applyScroll();
}

void PageGroup::applyScroll() {
    const double W = viewport()->width(), H = viewport()->height();
    const double n = std::max<double>(1, m_elements.size());
    // m_scroll runs in reading order from 0. In a right-to-left strip of 4 pages, 1000 wide, a
    // scroll of 0 shows x 3000, just where elementX puts index 0. Counting at least one element
    // keeps the offset from going negative on an empty strip.
    const double viewX = m_rtl ? (n - 1) * W - m_scroll : m_scroll;
    setSceneRect(viewX, 0, W, H);
    viewport()->update();
}

// Moves to a position, at once or sliding, and leaves the change of page to pageChange on arrival.
// An index outside the strip is clamped, so a turn past the last page slides back to it.
void PageGroup::turnTo(int index, bool animated) {
    if (m_elements.isEmpty() || m_ahead) return;
    index = std::clamp(index, 0, int(m_elements.size()) - 1);
    // A turn further than to a neighbour shows its target as it arrives.
    placeNear(index);
    prepareForAnimation();
    unzoom(getCurrentPageContainer(), false);
    const double target = index * viewport()->width();
    // Stopping an animation midway does not emit finished, so the abandoned target causes no page
    // change. The new slide starts from m_scroll, wherever the old one had got to.
    if (m_turnAnimation) m_turnAnimation->stop();
    setQuality(true);
    if (!animated) {
        // Stays up during pageChange, so that a bounds check made meanwhile is applied without an
        // animation.
        m_scrolling = true;
        setScrollPosition(target);
        pageChange();
        m_scrolling = false;
        return;
    }
    m_scrolling = true;
    auto* a = new QVariantAnimation(this);
    a->setStartValue(m_scroll);
    a->setEndValue(target);
    a->setDuration(TURN_MS);
    a->setEasingCurve(QEasingCurve::OutCubic);
    connect(a, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setScrollPosition(v.toDouble()); });
    connect(a, &QVariantAnimation::finished, this, [this, target] {
        setScrollPosition(target);
        pageChange();
        // The flag outlasts the slide by a moment, so a tap aimed at the page that was just
        // leaving is still refused.
        QTimer::singleShot(150, this, [this] { m_scrolling = false; });
        emit turnFinished();
    });
    m_turnAnimation = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PageGroup::turnAnimating() const {
    return m_turnAnimation && m_turnAnimation->state() == QAbstractAnimation::Running;
}

void PageGroup::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    // A stand-in follows every resize, the height's too: the model that
    // replaces it is laid out for the size the strip has by then.
    if (m_ahead) {
        relayoutNow();
        return;
    }
    if (m_context.ap()->inFullscreenVideo.get() || !m_section || viewport()->width() == m_oldWidth) {
        // With the width unchanged the pages keep their places, and the visible rectangle takes on
        // the new height.
        applyScroll();
        return;
    }
    relayoutNow();
}

// ---- zoom ----

double PageGroup::currentScale() const {
    // Zoom scales both axes alike, so a single matrix entry is the scale. Without a current page
    // it is 1.
    IPageContainer* c = getCurrentPageContainer();
    return c ? c->item()->transform().m11() : 1;
}

void PageGroup::setZoomed(bool on) {
    // Zoom steps call this repeatedly; the event and the signal go out just when the state really
    // changes.
    if (on == m_zoomed) return;
    m_zoomed = on;
    Event e(ZOOMED_CHANGE);
    EventDispatcher::dispatch(this, e);
    emit zoomedChanged(on);
}

// Low quality drops antialiasing while pages move or zoom. Pixmap smoothing stays off in both
// modes.
void PageGroup::setQuality(bool low) {
    m_lowQuality = low;
    setRenderHint(QPainter::Antialiasing, !low);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void PageGroup::nextFrame(std::function<void()> f) {
    QPointer<PageGroup> self(this);
    // About one frame at 60 Hz, which gives pending painting a chance to happen before f runs.
    QTimer::singleShot(16, this, [self, f] {
        if (self) f();
    });
}

// Prepares a container for a change of scale. The state counts as zoomed from here on, even at
// scale 1, until resetZoomingState looks at the scale reached and confirms or withdraws it.
void PageGroup::enterZoomState(IPageContainer* c) {
    setZoomed(true);
    m_zooming = true;
    setQuality(true);
    // Lifts the page above its neighbours, which it will overlap as it grows; resetZoomingState
    // puts it back to 2.
    c->item()->setZValue(1000);
    // Panning stays off until boundsCheck or resetZoomingState allows it again, so that a drag
    // does not work against the zoom.
    c->setPanningEnabled(false);
    c->prepareForZoom();
}

// Gives the range of offsets at which the page still covers the view. A 1000 by 800 page at scale
// 2, in a view of that size at x 2000, may have x from 1000 to 2000 and y from -800 to 0. A page
// smaller than the view yields a negative width or height.
QRectF PageGroup::bounds(IPageContainer* c) const {
    const double scale = c->item()->transform().m11();
    const double w = c->width() * scale, h = c->height() * scale;
    const double W = m_viewerSize.isValid() ? m_viewerSize.width() : viewport()->width();
    const double H = m_viewerSize.isValid() ? m_viewerSize.height() : viewport()->height();
    const double viewX = sceneRect().x();
    return QRectF(viewX + W - w, H - h, w - W, h - H);
}

void PageGroup::animateTransform(IPageContainer* c, const QTransform& to, int ms,
                                 std::function<void()> done) {
    if (m_zoomAnimation) {
        // A step in progress lands first.
        m_zoomAnimation->setCurrentTime(m_zoomAnimation->duration());
        m_zoomAnimation->stop();
    }
    QGraphicsObject* item = c->item();
    const QTransform from = item->transform();
    auto* a = new QVariantAnimation(this);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    // The item can go away while the animation runs, so it is held by a guarded pointer and the
    // steps then do nothing.
    QPointer<QGraphicsObject> guard(item);
    connect(a, &QVariantAnimation::valueChanged, this, [guard, from, to](const QVariant& v) {
        if (guard) guard->setTransform(lerp(from, to, v.toDouble()));
    });
    connect(a, &QVariantAnimation::finished, this, [guard, to, done] {
        if (guard) guard->setTransform(to);
        if (done) done();
    });
    m_zoomAnimation = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// Scales by f relative to the present scale and keeps the strip point under viewportPoint in
// place, before adding shift. With the page at x 0, the point at 300 and f 2, the new x is (0 -
// 300) * 2 + 300 = -300, and what was at 300 is still there.
void PageGroup::zoomStep(IPageContainer* c, double f, const QPointF& viewportPoint, QPointF shift,
                         bool animate) {
    if (!c || !std::isfinite(f) || f <= 0) return;
    const QTransform M = c->item()->transform();
    const QPointF Q = viewportTransform().inverted().map(viewportPoint);
    QTransform next = M * QTransform::fromTranslate(-Q.x(), -Q.y()) * QTransform::fromScale(f, f) *
                      QTransform::fromTranslate(Q.x() + shift.x(), Q.y() + shift.y());
    const double s = next.m11();
    // A step beyond the largest scale is dropped whole, not cut down to the limit, and the zoom
    // settles at the scale it had.
    if (s > MAX_SCALE + 1e-9) {
        resetZoomingState();
        return;
    }
    // Close to full page the result snaps to the saved matrix, which also removes any leftover
    // offset. Shrinking from 1.15 by 0.9 gives 1.035 and snaps; growing to the same 1.035 is left
    // alone if it lies above MIN_SCALE, or a slow pinch could not get started.
    if (s <= MIN_SCALE + 1e-9 || (s <= 1.1 && f <= 1)) next = c->savedMatrix();
    if (animate)
        animateTransform(c, next, 200, [this] { resetZoomingState(); });
    else
        c->item()->setTransform(next);
}

// Sets an absolute scale around the middle of the view, at once and without the limits of
// zoomStep. Going from scale 1 to 2 with the page at x 0 and the middle at 500 puts the page at
// 500 - 500 * 2 = -500.
void PageGroup::zoomTo(double scale) {
    IPageContainer* c = getCurrentPageContainer();
    if (!c || m_ahead || !std::isfinite(scale) || scale <= 0) return;
    const double present = currentScale();
    if (present <= 0) return;
    const double f = scale / present;
    QGraphicsObject* item = c->item();
    const QPointF centre = item->mapToParent(item->mapFromScene(
        viewportTransform().inverted().map(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0))));
    const QTransform M = item->transform();
    const QPointF pos(M.dx(), M.dy());
    const QPointF newPos = centre + (pos - centre) * f;
    item->setTransform(
        QTransform(M.m11() * f, M.m12() * f, M.m21() * f, M.m22() * f, newPos.x(), newPos.y()));
}

// Does not raise the block but schedules its end. While a tap is pending the block is left to
// singleTapTimeout, which lifts it.
void PageGroup::blockTapsFor(int ms) {
    QTimer::singleShot(ms, this, [this] {
        if (!m_tapTimer.isActive()) m_clickBlocked = false;
    });
}

// Common end of pinches, wheel steps and double taps: judges by the scale reached whether the page
// stays zoomed or goes back to its place, and shows the picture that fits.
void PageGroup::resetZoomingState() {
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    m_pinching = false;
    blockTapsFor(500);
    // m_zooming lasts a little longer than the zoom, so a finger lifted right after it is not
    // taken for a tap.
    QTimer::singleShot(100, this, [this] { m_zooming = false; });
    setQuality(false);
    if (c->item()->transform().m11() > 1 + 1e-9) {
        setZoomed(true);
        boundsCheck();
        c->item()->setZValue(2);
        c->unfreezeWebViews();
        QPointer<QGraphicsObject> guard(c->item());
        nextFrame([this, guard] {
            // The current page may have changed within that frame, so the vector page is requested
            // just if the same item is still current.
            if (guard && getCurrentPageContainer() && getCurrentPageContainer()->item() == guard)
                getCurrentPageContainer()->showvector();
        });
        return;
    }
    setZoomed(false);
    // Removes whatever small offset or scale difference the last step left, so that unzoom finds
    // the page exactly at rest.
    c->item()->setTransform(c->savedMatrix());
    c->item()->setZValue(2);
    c->setPanningEnabled(inFitWidth());
    // At full page a desktop goes on showing the vector page; elsewhere the bitmap is enough,
    // except in fit width.
    if (C::isDesktop()) {
        c->showvector();
    } else if (inFitWidth()) {
        c->showvector();
        c->setPanningEnabled(true);
    } else {
        c->showbitmap(layout() == Layout::Spreads && appScale() == 1);
    }
}

void PageGroup::boundsCheck() {
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    const QRectF b = bounds(c);
    const QTransform M = c->item()->transform();
    const double x = M.dx(), y = M.dy();
    // Works out the shortest way back into the allowed range: with a left limit of 1000 and the
    // page at 900, dx is 100; inside the range it is 0.
    const double dx = x < b.left() ? b.left() - x : (x > b.right() ? b.right() - x : 0);
    const double dy = y < b.top() ? b.top() - y : (y > b.bottom() ? b.bottom() - y : 0);
    const QTransform to = M * QTransform::fromTranslate(dx, dy);
    if (m_scrolling) {
        c->item()->setTransform(to);
        return;
    }
    QPointer<QGraphicsObject> guard(c->item());
    // Runs even when there is nothing to correct, because its end is what turns panning on again
    // after enterZoomState switched it off.
    animateTransform(c, to, 150, [this, guard] {
        IPageContainer* cur = getCurrentPageContainer();
        if (!guard || !cur || cur->item() != guard) return;
        cur->setPanningEnabled(true);
        setQuality(false);
        cur->showvector();
        cur->unfreezeWebViews();
    });
}

void PageGroup::unzoom(IPageContainer* c, bool animate) {
    if (!c) return;
    if (c->item()->transform() == c->savedMatrix()) {
        // An animated call on a page at rest still clears the zoom flags and picks the right
        // picture; a direct one changes nothing.
        if (animate) resetZoomingState();
        return;
    }
    const double s = c->item()->transform().m11();
    // Dividing by the present scale leads to 1, where zoomStep snaps to the saved matrix, so the
    // fixed point given here has no effect on the result.
    zoomStep(c, 1 / s, QPointF(0, 0), {}, animate);
    if (!animate) c->item()->setTransform(c->savedMatrix());
}

void PageGroup::doubleTapZoom(const QPointF& p) {
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    const double s = c->item()->transform().m11();
    // Toggles: above scale 2 the page returns to 1, for example by 0.4 from 2.5, and otherwise it
    // is enlarged by DOUBLE_CLICK_SCALE.
    const double f = s > 2 ? 1 / s : DOUBLE_CLICK_SCALE;
    enterZoomState(c);
    QPointer<QGraphicsObject> guard(c->item());
    nextFrame([this, guard, f, p] {
        IPageContainer* cur = getCurrentPageContainer();
        if (guard && cur && cur->item() == guard) zoomStep(cur, f, p, {}, true);
    });
}

// scaleChange is relative to the event before, not to the start of the pinch, so the steps
// multiply: 1.1 twice gives 1.21. Fit width takes no pinches.
void PageGroup::pinch(Qt::GestureState phase, double scaleChange, const QPointF& p) {
    if (m_zoomLocked || m_ahead || inFitWidth()) return;
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    m_clickBlocked = true;
    // A pinch whose first event is not its beginning starts here all the same.
    if (phase == Qt::GestureStarted || !m_pinching) {
        m_pinching = true;
        enterZoomState(c);
        m_zoomPreviousPoint = p;
    }
    if (phase != Qt::GestureFinished && phase != Qt::GestureCanceled) {
        // The page also follows the fingers' midpoint, so a pinch can move and scale it at once.
        const QPointF shift = (p - m_zoomPreviousPoint) / appScale();
        zoomStep(c, scaleChange, p, shift, false);
        viewport()->repaint();
        m_zoomPreviousPoint = p;
        return;
    }
    m_pinching = false;
    resetZoomingState();
}

void PageGroup::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (m_zoomLocked) return;
    IPageContainer* c = getCurrentPageContainer();
    if (!c) return;
    // An angle delta of 120 is one notch of an ordinary wheel.
    const double delta = e->angleDelta().y() / 120.0;
    if (m_scrollInsteadOfZoom) {
        const QTransform M = c->item()->transform();
        const QRectF b = bounds(c);
        if (b.height() <= 0) return;  // the whole page is in view
        // Held within the page, so that its top and its bottom can both be reached.
        const double y = std::clamp(std::trunc(M.dy() + delta * 10), b.top(), b.top() + b.height());
        c->item()->setTransform(QTransform(M.m11(), M.m12(), M.m21(), M.m22(), M.dx(), y));
        return;
    }
    // One notch scales by 1.1 or 0.9. Fast wheels are held to 0.7 to 1.3, which also keeps the
    // factor above zero, as zoomStep requires.
    const double f = std::clamp(delta * 0.1 + 1, 0.7, 1.3);
    enterZoomState(c);
    zoomStep(c, f, e->position(), {}, true);
}

bool PageGroup::viewportEvent(QEvent* e) {
    if (m_ahead) {
        // A stand-in takes no input: it is neither turned, zoomed nor tapped.
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Gesture:
            case QEvent::NativeGesture:
                e->accept();
                return true;
            default:
                break;
        }
    }
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        const QPointF p = viewport()->mapFromGlobal(g->globalPosition());
        switch (g->gestureType()) {
            case Qt::BeginNativeGesture:
                pinch(Qt::GestureStarted, 1, p);
                return true;
            case Qt::ZoomNativeGesture:
                // The native value is an increment, so 0.05 becomes a factor of 1.05.
                pinch(Qt::GestureUpdated, 1 + g->value(), p);
                return true;
            case Qt::EndNativeGesture:
                // Other native gestures end with this event too; without the check, pinch would
                // take it for a new beginning and enter the zoom state.
                if (m_pinching) pinch(Qt::GestureFinished, 1, p);
                return true;
            default:
                break;
        }
    }
    if (e->type() == QEvent::Gesture) {
        auto* g = static_cast<QGestureEvent*>(e);
        if (auto* pg = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
            pinch(pg->state(), pg->scaleFactor(), viewport()->mapFromGlobal(pg->centerPoint().toPoint()));
            g->accept(pg);
            return true;
        }
    }
    return QGraphicsView::viewportEvent(e);
}

// ---- taps, pans, swipes ----

void PageGroup::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The page-text button and other items that take presses get them first.
    if (QGraphicsItem* hit = itemAt(e->position().toPoint());
        hit && hit->acceptedMouseButtons() & Qt::LeftButton && dynamic_cast<QGraphicsObject*>(hit) &&
        !dynamic_cast<PageComponent*>(hit)) {
        QGraphicsView::mousePressEvent(e);
        // An item that declines the press leaves it to the strip, where it can still become a tap,
        // a pan or a swipe.
        if (e->isAccepted()) return;
    }
    m_pressed = true;
    const QPointF p = e->position();
    m_panningOrigin = m_previousPanningPoint = p;
    m_passedThreshold = false;
    IPageContainer* c = getCurrentPageContainer();
    // Whether this press pans is settled here and holds until the release. Without a pan target a
    // horizontal drag may become a swipe.
    m_panTarget = c && c->panningEnabled() ? c : nullptr;
    if (m_panTarget) m_panTarget->freezeWebViews();
    m_swipeStartScroll = m_scroll;
    m_swipeTaken = false;
}

void PageGroup::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pressed) {
        // Without a button held the move goes to the base class, which delivers hover events to
        // the items.
        QGraphicsView::mouseMoveEvent(e);
        return;
    }
    const QPointF p = e->position();
    const QPointF fromOrigin = p - m_panningOrigin;
    const bool beyond =
        std::abs(fromOrigin.x()) > panningThreshold() || std::abs(fromOrigin.y()) > panningThreshold();
    if (m_panTarget) {
        // The page follows the pointer from the first pixel; passing the threshold just decides
        // that the release is no longer a tap.
        const QPointF shift = (p - m_previousPanningPoint) / appScale();
        m_panTarget->item()->setTransform(m_panTarget->item()->transform() *
                                          QTransform::fromTranslate(shift.x(), shift.y()));
        if (!m_passedThreshold && beyond) {
            m_passedThreshold = true;
            m_clickBlocked = true;
            m_panning = true;
            if (C::isAndroid()) {
                m_panTarget->prepareForZoom();
                setQuality(true);
            }
        }
        m_previousPanningPoint = p;
        viewport()->repaint();
        return;
    }
    if (m_zoomed || m_elements.isEmpty() || m_swipeTaken) return;
    if (!m_swiping && std::abs(fromOrigin.x()) > panningThreshold() &&
        std::abs(fromOrigin.x()) > std::abs(fromOrigin.y())) {
        // A swipe that begins on a markup component that pages by swipes
        // (a manual slideshow) is the component's: the page stays.
        IPageContainer* c = getCurrentPageContainer();
        // The place where the press began counts, not the present one, which may already lie
        // outside the component.
        const QPointF sceneOrigin = viewportTransform().inverted().map(m_panningOrigin);
        if (c && c->doSwipe(sceneOrigin, fromOrigin.x() > 0 ? 1 : -1)) {
            m_swipeTaken = true;
            m_clickBlocked = true;
            return;
        }
        m_swiping = true;
        m_clickBlocked = true;
        prepareForAnimation();
        setQuality(true);
    }
    if (m_swiping) {
        // Dragging left moves forward, and in right-to-left strips dragging right does. From a
        // scroll of 2000, a drag of -300 gives 2300; the clamp stops the strip at its first and
        // last page.
        const double dx = m_rtl ? fromOrigin.x() : -fromOrigin.x();
        const double maxScroll = (m_elements.size() - 1) * double(viewport()->width());
        setScrollPosition(std::clamp(m_swipeStartScroll + dx, 0.0, maxScroll));
    }
}

void PageGroup::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed) {
        QGraphicsView::mouseReleaseEvent(e);
        return;
    }
    m_pressed = false;
    const QPointF p = e->position();
    if (m_panTarget) {
        IPageContainer* c = m_panTarget;
        m_panTarget = nullptr;
        // A press on a pannable page that stayed within the threshold goes on below and can still
        // be a tap.
        if (m_passedThreshold) {
            Q_UNUSED(c);
            endPan();
            return;
        }
    } else if (m_swiping) {
        endSwipe(p);
        return;
    } else if (m_swipeTaken) {
        // The release that ends the component's swipe is no tap.
        m_swipeTaken = false;
        m_tapTimer.stop();
        nextFrame([this] { m_clickBlocked = false; });
        return;
    }
    // A vertical swipe over the unzoomed strip is reported instead of a tap.
    const QPointF moved = p - m_panningOrigin;
    if (!m_zoomed && !m_zooming && !m_context.ap()->inAnnotationMode() && std::abs(moved.y()) > panningThreshold() &&
        std::abs(moved.x()) <= panningThreshold()) {
        m_tapTimer.stop();
        // Reports -1 for an upward swipe and 1 for a downward one.
        emit verticalSwipe(moved.y() < 0 ? -1 : 1);
        return;
    }
    // The release that ends a double tap is no tap of its own.
    if (m_ignoreNextRelease) {
        m_ignoreNextRelease = false;
        // The flag is dropped at the first release that gets here, but swallows it just within
        // DOUBLE_CLICK_SPEED of the double tap; a later release may be a tap.
        if (m_doubleTapTime.isValid() && m_doubleTapTime.elapsed() < DOUBLE_CLICK_SPEED) return;
    }
    // A tap. One that ends while the pages move (a turn, or the rest just
    // after it) fell on a page that was sliding away: it is no tap.
    if (m_scrolling) return;
    if (m_clickBlocked) return;
    // Blocks further taps until the timer runs out, so quick taps in a row do not each start their
    // own.
    m_clickBlocked = true;
    m_tapTimer.stop();
    if (m_zooming || m_panning || m_swiping) return;
    m_lastTapPoint = p;
    // The tap is reported by singleTapTimeout, unless a double click stops the timer first.
    m_tapTimer.start();
}

void PageGroup::leaveEvent(QEvent* e) {
    // Ends a pan when the pointer leaves the view. With m_pressed lowered, a release that still
    // follows goes to the base class and cannot end the pan twice.
    if (m_pressed && m_panTarget && m_passedThreshold) {
        m_pressed = false;
        m_panTarget = nullptr;
        endPan();
    }
    QGraphicsView::leaveEvent(e);
}

void PageGroup::endPan() {
    m_panning = false;
    m_passedThreshold = false;
    boundsCheck();
    // The block outlives the release by a frame, so the end of a pan is not read as a tap.
    nextFrame([this] { m_clickBlocked = false; });
}

void PageGroup::endSwipe(const QPointF& p) {
    const double W = viewport()->width();
    const double moved = m_scroll - m_swipeStartScroll;
    int target = currentIndex();
    // More than 15 percent of the width turns the page: at 1000 wide, 160 turns and 140 slides
    // back. The current index has not changed during the swipe, so even a long one turns by a
    // single position.
    if (std::abs(moved) > W * 0.15) target += moved > 0 ? 1 : -1;
    Q_UNUSED(p);
    turnTo(target, true);
    // Taps come back with the release, whether or not the swipe turned a page.
    nextFrame([this] {
        m_swiping = false;
        if (!m_tapTimer.isActive()) m_clickBlocked = false;
    });
}

void PageGroup::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // A layer that takes input (annotations) keeps its double taps: no zoom under it.
    if (QGraphicsItem* hit = itemAt(e->position().toPoint());
        hit && hit->acceptedMouseButtons() & Qt::LeftButton && dynamic_cast<QGraphicsObject*>(hit) &&
        !dynamic_cast<PageComponent*>(hit)) {
        QGraphicsView::mouseDoubleClickEvent(e);
        if (e->isAccepted()) return;
    }
    // Drops the first tap of the pair, which was still waiting for its timer.
    m_tapTimer.stop();
    m_ignoreNextRelease = true;
    m_doubleTapTime.start();
    // Qt delivers a double click in place of the second press, so no press is under way and the
    // release that follows goes to the base class.
    m_pressed = false;
    m_clickBlocked = true;
    QTimer::singleShot(500, this, [this] { m_clickBlocked = false; });
    if (!m_zoomLocked) doubleTapZoom(e->position());
}

void PageGroup::singleTapTimeout() {
    m_clickBlocked = false;
    IPageContainer* c = getCurrentPageContainer();
    const QPointF scenePoint = viewportTransform().inverted().map(m_lastTapPoint);
    // Layers and the page get the tap first; what they decline is announced by the signal and as a
    // click event on the parent.
    if (c && c->doSingleClick(scenePoint)) return;
    emit tapped(m_lastTapPoint);
    if (QObject* parent = parentWidget()) {
        Event click(QStringLiteral("click"), true);
        EventDispatcher::dispatch(parent, click);
    }
}
