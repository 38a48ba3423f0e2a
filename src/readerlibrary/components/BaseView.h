#pragma once
// The base of the store-side screens (portal, store, home, bookshelf): each
// time such a screen is added to the stage, phones are locked to portrait.
// The issue viewer is not a BaseView and unlocks the orientation itself.
#include "View.h"

class BaseView : public View {
    Q_OBJECT
public:
    explicit BaseView(QWidget* parent = nullptr);

protected:
    // Runs each time the view is added to the stage; subclasses that extend
    // it call the base.
    virtual void addedToStageHandler();
    void addedToStage() override;
};
