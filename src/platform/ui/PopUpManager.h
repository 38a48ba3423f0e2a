#pragma once
// The popup layer over the application window (the stage): popups lie above
// the views in the order they were opened; a modal one has a blocker beneath
// it that takes presses meant for whatever lies under it. The manager routes
// a press outside the topmost popup and the back key to that popup only.
// A press outside that closes the topmost popup ends there, with its moves
// and release: it never also presses what lies beneath, modal popup or not.
//
// Popups and blockers are child widgets of the stage, so requests that a
// popup dispatches bubble through the stage like those of a view.
#include <QList>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class Popup;

class PopUpManager : public QObject {
    Q_OBJECT
public:
    // The stage: the top-level application widget popups open over.
    static void setStage(QWidget* stage);
    static QWidget* stage();

    static void addPopUp(Popup* popup, QWidget* owner, bool modal);
    static void removePopUp(Popup* popup);
    // Centres the popup over its owner (the stage when it has none).
    static void centerPopUp(Popup* popup);
    // Closes every open popup, topmost first, without commit.
    static void removeAll();

    // Open popups, the first opened first.
    static QList<Popup*> popUps();
    static Popup* topmost();

    // The back key reached the stage: true when a popup took it.
    static bool handleBackKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PopUpManager();
    static PopUpManager& self();
    void layoutBlockers();
    static bool isFollowUpOfPress(QEvent::Type type);
    QPointer<QWidget> m_stage;
    QList<QPointer<Popup>> m_popups;
    QList<QPointer<QWidget>> m_blockers;  // one per popup, null for non-modal ones
    ulong m_lastPressTimestamp = 0;
    QPointF m_lastPressPosition{-1e9, -1e9};
    // Between a press that closed a popup and its release: the moves and the
    // release are kept from the widget that lay beneath.
    bool m_swallowingPress = false;
};
