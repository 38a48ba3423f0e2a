/*
 * Joins two page components into one container that is sized, tapped and measured as a whole. The
 * sides are borrowed from the page pool and hang below the spread as child items; resizePages()
 * takes them back if another parent has had them since, then fits each into its half. Size, taps,
 * swipes and snapshots are passed down to the sides, while content measures are gathered up from
 * them. The sides must be released before the spread dies, because Qt deletes child items with
 * their parent.
 */
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include <QGraphicsScene>
#include <cmath>
#include "platform/core/Runtime.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PagePools.h"

PageSpreadComponent::PageSpreadComponent(PageSpreadModelPtr spread, int index, PageComponentPool* pool,
                                         bool rtl)
    : m_spread(std::move(spread)), m_index(index), m_rtl(rtl) {
    setFlag(QGraphicsItem::ItemHasNoContents);
    if (m_spread && pool) {
        if (m_spread->left) m_left = pool->getPageComponent(m_spread->left, m_index);
        if (m_spread->right) m_right = pool->getPageComponent(m_spread->right, m_index);
    }
    // A spread with one page gets a blank component on the other side. With neither side, only the
    // left is filled and m_right stays null, hence the null checks below.
    if (!m_left || !m_right) {
        m_emptySide = new PageComponent(nullptr, m_index, this);
        if (!m_left)
            m_left = m_emptySide;
        else
            m_right = m_emptySide;
    }
    adoptSides();
}

PageSpreadComponent::~PageSpreadComponent() { releaseSides(); }

void PageSpreadComponent::adoptSides() {
    // The right side first, then the left (drawn last).
    for (PageComponent* side : {m_right, m_left})
        if (side && side->parentItem() != this) {
            // Only a side standing in the scene on its own is taken out first; one below another
            // item is moved by setParentItem() alone.
            if (side->scene() && !side->parentItem()) side->scene()->removeItem(side);
            side->setParentItem(this);
        }
}

// The blank side is skipped, as it belongs to the spread and goes with it. A second call finds no
// side below the spread and does nothing, so the destructor may follow an explicit release.
void PageSpreadComponent::releaseSides() {
    for (PageComponent* side : {m_left, m_right})
        if (side && side != m_emptySide && side->parentItem() == this) {
            // Clearing the parent alone would leave the side in the scene as a top-level item.
            if (scene()) scene()->removeItem(side);
            side->setParentItem(nullptr);
        }
}

template <typename F>
void PageSpreadComponent::each(F f) const {
    if (m_left) f(m_left);
    if (m_right) f(m_right);
}

void PageSpreadComponent::forEachPart(const std::function<void(IPageContainer&)>& f) const {
    each([&](PageComponent* s) { f(*s); });
}

// Sizes that are not finite are ignored and negative ones become 0. The sides keep their old
// layout until resizePages() runs.
void PageSpreadComponent::setSize(double w, double h) {
    if (!std::isfinite(w) || !std::isfinite(h) || (w == m_width && h == m_height)) return;
    prepareGeometryChange();
    m_width = std::max(0.0, w);
    m_height = std::max(0.0, h);
}

// Fits the page into half the spread, keeping its aspect, against the middle and centred in
// height. A 1000 x 1300 page in a 1000 x 600 spread would need height 650 at half width 500, so
// the height limits it: about 461.5 x 600 at x 38.5. In a 1000 x 800 spread it is 500 x 650 at y
// 75.
void PageSpreadComponent::placeSide(PageComponent* side, const PageModelPtr& model, bool leftSlot) {
    if (!side) return;
    const QSizeF size = model ? model->layoutSize() : QSizeF(1000, 1300);
    const double aspect = size.width() / size.height();
    double w, h;
    if ((m_width / 2) / aspect > m_height) {
        h = m_height;
        w = aspect * m_height;
    } else {
        w = m_width / 2;
        h = (m_width / 2) / aspect;
    }
    // The left slot lies against the middle from the left (from the right in a right-to-left issue).
    const bool onLeftHalf = leftSlot != m_rtl;
    const double x = onLeftHalf ? m_width / 2 - w : m_width / 2;
    const double y = (m_height - h) / 2;
    side->setSize(w, h);
    side->setUnzoomed(x, y);
    // A page zoomed on its own before it became a side keeps no zoom: the
    // spread carries the zoom of both its sides.
    side->setTransform(QTransform());
    // The item stands one unit left of the x given to setUnzoomed().
    side->setPos(x - 1, y);
}

// A side without a page borrows the other side's model, so the blank half has the size of its
// neighbour.
void PageSpreadComponent::resizePages() {
    adoptSides();
    const PageModelPtr leftModel =
        m_left && m_left->page() ? m_left->page() : (m_right ? m_right->page() : nullptr);
    const PageModelPtr rightModel =
        m_right && m_right->page() ? m_right->page() : (m_left ? m_left->page() : nullptr);
    placeSide(m_right, rightModel, false);
    placeSide(m_left, leftModel, true);
}

void PageSpreadComponent::calcPageDimensions() {
    resizePages();
    each([](PageComponent* s) { s->calcPageDimensions(); });
}

double PageSpreadComponent::currentContentWidth() const {
    double w = 0;
    each([&](PageComponent* s) { w += s->currentContentWidth(); });
    return w;
}
double PageSpreadComponent::currentContentHeight() const {
    double h = 0;
    each([&](PageComponent* s) { h = std::max(h, s->currentContentHeight()); });
    return h;
}
// The side on the left half gives the offset; in a right-to-left issue that is m_right.
double PageSpreadComponent::currentContentOffsetX() const {
    const PageComponent* first = m_rtl ? m_right : m_left;
    return first && std::isfinite(first->x()) ? first->x() : 0;
}
// NAN marks a missing side, so that it cannot win the comparison as a 0 would.
double PageSpreadComponent::currentContentOffsetY() const {
    const double a = m_left ? m_left->currentContentOffsetY() : NAN;
    const double b = m_right ? m_right->currentContentOffsetY() : NAN;
    if (std::isnan(a)) return std::isnan(b) ? 0 : b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

// A point exactly on the middle counts as the right half. Right to left, the left half belongs to
// m_right.
PageComponent* PageSpreadComponent::sideAt(const QPointF& scenePoint) const {
    const bool leftHalf = mapFromScene(scenePoint).x() < m_width / 2;
    return leftHalf != m_rtl ? m_left : m_right;
}

bool PageSpreadComponent::doSingleClick(const QPointF& scenePoint) {
    PageComponent* side = sideAt(scenePoint);
    return side ? side->doSingleClick(scenePoint) : false;
}

bool PageSpreadComponent::doSwipe(const QPointF& scenePoint, int direction) {
    PageComponent* side = sideAt(scenePoint);
    return side ? side->doSwipe(scenePoint, direction) : false;
}

// The left side is used only if it has a page, so a blank one does not hide the right page's
// picture.
QImage PageSpreadComponent::getSnapshot() const {
    if (m_left && m_left->page()) return m_left->getSnapshot();
    return m_right ? m_right->getSnapshot() : QImage();
}

void PageSpreadComponent::setCurrent(bool) {
    const bool flag = Runtime::screenDpi() == 160;
    each([&](PageComponent* s) { s->isCurrent(flag); });
}
