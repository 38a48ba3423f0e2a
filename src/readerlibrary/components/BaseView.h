#pragma once
// The base of the store-side screens (portal, store, home, bookshelf): each
// time such a screen is added to the stage, phones are locked to portrait.
// The issue viewer is not a BaseView and unlocks the orientation itself.
// A view covered by another stays on this toolkit's stage, so the lock is
// also taken again when the view becomes the visible one once more.
#include "platform/ui/View.h"

class BaseView : public View {
    Q_OBJECT
public:
    explicit BaseView(QWidget* parent = nullptr);

protected:
    // Runs each time the view is added to the stage; subclasses that extend
    // it call the base.
    virtual void addedToStageHandler();
    void addedToStage() override;
    void activated() override;
    void deactivated() override;

private:
    static void lockPortraitOnPhones();
    bool m_covered = false;
};
