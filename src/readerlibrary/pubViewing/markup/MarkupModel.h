#pragma once
// One interactive region of a page, from a `Markup` element of the issue
// manifest. Holds the fields read so far.
#include <QString>
#include <memory>

class AssetModel;
class PageModel;

class MarkupModel {
public:
    std::weak_ptr<PageModel> page;      // the page it lies on (owned by the page)
    QString assetRef;                   // the `Assetref` text
    std::shared_ptr<AssetModel> asset;  // its asset, if the issue has one of that id
};
