#pragma once
// The grid of the store and the bookshelf: a data group whose issue renderers
// ask, through it, for the application's issue requests (bubbling PubEvents).
#include "platform/ui/DataGroup.h"
#include "readerlibrary/models/PublicationModel.h"

class PubDataGroupBase : public DataGroup {
    Q_OBJECT
public:
    explicit PubDataGroupBase(QWidget* parent = nullptr);

    // "showPublicationDetails": the application opens the details popup.
    void dispatchPubDetails(const PublicationModelPtr& pub);
    // "viewPublication": the application opens the issue.
    void dispatchViewPub(const PublicationModelPtr& pub);
    // "deletePublication".
    void dispatchDeletePub(const PublicationModelPtr& pub);
    // "clearDownloadedContent".
    void dispatchClearDownloadedContent(const PublicationModelPtr& pub);

private:
    void dispatchPub(const PublicationModelPtr& pub, const QString& type);
};
