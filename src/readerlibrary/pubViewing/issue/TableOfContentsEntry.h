#pragma once
// One entry of an issue's table of contents, built by its section from the
// manifest: the page it leads to ("sectionName:pageInSection"), its title,
// description and the thumbnail of that page.
#include <QString>
#include <QVariantMap>

class TableOfContentsEntry {
public:
    TableOfContentsEntry() = default;
    // The defaults below, then every named value of `init` whose key is a
    // field ("name", "pageInSection", ...) copied onto that field; values of
    // the wrong kind and unknown keys are ignored.
    explicit TableOfContentsEntry(const QVariantMap& init);

    bool isSection = false;
    bool isShowingThumbnail = true;
    bool isShowingTitle = true;
    QString name;
    QString description;
    QString thumbnailUrl;  // "" when no page of the section has that number
    double thumbnailWidth = 0;
    double thumbnailHeight = 0;
    quint32 color = 0;  // tint 0xRRGGBB
    int pageInSection = 1;
    QString sectionName;

    // The page address the entry leads to.
    QString pageAddress() const;
};
