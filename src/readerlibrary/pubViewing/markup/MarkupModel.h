#pragma once
// One interactive region of a page.
// Holds the record's fields used so far; the issue-manifest reader fills it.
#include <memory>

class AssetModel;
class PageModel;

class MarkupModel {
public:
    std::weak_ptr<PageModel> page;      // the page it lies on (owned by the page)
    std::shared_ptr<AssetModel> asset;  // its asset, if it has one
};
