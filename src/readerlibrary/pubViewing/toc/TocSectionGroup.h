#pragma once
// One section's block of the table of contents: its name (a tap goes to
// page 1 of the section), the row of its entries (TocSectionList) with a
// slider under it while the row is wider than the screen, and a rule that
// closes the block (a section without entries: its name and the rule). A name in Arabic script runs right to
// left and is right-aligned; in an issue read right to left the row and its slider run from right to left.
#include <QWidget>
#include "readerlibrary/pubViewing/issue/Section.h"

class QLabel;
class QSlider;
class TocSectionList;

class TocSectionGroup : public QWidget {
    Q_OBJECT
public:
    explicit TocSectionGroup(QWidget* parent = nullptr);

    SectionPtr section() const { return m_section; }
    void setSection(const SectionPtr& section);
    // The row's content is wider than the row.
    bool hasScrollableContent() const { return m_hasScrollableContent; }

    QLabel* title() const { return m_title; }
    TocSectionList* list() const { return m_list; }
    QSlider* slider() const { return m_slider; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measure();
    void syncSlider();
    void layoutParts();
    int rowHeight() const;

    SectionPtr m_section;
    QLabel* m_title;
    TocSectionList* m_list;
    QSlider* m_slider;
    bool m_hasScrollableContent = false;
    bool m_titlePressed = false;
};
