#pragma once
// The viewer screen, pushed with the issue (std::shared_ptr<PublicationModel> in the view data). Setting the data marks the viewer open (viewingPublication of AP); leaving the stage marks it closed. The viewer fills it in.
#include "components/PlaceholderScreen.h"

class Pubview : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit Pubview(QWidget* parent = nullptr);

protected:
    void dataChanged() override;
    void removedFromStage() override;
};
