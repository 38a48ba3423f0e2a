#pragma once
// One slide of a slideshow asset, from a `slideShowItem` element.
#include <QDomElement>
#include <QHash>
#include <QString>
#include <limits>
#include <memory>

class AssetModel;

class Slide {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static inline const QString BLANK = QStringLiteral("blank");
    static inline const QString REMOVED = QStringLiteral("__removed");

    // `assets` holds the assets defined so far; a slide whose picture is not
    // among them shows as blank.
    static std::shared_ptr<Slide> fromElement(const QDomElement& element, bool isPremium,
                                              const QHash<QString, std::shared_ptr<AssetModel>>& assets,
                                              const QString& pubFolder);

    QString assetRef;
    QString captionTitle, captionDescription, captionCopyright;
    QString clickEvent;  // "goto", "url", "e-mail"/"email", "pause" or another
    QString clickValue;
    QString ssVersionTag;  // "__removed": no slideshow shows it
    QString id, name, displayAs, type;
    double displayWidth = NaN, displayHeight = NaN;
    std::shared_ptr<AssetModel> asset;  // its picture, null for a blank slide
    QString file;                       // the picture file inside the issue folder, "" when none
    QString url;                        // file URL of `file`, set by the slideshow
    bool isPremium = false;
    bool hasCaption = false;
    bool active = false;

    bool isRemoved() const { return ssVersionTag == REMOVED; }
};
