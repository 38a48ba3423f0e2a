#pragma once
// The store screen. Pushed with the data record {selectedContainerId} it shows that container; as a tab's first view (no data) the store's root. The store screens fill it in.
#include "components/PlaceholderScreen.h"

class StoreView : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit StoreView(QWidget* parent = nullptr);

    // Empties a visible search field of its app bar (the tab change asks for it).
    void clearSearch();
    int clearSearchCalls = 0;

protected:
    void dataChanged() override;
};
