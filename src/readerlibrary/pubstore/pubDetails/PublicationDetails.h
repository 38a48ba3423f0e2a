#pragma once
// The issue-details popup; its opener sets `pub` before opening it over the
// application. It dispatches on itself a PubEvent "viewPublication" (then
// closes without commit) or "downloadPublication" (and stays open); when its
// issue is deleted it closes with commit true and the "pubDeleted" PubEvent
// as data (std::shared_ptr<PubEvent> in the close data). The library screens
// fill in its content.
#include "readerlibrary/components/GenericPopupContainer.h"
#include <memory>

class PublicationModel;

class PublicationDetails : public GenericPopupContainer {
    Q_OBJECT
public:
    explicit PublicationDetails(QWidget* parent = nullptr);

    std::shared_ptr<PublicationModel> pub;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
