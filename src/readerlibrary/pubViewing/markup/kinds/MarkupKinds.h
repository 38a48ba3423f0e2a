#pragma once
// The markup kinds of an issue, one descriptor each: the asset type text it
// answers to, how its hot-spot is drawn, whether a tap on its area acts on
// it, what the tap does, which live component it places on the page, and
// what it does by itself when the page is shown. The page's markup layer and
// the component factory only look kinds up here; the table is
// MarkupKinds.cpp in this folder.
//
// This folder sits above the folders that hold the components (markup,
// markup/html, markup/slideshow, media) and below pubViewing, so the table
// can make every component and the layer can read the table without the
// folders including each other in a circle.
#include <QRectF>
#include <QString>
#include <memory>
#include "readerlibrary/analytics/AnalyticsEvent.h"

class MarkupComponentBase;
class MarkupModel;
class PageComponent;
class QObject;

// How a hot-spot is drawn.
enum class MarkupHotSpotStyle { None, GotoFill, LinkFill, EmailFill, HtmlFill, SlideshowFill, Transparent,
                                SlideshowIcon, AudioIcon, VideoIcon, OnDemandIcon };

// Why a component is asked for. Shown: the page became current and places
// its markups. Tapped: a tap on the markup's hot-spot asks for its player
// (sounds and videos that do not start by themselves).
enum class MarkupReason { Shown, Tapped };

// What a component maker knows of the markup and its page.
class ViewerContext;

struct MarkupContext {
    std::shared_ptr<MarkupModel> markup;  // with its asset (never null here)
    PageComponent* page = nullptr;        // the page component, or null in tests
    ViewerContext* viewer = nullptr;      // the viewer of the page (its music player, flags...)
    QString pubFolder;                    // the issue folder
    QString baseUrl;                      // the address on the server (on-demand files)
    bool isArabic = false;                // the issue reads right to left
    QRectF rect;                          // the markup rectangle, page-image pixels
};

// What a tap action may use of the page it was tapped on.
class MarkupTapTarget {
public:
    virtual ~MarkupTapTarget() = default;
    // The object requests bubble up from (the page component).
    virtual QObject* requestSender() = 0;
    virtual AnalyticsPage analyticsPage() const = 0;
    virtual QString pubFolder() const = 0;
    // The component context of a markup of this page.
    virtual MarkupContext contextFor(const std::shared_ptr<MarkupModel>& markup) const = 0;
    // Places a player a tap asked for and starts it.
    virtual void placeAndPlay(MarkupComponentBase* component) = 0;
};

struct MarkupKind {
    using Markup = std::shared_ptr<MarkupModel>;

    QString type;  // the asset's upper-cased type (AssetType); empty for unknown kinds
    // `style` and `hit` are given for every kind; the others may be null.
    // What the page draws for a markup (`placed`: a component was placed for it).
    MarkupHotSpotStyle (*style)(const MarkupModel& markup, bool placed, const QString& pubFolder);
    // Whether a tap on the markup's area acts on it (else the tap looks further down).
    bool (*hit)(const MarkupModel& markup);
    // What a tap on the hot-spot does; null: nothing (the tap is still taken).
    void (*tap)(MarkupTapTarget& target, const Markup& markup);
    // A new live component (the caller owns it) for this reason, or null;
    // null function: the kind has none.
    MarkupComponentBase* (*component)(const MarkupContext& context, MarkupReason reason);
    // A component placed when the page is shown starts playing one frame later.
    bool playsWhenPlaced = false;
    // Whether a markup without a component opens by itself when its page is
    // shown, and how (after every markup of the page is placed).
    bool (*opensWhenShown)(const MarkupModel& markup) = nullptr;
    void (*open)(MarkupTapTarget& target, const Markup& markup) = nullptr;
};

namespace MarkupKinds {
// The descriptor of an asset's upper-cased type; unknown types get the
// descriptor of a plain area (transparent, hit, no action, no component).
const MarkupKind& of(const QString& type);
// The link a link markup's value opens, or "" when it is refused (a "file"
// link outside the issue folder).
QString linkFor(const QString& value, const QString& pubFolder);
}  // namespace MarkupKinds
