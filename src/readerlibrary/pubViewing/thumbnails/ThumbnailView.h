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
#include <memory>
#include "platform/ui/View.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

class DataGroup;
class GotoPageEvent;
class PickerCloseButton;

class ThumbnailView : public View {
    Q_OBJECT
public:
    static constexpr int CELL_WIDTH = 440;
    static constexpr int CELL_HEIGHT = 300;
    static constexpr int TOP_BAR = 64;
    // Pixels the grid moves per unit of wheel delta (one notch is 40 units).
    static constexpr int WHEEL_UNITS_PER_NOTCH = 40;

    explicit ThumbnailView(QWidget* parent = nullptr);
    ~ThumbnailView() override;

    PublicationPtr pub() const { return m_pub; }
    QVariant createReturnObject() override;
    bool backKeyPressed() override;

    DataGroup* container() const { return m_container; }
    PickerCloseButton* closeBtn() const { return m_closeBtn; }
    const QList<PageSpreadModelPtr>& layouts() const { return m_layouts; }
    std::shared_ptr<GotoPageEvent> gtpe() const { return m_gtpe; }
    const ViewTransition& slideViewTransition() const { return m_slideViewTransition; }
    // The grid cell of a spread of the section (its index in layouts()), or -1.
    int cellOf(int spreadIndex) const;

signals:
    void pageChosen(const QString& pageAddress);

protected:
    void dataChanged() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    void popSelf();

    PublicationPtr m_pub;
    DataGroup* m_container;
    PickerCloseButton* m_closeBtn;
    QList<PageSpreadModelPtr> m_layouts;
    std::shared_ptr<GotoPageEvent> m_gtpe;
    ViewTransition m_slideViewTransition;
    int m_columns = 0;
    bool m_popping = false;
};
