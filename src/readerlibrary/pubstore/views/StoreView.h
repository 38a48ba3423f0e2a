#pragma once
// The store screen. Pushed with the data record {selectedContainerId} it shows that container; as a tab's first view (no data) the store's root. The store screens fill it in.
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/PlaceholderScreen.h"

class StoreView : public StorePlaceholderScreen {
    Q_OBJECT
public:
    explicit StoreView(QWidget* parent = nullptr);

    // The screen's app bar.
    AppBar* toolbar = nullptr;

protected:
    void dataChanged() override;
};
