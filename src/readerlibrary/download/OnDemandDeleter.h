#pragma once
// Deletes the on-demand assets of an issue from its issue folder.
#include "readerlibrary/download/OnDemandAssets.h"

class OnDemandDeleter : public OnDemandAssetWalker {
    Q_OBJECT
public:
    explicit OnDemandDeleter(std::shared_ptr<PublicationModel> pub, QObject* parent = nullptr);

protected:
    void handle(const QString& destination, const QString& path) override;
};
