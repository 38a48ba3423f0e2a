#pragma once
// One entry of an issue's table of contents, built by its section.
#include <QString>

class TableOfContentsEntry {
public:
    quint32 color = 0;  // tint 0xRRGGBB
    QString description;
    bool isSection = false;
    bool isShowingThumbnail = false;
    bool isShowingTitle = false;
    QString name;
    int pageInSection = 0;
    QString sectionName;
    QString thumbnailUrl;  // "" when no page of the section has that number
};
