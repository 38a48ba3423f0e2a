/*
 * Feeds a section's entries to the virtual data group and sends the go-to for a chosen page.
 * Right-to-left order is made by mirroring indexes when an item is asked for; the stored entries
 * keep their order. Code that starts from an entry's number therefore needs listIndexOf() to find
 * its item.
 */
#include "readerlibrary/pubViewing/toc/TocSectionList.h"
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/toc/TocEntryRenderer.h"

namespace {
QWidget* makeRenderer(QWidget* parent) { return new TocEntryRenderer(parent); }
}  // namespace

TocSectionList::TocSectionList(QWidget* parent) : DataGroup(parent) {
    setOrientation(Orientation::Horizontal);
    setTileSize(TocEntryRenderer::ENTRY_WIDTH, TocEntryRenderer::ENTRY_HEIGHT);
    setGap(6);
    setUseVirtualLayout(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(
        QStringLiteral("QScrollBar:horizontal{height:6px;background:transparent;}"
                       "QScrollBar::handle:horizontal{background:#6a6a6a;border-radius:3px;min-width:30px;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{width:0;}"));
    setRendererFunction([](const QVariant&) -> DataGroup::Factory { return &makeRenderer; });
}

void TocSectionList::setEntries(const QList<TableOfContentsEntry>& entries, bool rightToLeft) {
    m_entries = entries;
    m_rtl = rightToLeft;
    const int n = int(entries.size());
    // The function holds its own copy of the list and the direction, so it does not depend on the
    // members.
    setDataSource(n, [entries, rightToLeft, n](int i) {
        return QVariant::fromValue(entries.at(rightToLeft ? n - 1 - i : i));
    });
}

int TocSectionList::listIndexOf(int entryIndex) const {
    const int n = int(m_entries.size());
    if (entryIndex < 0 || entryIndex >= n) return -1;
    // Of five entries read right to left, entry 0 is item 4 and entry 4 is item 0.
    return m_rtl ? n - 1 - entryIndex : entryIndex;
}

void TocSectionList::dispatchGoto(const QString& address) {
    const auto go = GotoPageEvent::create(address);
    if (!go) return;
    // Emitted before the dispatch, so directly connected slots hear of the choice before the
    // event's handlers act on it.
    emit pageChosen(address);
    EventDispatcher::dispatch(this, *go);
}
