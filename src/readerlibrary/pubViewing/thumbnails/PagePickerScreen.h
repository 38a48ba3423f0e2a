#pragma once
// The frame the full-screen page pickers share (the thumbnail screen and the
// table of contents): a dark top bar with a heading and the close button
// over a body, pushed with the Publication (PublicationPtr) as data (anything
// else is ignored). The content is made anew at each activation (rebuild()).
// A chosen page is kept as a GotoPageEvent, announced with pageChosen, and
// the screen pops itself (slide down, uncovering); the close button and the
// back key pop it without a request. createReturnObject() hands the request
// (std::shared_ptr<GotoPageEvent>) or nothing to the screen beneath.
#include <memory>
#include "platform/ui/View.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

class GotoPageEvent;
class PickerCloseButton;
class QWheelEvent;

class PagePickerScreen : public View {
    Q_OBJECT
public:
    static constexpr int TOP_BAR = 64;
    // Pixels the content moves per unit of wheel delta (one notch is 40
    // units), moved twice over.
    static constexpr int WHEEL_UNITS_PER_NOTCH = 40;

    ~PagePickerScreen() override;

    PublicationPtr publication() const { return m_pub; }
    QVariant createReturnObject() override;
    bool backKeyPressed() override;

    PickerCloseButton* closeBtn() const { return m_closeBtn; }
    std::shared_ptr<GotoPageEvent> gtpe() const { return m_gtpe; }
    const ViewTransition& slideViewTransition() const { return m_slideViewTransition; }

signals:
    void pageChosen(const QString& pageAddress);

protected:
    PagePickerScreen(quint32 bodyFill, QWidget* parent);

    // Makes the content for the publication (which may be null).
    virtual void rebuild() = 0;
    virtual QString heading() const = 0;
    virtual Qt::Alignment headingAlignment() const { return Qt::AlignLeft; }

    // Keeps the request, announces it and pops the screen; ignored while popping.
    void choose(std::shared_ptr<GotoPageEvent> request);
    bool popping() const { return m_popping; }
    // The scroll position after a wheel event: twice the wheel's delta, or
    // `pos` itself when that would pass 0 or `maxPos`.
    static int wheelStep(int pos, int maxPos, const QWheelEvent* event);

    void dataChanged() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

    PublicationPtr m_pub;

private:
    void popSelf();

    quint32 m_bodyFill;
    PickerCloseButton* m_closeBtn;
    std::shared_ptr<GotoPageEvent> m_gtpe;
    ViewTransition m_slideViewTransition;
    bool m_popping = false;
};
