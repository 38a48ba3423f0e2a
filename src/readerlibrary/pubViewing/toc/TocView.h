#pragma once
// The table of contents: a full-screen view over the viewer listing the
// sections of the issue one under the other, each with its row of entries
// (TocSectionGroup). Pushed with the Publication (PublicationPtr) as data;
// null is ignored. A go-to from a section's name or an entry is kept,
// announced with pageChosen, and the view pops itself (slide down,
// uncovering); the close button and the back key pop it without a request.
// createReturnObject() hands the request (std::shared_ptr<GotoPageEvent>)
// or nothing to the screen beneath. The blocks are made anew at each
// activation.
#include <QList>
#include <memory>
#include "platform/ui/View.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

class GotoPageEvent;
class PickerCloseButton;
class QScrollArea;
class QVBoxLayout;
class TocSectionGroup;

class TocView : public View {
    Q_OBJECT
public:
    static constexpr int TOP_BAR = 64;
    // Pixels per unit of wheel delta: one notch is 40 units, moved twice over.
    static constexpr int WHEEL_UNITS_PER_NOTCH = 40;

    explicit TocView(QWidget* parent = nullptr);
    ~TocView() override;

    PublicationPtr publication() const { return m_pub; }
    QVariant createReturnObject() override;
    bool backKeyPressed() override;

    QScrollArea* scroller() const { return m_scroller; }
    QWidget* container() const { return m_container; }
    QList<TocSectionGroup*> groups() const;
    PickerCloseButton* closeBtn() const { return m_closeBtn; }
    std::shared_ptr<GotoPageEvent> gtpe() const { return m_gtpe; }
    const ViewTransition& slideViewTransition() const { return m_slideViewTransition; }

signals:
    void pageChosen(const QString& pageAddress);

protected:
    void dataChanged() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void popSelf();

    PublicationPtr m_pub;
    QScrollArea* m_scroller;
    QWidget* m_container;
    QVBoxLayout* m_layout;
    PickerCloseButton* m_closeBtn;
    std::shared_ptr<GotoPageEvent> m_gtpe;
    ViewTransition m_slideViewTransition;
    int m_gotoListener = 0;
    bool m_popping = false;
};
