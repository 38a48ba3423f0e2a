#pragma once
// The bookshelf's settings panel, opened by the app bar's library-settings
// button (made anew for every tap, not modal, anchored at the button): after
// how many days downloaded issues are deleted automatically, or never.
//
// The choices are AP::autoDeleteOptions: its first entry (-1) reads
// "bookshelf.menu.autoDeleteNever", each further one "<n> " followed by
// "bookshelf.menu.autoDeleteDays". Selecting an entry stores its day count
// (-1 for never) under "autoDeleteValue" in "rzstore" and flushes the store
// at once. Opening writes nothing; it selects the entry of the stored value,
// or "never" when none matches (a stored period no longer offered stays in
// force until the reader chooses).
#include <QList>
#include "platform/ui/Callout.h"

class LocalStore;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QVBoxLayout;

class BookshelfSettingsCallout : public Callout {
    Q_OBJECT
public:
    static constexpr int DEFAULT_WIDTH = 300;

    explicit BookshelfSettingsCallout(QWidget* parent = nullptr);

    LocalStore* so = nullptr;
    QLabel* titleText = nullptr;
    QLabel* helpText = nullptr;
    // The list of choices; exactly one entry is selected.
    QWidget* spinner = nullptr;

    // The entries as shown, and the day count each stores.
    QStringList entryTexts() const;
    QList<int> entryDays() const { return m_days; }
    int selectedIndex() const;
    // The reader selects an entry.
    void selectEntry(int index);
    QAbstractButton* entryButton(int index) const;

    QSize sizeHint() const override;

protected:
    void opened() override;

private:
    void buildEntries();
    void applyLook(QAbstractButton* b) const;

    QVBoxLayout* m_entriesLayout = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<int> m_days;
};
