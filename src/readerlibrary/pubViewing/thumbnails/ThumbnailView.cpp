#include "readerlibrary/pubViewing/thumbnails/ThumbnailView.h"
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/thumbnails/OldThumbnailItemRenderer.h"
#include "readerlibrary/pubViewing/thumbnails/PickerCloseButton.h"

namespace {
constexpr quint32 TOP_FILL = 0x1E1E1E;
constexpr quint32 BODY_FILL = 0x303030;
constexpr int GAP = 12;
QWidget* makeRenderer(QWidget* parent) { return new OldThumbnailItemRenderer(parent); }
}  // namespace

ThumbnailView::ThumbnailView(QWidget* parent)
    : View(parent), m_slideViewTransition(ViewTransition::slideDownUncover()) {
    setTitle(QString());
    setTabBarVisible(false);
    m_container = new DataGroup(this);
    m_container->setOrientation(DataGroup::Orientation::Vertical);
    m_container->setTileSize(CELL_WIDTH, CELL_HEIGHT);
    m_container->setGap(GAP);
    m_container->setCentered(true);
    m_container->setUseVirtualLayout(true);
    m_container->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_container->setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeRenderer; });
    m_container->viewport()->installEventFilter(this);
    m_closeBtn = new PickerCloseButton(this);
    connect(m_closeBtn, &NavbarButton::clicked, this, [this] {
        m_gtpe.reset();
        popSelf();
    });
    listen(
        this, PageItemClickEvent::ITEM_CLICK,
        [this](Event& e) {
            e.stopPropagation();
            const auto& click = static_cast<PageItemClickEvent&>(e);
            const PageModelPtr page = click.item;
            const SectionPtr section = page ? page->section.lock() : nullptr;
            if (!section || m_popping) return;
            const QString address = PageAddress::make(section->name, page->pageInSection);
            m_gtpe = GotoPageEvent::create(address);
            if (!m_gtpe) return;
            emit pageChosen(address);
            popSelf();
        },
        this);
}

ThumbnailView::~ThumbnailView() = default;

void ThumbnailView::dataChanged() {
    const auto pub = data().value<PublicationPtr>();
    if (!pub) return;  // anything else leaves the screen as it was
    m_pub = pub;
    if (isActive()) fillGrid();
}

void ThumbnailView::activated() { fillGrid(); }

void ThumbnailView::fillGrid() {
    m_layouts.clear();
    const SectionPtr section = m_pub ? m_pub->currentSection() : nullptr;
    if (section) m_layouts = section->pageSpreads;
    const int avail = qMax(1, width() - 2 * GAP);
    m_columns = qMax(1, (avail + GAP) / (CELL_WIDTH + GAP));
    m_container->setRequestedColumnCount(m_columns);
    const QList<PageSpreadModelPtr> spreads = m_layouts;
    const int n = int(spreads.size());
    if (m_pub && m_pub->isArabic) {
        // Right to left: each row starts at the right; the last row's gaps lie on the left.
        const int cols = m_columns;
        const int rows = (n + cols - 1) / cols;
        m_container->setDataSource(rows * cols, [spreads, cols, n](int d) {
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
    return (spreadIndex / cols) * cols + (cols - 1 - spreadIndex % cols);
}

QVariant ThumbnailView::createReturnObject() {
    if (!m_gtpe) return {};
    return QVariant::fromValue(m_gtpe);
}

bool ThumbnailView::backKeyPressed() {
    m_gtpe.reset();
    popSelf();
    return true;
}

void ThumbnailView::popSelf() {
    if (m_popping) return;
    ViewNavigator* nav = navigator();
    if (!nav) return;
    m_popping = true;
    nav->popView(m_slideViewTransition);
}

void ThumbnailView::resizeEvent(QResizeEvent*) {
    m_closeBtn->move(width() - PickerCloseButton::SIZE - 12, (TOP_BAR - PickerCloseButton::SIZE) / 2);
    m_container->setGeometry(0, TOP_BAR, width(), qMax(0, height() - TOP_BAR));
    const int avail = qMax(1, width() - 2 * GAP);
    if (qMax(1, (avail + GAP) / (CELL_WIDTH + GAP)) != m_columns && isActive()) fillGrid();
}

void ThumbnailView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), TOP_BAR), QColor::fromRgb(TOP_FILL));
    p.fillRect(QRect(0, TOP_BAR, width(), height() - TOP_BAR), QColor::fromRgb(BODY_FILL));
    const SectionPtr section = m_pub ? m_pub->currentSection() : nullptr;
    if (!section) return;
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    const QRect title(20, 0, width() - 40 - PickerCloseButton::SIZE, TOP_BAR);
    p.drawText(title, Qt::AlignVCenter | (m_pub->isArabic ? Qt::AlignRight : Qt::AlignLeft),
               p.fontMetrics().elidedText(section->name, Qt::ElideRight, title.width()));
}

bool ThumbnailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container->viewport() && event->type() == QEvent::Wheel) {
        // The grid moves by twice the wheel's delta, and not at all when that
        // would pass its top or its end.
        const auto* we = static_cast<QWheelEvent*>(event);
        const double delta = we->angleDelta().y() / 120.0 * WHEEL_UNITS_PER_NOTCH;
        const int maxPos = qMax(0, m_container->contentSize().height() - m_container->viewport()->height());
        const int pos = int(std::trunc(double(m_container->verticalScrollPosition()) - 2 * delta));
        if (pos >= 0 && pos <= maxPos) m_container->setVerticalScrollPosition(pos);
        return true;
    }
    return View::eventFilter(watched, event);
}
