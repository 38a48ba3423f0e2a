#pragma once
// One asset of an open issue (a slideshow, a video, a link...), from an
// `Asset` element of the issue manifest, filled by the record rule
// (RecordFill.h). Its attribute `id` is the key in the asset map.
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>

class Slide;

class AssetModel {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static inline const QString OVERLAY = QStringLiteral("OVERLAY");
    static inline const QString POPUP = QStringLiteral("POPUP");
    using AssetMap = QHash<QString, std::shared_ptr<AssetModel>>;

    // Keeps the element and builds the record. `assets` holds the assets
    // defined before it (the slides' pictures); `pubFolder` is the issue folder.
    static std::shared_ptr<AssetModel> fromElement(const QDomElement& element, const AssetMap& assets,
                                                   const QString& pubFolder);
    // Fills the fields again from the kept element (slides included).
    void build(const AssetMap& assets, const QString& pubFolder);

    QString id;     // folarioId, from the attribute `id`
    QString type;   // the kind as written ("MEDIA", "audio", "SLIDE-SHOW"...)
    QString name;   // display name
    QString value;  // a path relative to the issue folder, a URL, a page address...
    QString displayas;
    QString emailSubject;
    bool onDemand = false;
    QString ipadFile;
    QString streamingMediaType;
    QString streamingMediaID;
    int displaywidth = 0;
    int displayheight = 0;
    QString slideShowEffect;     // "manual", "move" or another (fade)
    QString slideShowDirection;  // "left" or another (right)
    double slideShowTransitionDuration = NaN;  // seconds
    double slideShowVisibleTime = NaN;         // seconds
    bool hasSlideShowColor = false;            // a slideShowColor child was given
    int slideShowRed = 0, slideShowGreen = 0, slideShowBlue = 0, slideShowAlpha = 0;
    bool slideShowFullScreen = false;
    bool slideShowFullScreenOnly = false;
    bool slideShowPlayOnce = false;
    bool slideShowIsPremium = false;
    QList<std::shared_ptr<Slide>> slideShowItems;
    // Read by the same rule; nothing acts on them.
    double scale = NaN;
    int xoff = 0, yoff = 0;
    QString snippetHtml, snippetThumb;
    bool snippetUsesThumb = false;
    QString brandingDefaultPath, brandingImportedPath, brandingType;
    QStringList files;
    QString webFile;
    bool slideShowNoWeb = false;
    bool slideShowComponent = false;

    bool built = false;

    // The upper-cased kind, to compare with the AssetType constants.
    QString kind() const { return type.toUpper(); }

private:
    QDomElement m_element;
};
