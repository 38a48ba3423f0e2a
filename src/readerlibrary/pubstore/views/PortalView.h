#pragma once
// The portal screen (an embedded web view) shown in a tab. No data gives the portal URL of the app properties, "secondPortalUrl" the second portal URL, any other text is itself the address. The store screens fill it in.
#include "readerlibrary/components/PlaceholderScreen.h"

class PortalView : public StorePlaceholderScreen {
    Q_OBJECT
public:
    explicit PortalView(QWidget* parent = nullptr);

    // The address the data names.
    QString address() const;

protected:
    void dataChanged() override;
};
