#pragma once
// The thumbnail drawer: a strip at the bottom of the viewer screen listing
// the spreads of the current section, the spread on screen selected and
// kept in view while the pages turn. A tap on a page sends a bubbling
// GotoPageEvent with its address ("section:pageInSection") and emits
// pageChosen with the same address. Taps and swipes on the drawer stay in
// the drawer: they neither show or hide the viewer's bars nor turn pages.
//
//   auto* drawer = new ThumbnailDrawer(viewer);
//   drawer->setSection(pub->currentSection());
#include <QWidget>
#include <memory>
#include "readerlibrary/pubViewing/issue/Section.h"

class DataGroup;
class QSlider;
class ThumbnailStrip;

class ThumbnailDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int DRAWER_HEIGHT = 310;

    ThumbnailDrawer(QWidget* parent = nullptr);
    ~ThumbnailDrawer() override;

    SectionPtr section() const { return m_section.lock(); }
    // Shows another section's spreads; the same section again does nothing.
    void setSection(const SectionPtr& section);

    DataGroup* list() const;
    QSlider* slider() const;
    ThumbnailStrip* strip() const { return m_strip; }

    QSize sizeHint() const override;

signals:
    void pageChosen(const QString& pageAddress);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void detachSection();
    void selectCurrent();

    ThumbnailStrip* m_strip;
    std::weak_ptr<Section> m_section;
    int m_listenerId = 0;
};
