#pragma once
// The row of a section's table-of-contents entries: a horizontal virtual
// data group (renderers only for the entries in view), each entry drawn by
// a TocEntryRenderer, on a transparent background, never scrolling
// vertically. In an issue read right to left the entries run from right to
// left: the first entry is the rightmost item.
#include <QList>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/pubViewing/issue/TableOfContentsEntry.h"

class TocSectionList : public DataGroup {
    Q_OBJECT
public:
    explicit TocSectionList(QWidget* parent = nullptr);

    void setEntries(const QList<TableOfContentsEntry>& entries, bool rightToLeft);
    const QList<TableOfContentsEntry>& entries() const { return m_entries; }
    bool isRightToLeft() const { return m_rtl; }
    // The list index of an entry in manifest order.
    int listIndexOf(int entryIndex) const;

    // Sends a bubbling GotoPageEvent with the page address (a text that is
    // no page address is logged and sends nothing) and emits pageChosen.
    void dispatchGoto(const QString& address);

signals:
    void pageChosen(const QString& pageAddress);

private:
    QList<TableOfContentsEntry> m_entries;
    bool m_rtl = false;
};
