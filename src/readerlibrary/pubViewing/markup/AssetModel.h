#pragma once
// One asset of an open issue (a slideshow, a video, a sound...).
// Holds the record's fields used so far; the issue-manifest reader fills it.
#include <QString>

class AssetModel {
public:
    QString name;  // the asset's display name
};
