/*
 * Lays the current section's spreads out in as many columns as the width allows and turns a tap on
 * a page into a go-to request passed to choose(). fillGrid copies the spreads into m_layouts and
 * fixes m_columns; cellOf relies on both, so its answers hold for the last fill. For Arabic issues
 * each row is mirrored, and the last row is padded with empty spreads. Wheel events are taken from
 * the list's viewport and turned into scroll steps here.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include <QWheelEvent>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/DataGroup.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/thumbnails/OldThumbnailItemRenderer.h"

namespace {
constexpr quint32 BODY_FILL = 0x303030;
constexpr int GAP = 12;
QWidget* makeRenderer(QWidget* parent) { return new OldThumbnailItemRenderer(parent); }
}  // namespace

ThumbnailView::ThumbnailView(QWidget* parent) : PagePickerScreen(BODY_FILL, parent) {
    m_container = new DataGroup(this);
    m_container->setOrientation(DataGroup::Orientation::Vertical);
    m_container->setTileSize(CELL_WIDTH, CELL_HEIGHT);
    m_container->setGap(GAP);
    m_container->setCentered(true);
    m_container->setUseVirtualLayout(true);
    m_container->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_container->setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeRenderer; });
    m_container->viewport()->installEventFilter(this);
    listen(
        this, PageItemClickEvent::ITEM_CLICK,
        [this](Event& e) {
            e.stopPropagation();
            const auto& click = static_cast<PageItemClickEvent&>(e);
            const PageModelPtr page = click.item;
            const SectionPtr section = page ? page->section.lock() : nullptr;
            // The page refers to its section weakly; once the section is gone no address can be
            // made, and the tap is dropped.
            if (!section) return;
            choose(GotoPageEvent::create(PageAddress::make(section->name, page->pageInSection)));
        },
        this);
}

ThumbnailView::~ThumbnailView() = default;

void ThumbnailView::fillGrid() {
    m_layouts.clear();
    const SectionPtr section = m_pub ? m_pub->currentSection() : nullptr;
    if (section) m_layouts = section->pageSpreads;
    const int avail = qMax(1, width() - 2 * GAP);
    // The last column needs no gap after it, hence the added GAP: a width of 1000 leaves 976, and
    // 988 / 452 gives 2 columns. A narrow view still gets one.
    m_columns = qMax(1, (avail + GAP) / (CELL_WIDTH + GAP));
    m_container->setRequestedColumnCount(m_columns);
    const QList<PageSpreadModelPtr> spreads = m_layouts;
    const int n = int(spreads.size());
    if (m_pub && m_pub->isArabic) {
        // Right to left: each row starts at the right; the last row's gaps lie on the left.
        const int cols = m_columns;
        const int rows = (n + cols - 1) / cols;
        m_container->setDataSource(rows * cols, [spreads, cols, n](int d) {
            // Mirrors the column within its row. Five spreads in three columns make six cells:
            // cells 0 to 2 show spreads 2, 1, 0, cell 3 is blank, and cells 4 and 5 show spreads 4
            // and 3.
            const int item = (d / cols) * cols + (cols - 1 - d % cols);
            return QVariant::fromValue(item < n ? spreads.at(item) : PageSpreadModelPtr());
        });
    } else {
        m_container->setDataSource(n, [spreads](int i) { return QVariant::fromValue(spreads.at(i)); });
    }
    m_container->setVerticalScrollPosition(0);
    m_container->validateNow();
    update();
}

int ThumbnailView::cellOf(int spreadIndex) const {
    const int n = int(m_layouts.size());
    if (spreadIndex < 0 || spreadIndex >= n) return -1;
    if (!(m_pub && m_pub->isArabic)) return spreadIndex;
    const int cols = qMax(1, m_columns);
    // Must stay the same mirroring as in fillGrid: with three columns, spread 3 is in cell 5.
    return (spreadIndex / cols) * cols + (cols - 1 - spreadIndex % cols);
}

void ThumbnailView::resizeEvent(QResizeEvent* e) {
    PagePickerScreen::resizeEvent(e);
    m_container->setGeometry(0, TOP_BAR, width(), qMax(0, height() - TOP_BAR));
    const int avail = qMax(1, width() - 2 * GAP);
    // Refilling scrolls back to the top, so it happens only when the column count really changes.
    // The formula has to match the one in fillGrid, or the grid would be refilled needlessly or
    // too late.
    if (qMax(1, (avail + GAP) / (CELL_WIDTH + GAP)) != m_columns && isActive()) fillGrid();
}

QString ThumbnailView::heading() const {
    const SectionPtr section = m_pub ? m_pub->currentSection() : nullptr;
    return section ? section->name : QString();
}

Qt::Alignment ThumbnailView::headingAlignment() const {
    return m_pub && m_pub->isArabic ? Qt::AlignRight : Qt::AlignLeft;
}

bool ThumbnailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container->viewport() && event->type() == QEvent::Wheel) {
        const int maxPos = qMax(0, m_container->contentSize().height() - m_container->viewport()->height());
        m_container->setVerticalScrollPosition(
            wheelStep(m_container->verticalScrollPosition(), maxPos, static_cast<QWheelEvent*>(event)));
        // Reporting the event as handled keeps the list from scrolling a second time for the same
        // wheel turn.
        return true;
    }
    return PagePickerScreen::eventFilter(watched, event);
}
