#pragma once
// The thumbnail screen: a full-screen view over the viewer listing the
// spreads of the current section in a vertically scrolling grid
// (a virtual data group of OldThumbnailItemRenderer cells), laid out right
// to left for an issue read right to left. Pushed with the Publication
// (PublicationPtr) as data. A tap on a page keeps a GotoPageEvent with its
// address, emits pageChosen and pops the view (slide down, uncovering); the
// close button and the back key pop it without a request.
// createReturnObject() hands the request (std::shared_ptr<GotoPageEvent>)
// or nothing to the screen beneath.
#include <QList>
#include "readerlibrary/pubViewing/thumbnails/PagePickerScreen.h"

class DataGroup;

class ThumbnailView : public PagePickerScreen {
    Q_OBJECT
public:
    static constexpr int CELL_WIDTH = 440;
    static constexpr int CELL_HEIGHT = 300;

    explicit ThumbnailView(QWidget* parent = nullptr);
    ~ThumbnailView() override;

    PublicationPtr pub() const { return m_pub; }
    DataGroup* container() const { return m_container; }
    const QList<PageSpreadModelPtr>& layouts() const { return m_layouts; }
    // The grid cell of a spread of the section (its index in layouts()), or -1.
    int cellOf(int spreadIndex) const;

protected:
    void rebuild() override { fillGrid(); }
    QString heading() const override;
    Qt::Alignment headingAlignment() const override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();

    DataGroup* m_container;
    QList<PageSpreadModelPtr> m_layouts;
    int m_columns = 0;
};
