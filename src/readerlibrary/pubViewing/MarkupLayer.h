#pragma once
// The markups of one page: the hot-spot drawing (fills and icons, one item
// that takes no pointer input), the live markup components, the autoplay
// start and the answers to taps. Made for every page component by
// MarkupLayerMaker; the page shows it when it becomes current and removes
// its markups when it leaves.
//
// What each markup kind draws, hits, answers and places is looked up in the
// table of markup kinds (markup/kinds/MarkupKinds.cpp).
//
// Coordinates are page-image pixels (the layer root maps them onto the page).
// A markup the zone rules hide is neither drawn nor given a component, and
// taps do not hit it; when the zone changes, a shown layer places its
// markups again.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <memory>
#include "readerlibrary/pubViewing/markup/kinds/MarkupKinds.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/pages/PageLayer.h"
#include "readerlibrary/pubViewing/pages/PageLayerMaker.h"

class AssetModel;
class FolarioZoneManager;
class HotSpotItem;
class MarkupComponentBase;
class MarkupModel;
class PageComponent;
class Publication;
class QGraphicsObject;
class QVariantAnimation;
class ViewerContext;

class MarkupLayer : public QObject, public PageLayer, private MarkupTapTarget {
    Q_OBJECT
public:
    using HotSpotStyle = MarkupHotSpotStyle;
    struct HotSpot {
        std::shared_ptr<MarkupModel> markup;
        HotSpotStyle style = HotSpotStyle::None;
    };

    // The markups of `page`, a page of the viewer of `viewer`.
    MarkupLayer(PageComponent* page, ViewerContext& viewer);
    ~MarkupLayer() override;

    Kind kind() const override { return Kind::Markups; }
    QGraphicsItem* item() override;
    void setCurrent(bool current) override;
    void freeze() override;
    void unfreeze() override;
    bool tap(const QPointF& point) override;
    bool tappableAt(const QPointF& point) const override;
    // A swipe that began on a placed component goes to it (a manual
    // slideshow pages by it).
    bool swipe(const QPointF& point, int direction) override;

    // Places the page's markups (again); removes everything placed.
    void addMarkups();
    void removeMarkups();
    bool markupsShown() const { return m_shown; }

    // The markup a tap at this point (page-image pixels) acts on: the last
    // shown markup with an asset whose area holds the point, by the hit rules.
    std::shared_ptr<MarkupModel> pointHitsMarkup(const QPointF& point) const;
    // Runs a markup's tap action.
    void handleMarkupClick(const std::shared_ptr<MarkupModel>& markup);
    // Whether the zone rules let the markup be shown now.
    static bool zoneShows(const MarkupModel& markup);
    // What the page draws for a markup when no component is placed for it
    // (`placed`: a component was placed).
    static HotSpotStyle styleFor(const MarkupModel& markup, bool placed, const QString& pubFolder);

    QList<MarkupComponentBase*> components() const;
    QList<HotSpot> hotSpots() const { return m_hotSpots; }
    QGraphicsObject* hotSpotItem() const;
    // The link a link markup's value opens, or "" when it is refused (a
    // "file" link outside the issue folder).
    static QString linkFor(const QString& value, const QString& pubFolder);
    // The mail link of an address and subject, both percent-encoded.
    static QString mailLink(const QString& address, const QString& subject);

private:
    // What the tap actions of the kinds use of this page.
    QObject* requestSender() override;
    AnalyticsPage analyticsPage() const override;
    QString pubFolder() const override;
    MarkupContext contextFor(const std::shared_ptr<MarkupModel>& markup) const override;
    void placeAndPlay(MarkupComponentBase* component) override;

    std::shared_ptr<Publication> publication() const;
    void place(MarkupComponentBase* component);
    // Takes the page's unfinished on-demand downloads off the page (another
    // on-demand video was tapped); their downloads go on in the background.
    void detachDownloads();
    void watchZones();
    void markupModeChanged();

    QPointer<PageComponent> m_page;
    ViewerContext& m_viewer;
    QGraphicsObject* m_root = nullptr;
    HotSpotItem* m_hotSpotItem = nullptr;
    QList<QPointer<MarkupComponentBase>> m_components;
    QList<HotSpot> m_hotSpots;
    QVariantAnimation* m_markupIn = nullptr;
    QPointer<FolarioZoneManager> m_zones;
    bool m_shown = false;
};

// Gives every page component of the strip its markup layer.
class MarkupLayerMaker : public PageLayerMaker {
public:
    void addLayers(PageComponent& page) override;
};
