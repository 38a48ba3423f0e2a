#pragma once
// The horizontal list of spreads with its slider, shared by the thumbnail
// drawer and the page-picker callout. The list is a virtual data group: a
// section of any length makes renderers only for the spreads in view. In an
// issue read right to left the spreads run from right to left (the first
// spread is the last item of the list).
//
// The slider's value is the list's horizontal scroll position in pixels:
// moving it scrolls the list, and scrolling the list or selecting a spread
// moves it.
//
// A tap on a page ends the renderer's item-click notice here and emits
// pageTapped with the page's number in its section.
#include <QList>
#include <QWidget>
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/issue/Section.h"

class DataGroup;
class QSlider;

class ThumbnailStrip : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailStrip(QWidget* parent = nullptr);

    // The spreads shown, in section order; no selection.
    void setSpreads(const QList<PageSpreadModelPtr>& spreads, bool rightToLeft);
    const QList<PageSpreadModelPtr>& spreads() const { return m_spreads; }
    // Sizes every cell like the renderer of this spread (two pages or one).
    void setTypicalItem(const PageSpreadModelPtr& spread);
    // Selects the spread of that index in section order (-1: none) and
    // scrolls it into view.
    void selectSpread(int spreadIndex);
    int selectedSpread() const;
    // Selects the spread the section shows now (none without a section or
    // a current spread).
    void selectCurrentSpreadOf(const SectionPtr& section);

    // The list index of a spread in section order, and back.
    int listIndexOf(int spreadIndex) const;

    DataGroup* list() const { return m_list; }
    QSlider* slider() const { return m_slider; }

    static constexpr int SLIDER_HEIGHT = 28;

signals:
    // A page was tapped: its number within its section, from 1.
    void pageTapped(int pageInSection);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void syncSlider();
    void recentre();

    DataGroup* m_list;
    QSlider* m_slider;
    QList<PageSpreadModelPtr> m_spreads;
    bool m_rtl = false;
};
