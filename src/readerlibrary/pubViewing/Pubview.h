#pragma once
// The viewer screen, pushed with the issue (std::shared_ptr<PublicationModel> in the view data). Setting the data marks the viewer open on that issue (viewingPublication of AP, the catalogue service's open issue, which automatic deletion spares); leaving the stage marks it closed. The viewer fills it in.
#include "readerlibrary/components/PlaceholderScreen.h"
#include <memory>

class PublicationModel;

class Pubview : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit Pubview(QWidget* parent = nullptr);

    // The issue shown, from the view data (nullptr when none was given).
    std::shared_ptr<PublicationModel> pub() const;

protected:
    void dataChanged() override;
    void removedFromStage() override;
};
