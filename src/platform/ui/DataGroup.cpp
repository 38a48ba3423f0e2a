/*
 * Shows a list of items as a grid, column or row of cells, using a pool of renderer widgets that
 * are reused as the view moves. Setters mark the layout as stale and queue one relayout() for the
 * next turn of the event loop; scrolling, resizing and showing run it at once. A pass updates the
 * scroll ranges, works out which indices are wanted, frees the renderers outside them, then
 * acquires, binds and places the rest. m_bound maps item indices to widgets in use, m_spare holds
 * idle widgets by factory key, and m_keys remembers the key of each widget made. Items come either
 * from a stored list or from a function asked on demand.
 */
#include "platform/ui/DataGroup.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <typeinfo>

namespace {
// How far a press may travel and still count as a tap.
constexpr int TAP_SLOP = 8;
using PlainFactory = QWidget* (*)(QWidget*);
}  // namespace

DataGroup::DataGroup(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

DataGroup::~DataGroup() = default;

QSize DataGroup::viewSize() const {
    // A group not shown yet has not laid out its viewport.
    return isVisible() ? viewport()->size() : maximumViewportSize();
}

// The key decides which spare widgets can stand in for one another. A plain function is known by
// its address, any other callable by its type name. Factories from one lambda expression therefore
// share a key whatever they capture, and their widgets must be interchangeable.
QString DataGroup::factoryKey(const Factory& f) {
    if (!f) return {};
    if (const PlainFactory* p = f.target<PlainFactory>()) return QString::number(quintptr(*p), 16);
    return QString::fromLatin1(f.target_type().name());
}

void DataGroup::setRendererFunction(RendererFunction f) {
    m_rendererFunction = std::move(f);
    dropAllRenderers();
    invalidate();
}

// Both tables are emptied before any renderer is touched, so code run from setData() finds no old
// widget in the pool. The widgets are deleted later, which lets a renderer cause this from its own
// event handler.
void DataGroup::dropAllRenderers() {
    QList<QWidget*> all = m_bound.values();
    all += m_spare.values();
    m_bound.clear();
    m_spare.clear();
    m_keys.clear();
    for (QWidget* r : all) {
        if (auto* d = dynamic_cast<DataRenderer*>(r)) {
            d->setData(QVariant());
            d->m_itemIndex = -1;
        }
        r->hide();
        r->deleteLater();
    }
}

void DataGroup::setDataProvider(const QVariantList& items) {
    // Every renderer gives up its item; the next pass binds them anew.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        m_spare.insert(m_keys.value(it.value()), it.value());
    m_bound.clear();
    m_source = nullptr;
    m_items = items;
    m_itemsRead = true;
    m_count = int(m_items.size());
    // The selection is an index, not an item: it survives a new list as long as it is in range,
    // and its loss is not signalled.
    if (m_selected >= m_count) m_selected = -1;
    invalidate();
}

void DataGroup::setDataSource(int count, ItemSource itemAt) {
    // Unlike release(), this does not hide the renderers; they stay on screen until the next pass
    // rebinds them or hides the leftovers.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        m_spare.insert(m_keys.value(it.value()), it.value());
    m_bound.clear();
    m_items.clear();
    m_source = std::move(itemAt);
    m_count = m_source ? qMax(0, count) : 0;
    // Without a function the empty list counts as already read, so m_source is not called.
    m_itemsRead = !m_source;
    if (m_selected >= m_count) m_selected = -1;
    invalidate();
}

// Reads every item from the function on the first call and keeps the list; itemAt() then answers
// from it too. Adding or removing an item goes through here, so it turns a function-backed group
// into a list-backed one.
const QVariantList& DataGroup::dataProvider() const {
    if (!m_itemsRead) {
        m_itemsRead = true;
        m_items.clear();
        m_items.reserve(m_count);
        for (int i = 0; i < m_count; ++i) m_items.append(m_source(i));
    }
    return m_items;
}

QVariant DataGroup::itemAt(int index) const {
    if (index < 0 || index >= m_count) return {};
    return m_itemsRead ? m_items.at(index) : m_source(index);
}

void DataGroup::addItem(const QVariant& item) {
    QVariantList items = dataProvider();
    items.append(item);
    setDataProvider(items);
}

void DataGroup::removeItemAt(int index) {
    if (index < 0 || index >= m_count) return;
    QVariantList items = dataProvider();
    items.removeAt(index);
    // The selection is shifted before setDataProvider() checks it against the shorter list. With
    // five items and index 4 selected, removing item 0 makes it 3, which is valid for four items;
    // the unshifted 4 would be reset to -1.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    setDataProvider(items);
}

void DataGroup::removeAll() {
    QVariantList items = dataProvider();
    while (!items.isEmpty()) items.removeLast();
    m_selected = -1;
    setDataProvider(items);
}

void DataGroup::setOrientation(Orientation o) {
    if (m_orientation == o) return;
    m_orientation = o;
    invalidate();
}

void DataGroup::setTileSize(int width, int height) {
    // Tile sizes of at least 1, with gaps of at least 0, keep the step between cells positive;
    // indexAt() and wantedRange() divide by it.
    width = qMax(1, width);
    height = qMax(1, height);
    if (width == m_tileWidth && height == m_tileHeight) return;
    m_tileWidth = width;
    m_tileHeight = height;
    invalidate();
}

void DataGroup::setRequestedColumnCount(int c) {
    c = qMax(1, c);
    if (c == m_columns) return;
    m_columns = c;
    invalidate();
}

void DataGroup::setGap(int gap) {
    m_gap = qMax(0, gap);
    invalidate();
}

void DataGroup::setCentered(bool on) {
    m_centered = on;
    invalidate();
}

void DataGroup::setUseVirtualLayout(bool on) {
    if (m_virtual == on) return;
    m_virtual = on;
    invalidate();
}

void DataGroup::setVirtualMargin(int px) {
    m_margin = px;
    invalidate();
}

void DataGroup::setHeader(QWidget* header) {
    if (m_header == header) return;
    // A replaced header is hidden and left without a parent, not deleted, so it belongs to the
    // caller again.
    if (m_header) {
        m_header->hide();
        m_header->setParent(nullptr);
    }
    m_header = header;
    if (header) {
        header->setParent(viewport());
        header->show();
    }
    invalidate();
}

void DataGroup::setHeaderHeight(int h) {
    m_headerHeight = h;
    invalidate();
}

int DataGroup::headerHeight() const {
    if (!m_header || m_orientation != Orientation::Vertical) return 0;
    // A negative height means the header's own size hint is used.
    return m_headerHeight >= 0 ? m_headerHeight : m_header->sizeHint().height();
}

int DataGroup::columns() const { return m_orientation == Orientation::Vertical ? m_columns : 1; }

int DataGroup::offsetX() const {
    if (!m_centered || m_orientation != Orientation::Vertical) return 0;
    // Content wider than the view gets no offset, so its left edge stays reachable by scrolling. A
    // view of 500 and content of 400 give 50.
    return qMax(0, (viewSize().width() - contentSize().width()) / 2);
}

// Gives the cell in content coordinates, before scrolling. With 3 columns, tiles of 100 by 50, a
// gap of 10 and no header or centring, index 5 is column 2 of row 1, at (220, 60). Rows of
// variable height take their top from offsets() and leave out the gap that each span includes.
QRect DataGroup::cellRect(int index) const {
    if (m_orientation == Orientation::Horizontal)
        return QRect(index * (m_tileWidth + m_gap), 0, m_tileWidth, m_tileHeight);
    if (variableRows()) {
        const QList<int>& off = offsets();
        if (index < 0 || index + 1 >= off.size()) return {};
        return QRect(offsetX(), headerHeight() + off[index], m_tileWidth,
                     off[index + 1] - off[index] - m_gap);
    }
    const int cols = columns();
    const int col = index % cols;
    const int row = index / cols;
    return QRect(offsetX() + col * (m_tileWidth + m_gap), headerHeight() + row * (m_tileHeight + m_gap),
                 m_tileWidth, m_tileHeight);
}

QSize DataGroup::contentSize() const {
    const int n = m_count;
    if (m_orientation == Orientation::Horizontal)
        return QSize(n == 0 ? 0 : n * m_tileWidth + (n - 1) * m_gap, m_tileHeight);
    if (variableRows()) return QSize(m_tileWidth, headerHeight() + (n == 0 ? 0 : offsets().at(n) - m_gap));
    const int cols = columns();
    // Rounds up, so a part-filled row counts: 7 items in 3 columns make 3 rows. No gap follows the
    // last row.
    const int rows = (n + cols - 1) / cols;
    return QSize(cols * m_tileWidth + (cols - 1) * m_gap,
                 headerHeight() + (rows == 0 ? 0 : rows * m_tileHeight + (rows - 1) * m_gap));
}

// Turns a viewport point into content coordinates and divides to find the candidate cell; the
// contains() test then rejects points in a gap. With tiles 100 wide and a gap of 10, x 105 gives
// column 0, whose cell ends at 99, so the answer is -1.
int DataGroup::indexAt(const QPoint& p) const {
    const QPoint c = p + QPoint(horizontalScrollPosition(), verticalScrollPosition());
    const int n = m_count;
    if (m_orientation == Orientation::Horizontal) {
        if (c.x() < 0) return -1;
        const int i = c.x() / (m_tileWidth + m_gap);
        return i < n && cellRect(i).contains(c) ? i : -1;
    }
    const int x = c.x() - offsetX();
    const int y = c.y() - headerHeight();
    if (x < 0 || y < 0) return -1;
    if (variableRows()) {
        const int i = rowAt(y);
        return n > 0 && cellRect(i).contains(c) ? i : -1;
    }
    const int col = x / (m_tileWidth + m_gap);
    if (col >= columns()) return -1;
    const int i = (y / (m_tileHeight + m_gap)) * columns() + col;
    return i < n && cellRect(i).contains(c) ? i : -1;
}

int DataGroup::verticalScrollPosition() const { return verticalScrollBar()->value(); }
void DataGroup::setVerticalScrollPosition(int y) {
    // The range may be stale while a relayout is queued, and the scroll bar clamps to it, so it is
    // brought up to date first.
    updateScrollBars();
    verticalScrollBar()->setValue(y);
}
int DataGroup::horizontalScrollPosition() const { return horizontalScrollBar()->value(); }
void DataGroup::setHorizontalScrollPosition(int x) {
    updateScrollBars();
    horizontalScrollBar()->setValue(x);
}

// Scrolls only as far as needed: a cell before the view is brought to its start, one past the view
// to its end, and a visible one causes no scrolling.
void DataGroup::ensureIndexIsVisible(int index) {
    if (index < 0 || index >= m_count) return;
    const QRect r = cellRect(index);
    if (m_orientation == Orientation::Horizontal) {
        const int x = horizontalScrollPosition();
        if (r.left() < x)
            setHorizontalScrollPosition(r.left());
        else if (r.right() > x + viewSize().width())
            setHorizontalScrollPosition(r.right() - viewSize().width());
    } else {
        const int y = verticalScrollPosition();
        if (r.top() < y)
            setVerticalScrollPosition(r.top());
        else if (r.bottom() > y + viewSize().height())
            setVerticalScrollPosition(r.bottom() - viewSize().height());
    }
}

QList<QWidget*> DataGroup::boundRenderers() const {
    // The hash has no order, so the indices are sorted to return the renderers in item order.
    QList<int> keys = m_bound.keys();
    std::sort(keys.begin(), keys.end());
    QList<QWidget*> out;
    for (int k : keys) out << m_bound.value(k);
    return out;
}

int DataGroup::rendererCount() const { return int(m_bound.size() + m_spare.size()); }

// Any index out of range clears the selection. Only bound renderers are told here; others learn
// their state in bind(). No signal is sent, since selectionChanged() is emitted only for taps.
void DataGroup::setSelectedIndex(int index) {
    if (index < -1 || index >= m_count) index = -1;
    if (index == m_selected) return;
    if (auto* d = dynamic_cast<DataRenderer*>(m_bound.value(m_selected))) d->setSelected(false);
    m_selected = index;
    if (auto* d = dynamic_cast<DataRenderer*>(m_bound.value(m_selected))) d->setSelected(true);
}

void DataGroup::setItemHeightFunction(HeightFunction f) {
    m_heightFunction = std::move(f);
    invalidate();
}

bool DataGroup::variableRows() const {
    // In any other layout the height function is ignored and the tile height applies.
    return m_heightFunction && m_orientation == Orientation::Vertical && columns() == 1;
}

// Holds the running top of each row plus one final end, so n items give n + 1 entries: heights 30
// and 50 with a gap of 10 give 0, 40, 100. Each row counts at least 1, which keeps the list rising
// for the binary search in rowAt(). A rebuild reads every item, even with the virtual layout on.
const QList<int>& DataGroup::offsets() const {
    if (m_offsetsDirty) {
        m_offsetsDirty = false;
        m_offsets.clear();
        m_offsets.reserve(m_count + 1);
        int y = 0;
        m_offsets.append(0);
        for (int i = 0; i < m_count; ++i) {
            y += qMax(1, m_heightFunction(itemAt(i))) + m_gap;
            m_offsets.append(y);
        }
    }
    return m_offsets;
}

// The row whose span holds a content y (below the header), clamped to the rows.
int DataGroup::rowAt(int y) const {
    const QList<int>& off = offsets();
    // Finds the first offset beyond y and steps back one. With offsets 0, 40, 100, y 45 stops at
    // 100 and gives row 1; y 150 runs off the end and is clamped to row 1.
    const auto it = std::upper_bound(off.begin(), off.end(), y);
    return qBound(0, int(it - off.begin()) - 1, qMax(0, m_count - 1));
}

void DataGroup::invalidate() {
    // Marked even when a pass is already queued, because the offsets may have been rebuilt since
    // then.
    m_offsetsDirty = true;
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A pass that ran in the meantime has cleared the flag, and the timer then has nothing to
        // do.
        if (m_pending) relayout();
    });
}

void DataGroup::validateNow() { relayout(); }

// Returns inclusive first and last indices. An empty list gives 0 and -1, which makes relayout()
// free every renderer and place none. With a step of 60, the default margin of one step, position
// 300, a view of 200 and 3 columns, the lines are 4 to 9 and the indices 12 to 29, cut to the last
// item.
QPair<int, int> DataGroup::wantedRange() const {
    const int n = m_count;
    if (n == 0) return {0, -1};
    if (!m_virtual) return {0, n - 1};
    const bool vertical = m_orientation == Orientation::Vertical;
    const int step = vertical ? m_tileHeight + m_gap : m_tileWidth + m_gap;
    const int margin = m_margin >= 0 ? m_margin : step;
    // Rows start below the header, so its height comes off the scroll position.
    const int pos = vertical ? verticalScrollPosition() - headerHeight() : horizontalScrollPosition();
    const int extent = vertical ? viewSize().height() : viewSize().width();
    if (variableRows()) {
        return {rowAt(qMax(0, pos - margin)), rowAt(qMax(0, pos + extent + margin))};
    }
    const int firstLine = qMax(0, (pos - margin) / step);
    const int lastLine = qMax(0, (pos + extent + margin) / step);
    const int cols = columns();
    const int first = firstLine * cols;
    const int last = qMin(n - 1, (lastLine + 1) * cols - 1);
    return {first, last};
}

// The renderer keeps its item while spare; reuse replaces it, or the end of relayout() clears it.
void DataGroup::release(int index) {
    QWidget* r = m_bound.take(index);
    if (!r) return;
    r->hide();
    m_spare.insert(m_keys.value(r), r);
}

// Prefers a spare widget made by the same kind of factory and builds a new one only when there is
// none. Null leaves the cell empty, and the next pass that wants it tries again.
QWidget* DataGroup::acquire(int index) {
    if (!m_rendererFunction) return nullptr;
    const Factory f = m_rendererFunction(itemAt(index));
    if (!f) return nullptr;
    const QString key = factoryKey(f);
    if (QWidget* r = m_spare.take(key)) return r;
    QWidget* r = f(viewport());
    if (!r) return nullptr;
    // place() works in viewport coordinates, so the widget must be a direct child of the viewport.
    if (r->parentWidget() != viewport()) r->setParent(viewport());
    ++m_madeCount;
    m_keys.insert(r, key);
    if (auto* d = dynamic_cast<DataRenderer*>(r)) d->m_owner = this;
    rendererCreated(r);
    emit rendererMade(r);
    return r;
}

void DataGroup::bind(QWidget* r, int index) {
    m_bound.insert(index, r);
    if (auto* d = dynamic_cast<DataRenderer*>(r)) {
        // The index is set before the data, so setData() can already read it.
        d->m_itemIndex = index;
        d->setData(itemAt(index));
        d->setSelected(index == m_selected);
    }
}

void DataGroup::place(QWidget* r, int index) {
    const QRect cell = cellRect(index).translated(-horizontalScrollPosition(), -verticalScrollPosition());
    if (r->geometry() != cell) r->setGeometry(cell);
    if (!r->isVisible()) r->show();
}

void DataGroup::relayout() {
    // Cleared first, so an invalidate() made during the pass queues another one.
    m_pending = false;
    // This comes before wantedRange() because a shrinking range can move the scroll position. Such
    // a move re-enters this method through scrollContentsBy(), before this pass has freed or
    // placed anything.
    updateScrollBars();
    const auto [first, last] = wantedRange();
    // Renderers whose cells left the range become spare first, so the cells
    // that entered it can take them.
    const QList<int> bound = m_bound.keys();
    // Walks a copy of the keys, because release() removes entries from m_bound.
    for (int i : bound)
        if (i < first || i > last) release(i);
    for (int i = first; i <= last; ++i) {
        QWidget* r = m_bound.value(i);
        if (!r) {
            r = acquire(i);
            if (!r) continue;
            bind(r, i);
        }
        place(r, i);
    }
    // Spare renderers that found no new item give theirs up and leave the
    // screen: a shorter list must not keep showing the cells of the longer.
    for (QWidget* s : std::as_const(m_spare)) {
        if (s->isVisible()) s->hide();
        auto* d = dynamic_cast<DataRenderer*>(s);
        // An index of -1 marks a spare that was already cleared, so it is not cleared again on
        // each pass.
        if (d && d->m_itemIndex != -1) {
            d->m_itemIndex = -1;
            d->setData(QVariant());
        }
    }
    if (m_header) {
        const QRect h(0, -verticalScrollPosition(), viewSize().width(), headerHeight());
        if (m_header->geometry() != h) m_header->setGeometry(h);
        // Renderers made later stack above the header, so it is raised again in each pass.
        m_header->raise();
    }
}

void DataGroup::updateScrollBars() {
    const QSize content = contentSize();
    const QSize view = viewSize();
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, qMax(0, content.height() - view.height()));
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - view.width()));
}

void DataGroup::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

void DataGroup::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    relayout();
}

// Cells are placed from the absolute scroll positions, so the distances passed in are not needed
// and the viewport's contents are not shifted.
void DataGroup::scrollContentsBy(int, int) {
    relayout();
    emit scrolled();
}

// Recognises taps from a left press and release that reach the viewport. Every tap on a cell emits
// itemClicked(), even on the selected one; selectionChanged() follows only when the selection
// moves to another index.
bool DataGroup::viewportEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) {
                m_pressed = true;
                m_pressPos = me->position().toPoint();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !m_pressed) break;
            m_pressed = false;
            const QPoint p = me->position().toPoint();
            // The distance is the sum of both axes: 5 across and 4 down make 9, which is over the
            // limit and no tap.
            if ((p - m_pressPos).manhattanLength() > TAP_SLOP) return true;
            const int index = indexAt(p);
            if (index < 0) return true;
            emit itemClicked(index);
            if (m_selectable && index != m_selected) {
                setSelectedIndex(index);
                emit selectionChanged(index);
            }
            return true;
        }
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}
