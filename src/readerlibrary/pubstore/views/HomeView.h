#pragma once
// Web-view screen of the local home page (view data "home") or of the help pages (view data "help"). Pushed with the navigator context "slideup" it covers the tab bar. The store screens fill in the page loading.
#include "readerlibrary/components/PlaceholderScreen.h"

class HomeView : public StorePlaceholderScreen {
    Q_OBJECT
public:
    explicit HomeView(QWidget* parent = nullptr);

protected:
    void dataChanged() override;
    void addedToStageHandler() override;
};
