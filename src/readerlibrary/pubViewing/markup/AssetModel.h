#pragma once
// One asset of an open issue (a slideshow, a video, a sound...), from an
// `Asset` element of the issue manifest. Holds the fields read so far: the
// key, the kind, the name and the value (for media, a file name relative to
// the issue folder).
#include <QString>

class AssetModel {
public:
    QString id;
    QString type;   // the asset kind as written ("MEDIA", "audio", "SLIDE-SHOW"...)
    QString name;   // the asset's display name
    QString value;  // its value; for media a path relative to the issue folder
};
