/*
 * Couples a horizontally scrolling list of spreads to a slider and keeps two numberings apart:
 * spread indexes in section order and item indexes in the list, which are mirrored for
 * right-to-left issues. Fill the strip before selecting, since setSpreads drops the selection and
 * listIndexOf checks indexes against the stored spreads. Slider moves scroll the list directly,
 * while list changes come back through syncSlider with the slider's signals blocked. Showing or
 * resizing the strip centres the selected spread again.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailStrip.h"
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/DataGroup.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailRenderer.h"

namespace {
QWidget* makeRenderer(QWidget* parent) { return new ThumbnailRenderer(parent); }
}  // namespace

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QWidget(parent) {
    m_list = new DataGroup(this);
    m_list->setOrientation(DataGroup::Orientation::Horizontal);
    m_list->setTileSize(ThumbnailRenderer::SPREAD_WIDTH, ThumbnailRenderer::RENDERER_HEIGHT);
    m_list->setGap(8);
    m_list->setUseVirtualLayout(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeRenderer; });
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFocusPolicy(Qt::NoFocus);
    const QString brand =
        QStringLiteral("#%1").arg(ThumbnailRenderer::highlightColor() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    m_slider->setStyleSheet(
        QStringLiteral(
            "QSlider::groove:horizontal{height:4px;background:#5a5a5a;border-radius:2px;}"
            "QSlider::sub-page:horizontal{background:%1;border-radius:2px;}"
            "QSlider::handle:horizontal{background:#f0f0f0;width:18px;margin:-7px 0;border-radius:9px;}")
            .arg(brand));
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int v) { m_list->setHorizontalScrollPosition(v); });
    connect(m_list, &DataGroup::scrolled, this, &ThumbnailStrip::syncSlider);
    connect(m_list->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ThumbnailStrip::syncSlider);
    listen(
        this, PageItemClickEvent::ITEM_CLICK,
        [this](Event& e) {
            // Stopped before the page is looked at, so a click without a page also ends here, but
            // emits nothing.
            e.stopPropagation();
            const auto& click = static_cast<PageItemClickEvent&>(e);
            if (click.item) emit pageTapped(click.item->pageInSection);
        },
        this);
}

void ThumbnailStrip::selectCurrentSpreadOf(const SectionPtr& section) {
    const double index = section ? section->currentSpreadIndex() : std::nan("");
    // NaN means no current spread and must be caught before the cast, because converting NaN to
    // int is undefined in C++.
    selectSpread(std::isnan(index) ? -1 : int(index));
}

void ThumbnailStrip::setSpreads(const QList<PageSpreadModelPtr>& spreads, bool rightToLeft) {
    m_spreads = spreads;
    m_rtl = rightToLeft;
    m_list->setSelectedIndex(-1);
    const int n = int(spreads.size());
    // The function holds its own copies of the list and its size, so it does not depend on later
    // changes to m_spreads. With five spreads read right to left, item 0 gets spread 4 and item 4
    // gets spread 0.
    m_list->setDataSource(n, [spreads, rightToLeft, n](int i) {
        return QVariant::fromValue(spreads.at(rightToLeft ? n - 1 - i : i));
    });
    m_list->validateNow();
    syncSlider();
}

void ThumbnailStrip::setTypicalItem(const PageSpreadModelPtr& spread) {
    const bool both = spread && spread->left && spread->right;
    m_list->setTileSize(both ? ThumbnailRenderer::SPREAD_WIDTH : ThumbnailRenderer::COLUMN_WIDTH,
                        ThumbnailRenderer::RENDERER_HEIGHT);
}

int ThumbnailStrip::listIndexOf(int spreadIndex) const {
    const int n = int(m_spreads.size());
    if (spreadIndex < 0 || spreadIndex >= n) return -1;
    return m_rtl ? n - 1 - spreadIndex : spreadIndex;
}

void ThumbnailStrip::selectSpread(int spreadIndex) {
    const int i = listIndexOf(spreadIndex);
    m_list->setSelectedIndex(i);
    // With no valid spread the selection is cleared and the scroll position stays where it was.
    if (i < 0) return;
    // The chosen spread comes to the middle of the list, as far as it scrolls.
    const QRect cell = m_list->cellRect(i);
    // A cell whose centre lies at x = 1563 in a viewport 1000 wide asks for position 1063.
    m_list->setHorizontalScrollPosition(cell.center().x() - m_list->viewport()->width() / 2);
    m_list->validateNow();
    syncSlider();
}

int ThumbnailStrip::selectedSpread() const {
    const int i = m_list->selectedIndex();
    const int n = int(m_spreads.size());
    if (i < 0) return -1;
    // Mirroring is its own inverse, so this is the same formula as in listIndexOf: of five
    // spreads, spread 1 is item 3 and item 3 is spread 1.
    return m_rtl ? n - 1 - i : i;
}

void ThumbnailStrip::syncSlider() {
    // Unblocked, setRange or setValue could emit valueChanged and scroll the list again from
    // within its own scroll notice. The range goes before the value because QSlider clamps the
    // value to its range.
    const QSignalBlocker block(m_slider);
    m_slider->setRange(0, m_list->horizontalScrollBar()->maximum());
    m_slider->setPageStep(qMax(1, m_list->viewport()->width()));
    m_slider->setSingleStep(m_list->tileWidth() + m_list->gap());
    m_slider->setValue(m_list->horizontalScrollPosition());
}

void ThumbnailStrip::resizeEvent(QResizeEvent*) {
    const int listH = qMax(0, height() - SLIDER_HEIGHT);
    m_list->setGeometry(0, 0, width(), listH);
    m_slider->setGeometry(16, listH, qMax(0, width() - 32), SLIDER_HEIGHT);
    recentre();
}

void ThumbnailStrip::showEvent(QShowEvent*) { recentre(); }

void ThumbnailStrip::recentre() {
    // The chosen spread was centred for the width the list had then (a
    // hidden strip learns its size only when shown): centre it again.
    if (selectedSpread() >= 0)
        selectSpread(selectedSpread());
    else
        syncSlider();
}
