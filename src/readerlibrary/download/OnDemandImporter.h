#pragma once
// Copies the on-demand assets of an issue imported from a folder (desktop)
// from that folder (the base URL, a file URL) into the issue folder.
#include "readerlibrary/download/OnDemandAssets.h"

class OnDemandImporter : public OnDemandAssetWalker {
    Q_OBJECT
public:
    explicit OnDemandImporter(std::shared_ptr<PublicationModel> pub, QObject* parent = nullptr);

protected:
    void handle(const QString& destination, const QString& path) override;
};
