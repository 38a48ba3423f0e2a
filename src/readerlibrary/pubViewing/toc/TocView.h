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
#include "readerlibrary/pubViewing/thumbnails/PagePickerScreen.h"

class QScrollArea;
class QVBoxLayout;
class TocSectionGroup;

class TocView : public PagePickerScreen {
    Q_OBJECT
public:
    explicit TocView(QWidget* parent = nullptr);
    ~TocView() override;

    QScrollArea* scroller() const { return m_scroller; }
    QWidget* container() const { return m_container; }
    QList<TocSectionGroup*> groups() const;

protected:
    void rebuild() override { build(); }
    QString heading() const override { return tr("Contents"); }
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();

    QScrollArea* m_scroller;
    QWidget* m_container;
    QVBoxLayout* m_layout;
    int m_gotoListener = 0;
};
