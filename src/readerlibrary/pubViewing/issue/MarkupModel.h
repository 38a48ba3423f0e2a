#pragma once
// One interactive region of a page, from a `Markup` element of the issue
// manifest, filled by the record rule (RecordFill.h) from the children whose
// names are the manifest names given next to the fields.
#include <QDomElement>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <limits>
#include <memory>

class AssetModel;
class PageModel;

class MarkupModel {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // Builds the record from its element: the fields, the polygon and the
    // zone function. The page's size must be known, as the polygon is clipped
    // to it. The caller sets `asset`.
    static std::shared_ptr<MarkupModel> fromElement(const QDomElement& element, std::weak_ptr<PageModel> page);

    QString assetRef;            // Assetref: the asset's id
    double x = NaN, y = NaN;     // the rectangle, in page-image pixels
    double width = NaN, height = NaN;
    bool hasPolygon = false;     // a PolygonPointList child was given
    QList<QPointF> polygon;      // its points, in page-image pixels, clipped to the page
    bool autoPlay = false;       // AutoPlay
    bool autoPlayOnce = false;   // AutoPlayOnce
    bool fullscreen = false;     // Fullscreen
    double forceWatchDurationInSeconds = NaN;
    bool looping = false;        // Looping
    bool hidden = false;         // Hidden: no highlight and no icon
    QString displayas;           // "OVERLAY": an HTML bundle shown over the page
    QString defaultRelativeHtmlFilePath;
    QString phonePortraitRelativeHtmlFilePath;
    QString phoneLandscapeRelativeHtmlFilePath;
    QString tabletPortraitRelativeHtmlFilePath;
    QString tabletLandscapeRelativeHtmlFilePath;
    QString desktopRelativeHtmlFilePath;
    QString slideShowClickAssetRef;
    QString geoFencingGroup;                       // GeoFencingGroup
    QString geoFencingFunction = QStringLiteral("none");  // enableInZone, disableInZone or none
    QString autoPageTurningFileName;
    QString folarioId;

    // Run-time fields.
    std::weak_ptr<PageModel> page;      // the page it lies on (owned by the page)
    std::shared_ptr<AssetModel> asset;  // its asset, or null when the issue has none of that id
    bool playedOnce = false;            // an autoplay video or HTML markup was started

    // The rectangle clipped to the page; (0,0,0,0) where a coordinate is not
    // a finite number or a size is negative.
    QRectF rect() const;
    // The area a tap hits: the bounding box of the polygon points when there
    // are any, else the rectangle.
    QRectF hitArea() const;

    // The URL of the entry file of the markup's HTML bundle in `pubFolder`
    // for this device and orientation, or "" when there is none.
    QString getHtmlMarkupUrl(const QString& pubFolder, bool inLandscape) const;
};
