/*
 * Puts the markups of one page on screen and answers the taps and swipes on them. When the page
 * becomes current, addMarkups walks the page's markups once, asks the factory for a component for
 * those the zone rules let through, and collects a hot-spot for those with something to draw;
 * removeMarkups undoes it all when the page leaves. Taps go to the placed components first and
 * then, by geometry, to the markups, whose kind supplies the action. m_shown tells whether the
 * markups are placed, and it gates taps, swipes and zone updates.
 */
#include "readerlibrary/pubViewing/MarkupLayer.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/markup/AutoplayManager.h"
#include "readerlibrary/pubViewing/markup/MailLink.h"
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include "readerlibrary/pubViewing/MarkupComponentFactory.h"
#include "readerlibrary/pubViewing/markup/PageUtils.h"
#include "readerlibrary/pubViewing/media/OnDemandMarkupComponent.h"
#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/utils/AP.h"

namespace {
const QString TAG = QStringLiteral("Markups");

// The entrance of the hot-spots outside markup mode: they rise, stay a
// moment so the reader sees where the page reacts, and the fills fade away
// (the icons stay).
constexpr int MARKUP_IN_MS = 2600;

QImage* iconFor(MarkupLayer::HotSpotStyle style) {
    switch (style) {
    case MarkupLayer::HotSpotStyle::AudioIcon: return Assets::audioPlayIconMulti()->imageFor();
    case MarkupLayer::HotSpotStyle::VideoIcon: return Assets::videoPlayIconMulti()->imageFor();
    case MarkupLayer::HotSpotStyle::OnDemandIcon: return Assets::onDemandMulti()->imageFor();
    default: return nullptr;
    }
}

bool isIcon(MarkupLayer::HotSpotStyle s) {
    return s == MarkupLayer::HotSpotStyle::AudioIcon || s == MarkupLayer::HotSpotStyle::VideoIcon ||
           s == MarkupLayer::HotSpotStyle::OnDemandIcon || s == MarkupLayer::HotSpotStyle::SlideshowIcon;
}
}  // namespace

// The drawing of all fills and icons of a page, in page-image pixels. It
// takes no pointer input: taps are tested by geometry.
class HotSpotItem : public QGraphicsObject {
public:
    HotSpotItem(QGraphicsItem* parent) : QGraphicsObject(parent) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }
    // prepareGeometryChange has to come before m_bounds changes: the scene still knows the item by
    // its old rectangle and could otherwise leave stale areas on screen.
    void setSpots(QList<MarkupLayer::HotSpot> spots, QRectF bounds) {
        prepareGeometryChange();
        m_spots = std::move(spots);
        m_bounds = bounds;
        update();
    }
    // 0..1: the strength of the fills (icons are drawn whole whenever shown).
    void setFillLevel(double level) {
        m_fillLevel = level;
        update();
    }
    double fillLevel() const { return m_fillLevel; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        const AP* ap = AP::i();
        for (const auto& spot : m_spots) {
            const MarkupModel& m = *spot.markup;
            const QRectF r = m.rect();
            if (isIcon(spot.style)) {
                QImage icon;
                if (spot.style == MarkupLayer::HotSpotStyle::SlideshowIcon)
                    icon = ap->slideshowMarkupBitmapData;
                else if (QImage* i = iconFor(spot.style))
                    icon = *i;
                if (icon.isNull() || r.isEmpty()) continue;
                // The icon is shrunk to fit the markup but never enlarged, then centred. A 64 x 64
                // icon in a markup of 100 x 40 gets the box 64 x 40, is scaled to 40 x 40 and
                // starts 30 to the right of the markup's left edge.
                QSizeF size = icon.size();
                size.scale(QSizeF(std::min(r.width(), size.width()), std::min(r.height(), size.height())),
                           Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                                    size.width(), size.height());
                p->drawImage(target, icon);
                continue;
            }
            quint32 colour = 0;
            double alpha = 0;
            switch (spot.style) {
            case MarkupLayer::HotSpotStyle::GotoFill: colour = ap->gotoColor, alpha = ap->gotoAlpha; break;
            case MarkupLayer::HotSpotStyle::LinkFill: colour = ap->linkColor, alpha = ap->linkAlpha; break;
            case MarkupLayer::HotSpotStyle::EmailFill: colour = ap->emailLinkColor, alpha = ap->emailLinkAlpha; break;
            case MarkupLayer::HotSpotStyle::HtmlFill: colour = ap->htmlColor, alpha = ap->htmlAlpha; break;
            case MarkupLayer::HotSpotStyle::SlideshowFill:
                colour = ap->slideshowColor, alpha = ap->slideshowAlpha;
                break;
            default: continue;  // transparent fills are invisible
            }
            // The fill level scales the kind's own alpha: 0.4 at level 0.5 is painted at 0.2, and
            // at level 0 the fill is skipped.
            alpha *= m_fillLevel;
            if (alpha <= 0) continue;
            if (!m.polygon.isEmpty())
                PageUtils::drawPolygonOn(*p, colour, alpha, m.polygon);
            else if (!r.isEmpty())
                PageUtils::drawRectangleOn(*p, colour, alpha, r.x(), r.y(), r.width(), r.height());
        }
    }

private:
    QList<MarkupLayer::HotSpot> m_spots;
    QRectF m_bounds;
    double m_fillLevel = 0;
};

// The layer's root: an empty item holding the drawing and the components.
class MarkupRootItem : public QGraphicsObject {
public:
    using QGraphicsObject::QGraphicsObject;
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// The root starts without a parent item. The hot-spot drawing is its child from the start, at z
// 100, while place() numbers the components upward from 10.
MarkupLayer::MarkupLayer(PageComponent* page, ViewerContext& viewer) : m_page(page), m_viewer(viewer) {
    m_root = new MarkupRootItem;
    m_root->setFlag(QGraphicsItem::ItemHasNoContents);
    m_hotSpotItem = new HotSpotItem(m_root);
    m_hotSpotItem->setZValue(100);
    listen(m_viewer.ap(), AP::IN_MARKUP_MODE_CHANGE, [this](Event&) { markupModeChanged(); }, this);
}

MarkupLayer::~MarkupLayer() {
    removeMarkups();
    // The page component detaches the root before it deletes the layer;
    // otherwise the root goes with its parent item.
    if (m_root && !m_root->parentItem()) delete m_root;
}

QGraphicsItem* MarkupLayer::item() { return m_root; }
QGraphicsObject* MarkupLayer::hotSpotItem() const { return m_hotSpotItem; }

std::shared_ptr<Publication> MarkupLayer::publication() const {
    auto page = m_page ? m_page->page() : nullptr;
    return page ? page->pub.lock() : nullptr;
}

QString MarkupLayer::pubFolder() const {
    auto pub = publication();
    return pub ? pub->pubFolder : QString();
}

void MarkupLayer::setCurrent(bool current) {
    if (current)
        addMarkups();
    else
        removeMarkups();
}

void MarkupLayer::freeze() {
    // Moves and zooms show the hot-spots in their final state at once.
    if (m_markupIn && m_markupIn->state() == QAbstractAnimation::Running) {
        // Stopping the entrance leaves the fills at whatever level it had reached, so the level is
        // set by hand: whole in markup mode, gone outside it.
        m_markupIn->stop();
        m_hotSpotItem->setFillLevel(m_viewer.ap()->inMarkupMode() ? 1 : 0);
    }
    for (const auto& c : m_components)
        if (c) c->freeze();
}

void MarkupLayer::unfreeze() {
    for (const auto& c : m_components)
        if (c) c->unfreeze();
}

bool MarkupLayer::zoneShows(const MarkupModel& markup) {
    if (!AP::i()->isUsingFolarioZone) return true;
    if (FolarioZoneManager* zones = FolarioZoneManager::existing())
        return zones->isMarkupShown(markup.geoFencingFunction, markup.geoFencingGroup);
    // Zones in use but no manager yet: no current zone.
    return markup.geoFencingFunction != QLatin1String("enableInZone");
}

MarkupLayer::HotSpotStyle MarkupLayer::styleFor(const MarkupModel& m, bool placed, const QString& pubFolder) {
    if (!m.asset) return HotSpotStyle::None;
    return MarkupKinds::of(m.asset->kind()).style(m, placed, pubFolder);
}

// Places the page afresh, also on a layer already shown, as after a zone change: the old
// components go first, so nothing is placed twice. A page without markups returns before anything
// is touched. The order inside is components and hot-spots, then the entrance, then the markups
// that open by themselves, then autoplay.
void MarkupLayer::addMarkups() {
    auto page = m_page ? m_page->page() : nullptr;
    if (!page || page->markups.isEmpty()) return;
    removeMarkups();
    m_shown = true;
    watchZones();
    const QString folder = pubFolder();
    // Markups that open by themselves, after all of the page is placed.
    QList<std::pair<const MarkupKind*, std::shared_ptr<MarkupModel>>> opening;
    QList<QPointer<MarkupComponentBase>> sounds;
    QList<HotSpot> spots;
    for (const auto& m : std::as_const(page->markups)) {
        if (!m || !m->asset || !zoneShows(*m)) continue;
        const MarkupKind& kind = MarkupKinds::of(m->asset->kind());
        MarkupComponentBase* component =
            MarkupComponentFactory::create(contextFor(m), MarkupComponentFactory::Reason::Shown);
        if (component) place(component);
        if (component && kind.playsWhenPlaced) sounds.append(component);
        // A markup that got a component is on the page already, so it is not opened a second time.
        if (!component && kind.opensWhenShown && kind.opensWhenShown(*m)) opening.append({&kind, m});
        // The style depends on whether a component was placed. A hidden markup is kept out of the
        // drawing here, though it can still get its component, and pointHitsMarkup does not leave
        // it out.
        const HotSpotStyle style = kind.style(*m, component != nullptr, folder);
        if (style != HotSpotStyle::None && !m->hidden) spots.append({m, style});
    }
    m_hotSpots = spots;
    const QSizeF size = page->layoutSize();
    m_hotSpotItem->setSpots(spots, QRectF(QPointF(0, 0), size));
    m_hotSpotItem->setVisible(true);
    // In markup mode the fills stand at full strength at once; otherwise the entrance runs. Of its
    // 2600 ms the first 390 are the rise (0.15), the fills hold until 1950 (0.75) and fade over
    // the last 650.
    if (m_viewer.ap()->inMarkupMode()) {
        m_hotSpotItem->setFillLevel(1);
    } else {
        if (!m_markupIn) {
            m_markupIn = new QVariantAnimation(this);
            m_markupIn->setDuration(MARKUP_IN_MS);
            m_markupIn->setStartValue(0.0);
            m_markupIn->setKeyValueAt(0.15, 1.0);
            m_markupIn->setKeyValueAt(0.75, 1.0);
            m_markupIn->setEndValue(0.0);
            connect(m_markupIn, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant& v) { m_hotSpotItem->setFillLevel(v.toDouble()); });
        }
        m_hotSpotItem->setFillLevel(0);
        m_markupIn->start();
    }
    for (const auto& [kind, m] : opening) kind->open(*this, m);
    m_viewer.autoplay()->playAutoplayVideos();
    // A sound placed when the page is shown (an autoplay markup, or the sound
    // already playing) plays one frame later: the sound goes on, and the cue
    // list is read again from this markup with this page's offset.
    if (!sounds.isEmpty())
        QTimer::singleShot(0, this, [sounds] {
            // The list holds guarded pointers: if the page was left before this runs, its
            // components are deleted and the entries are null by now.
            for (const auto& c : sounds)
                if (c && !c->disposed()) c->play();
        });
}

// The first component gets z 10, the next 11 and so on, so a later markup lies over an earlier
// one; tap and swipe walk the list from the back to match.
void MarkupLayer::place(MarkupComponentBase* component) {
    component->setParentItem(m_root);
    component->setZValue(10 + m_components.size());
    m_components.append(component);
    if (component->autoplays()) m_viewer.autoplay()->addVideo(component);
}

void MarkupLayer::removeMarkups() {
    if (m_markupIn) m_markupIn->stop();
    if (m_hotSpotItem) {
        m_hotSpotItem->setFillLevel(0);
        m_hotSpotItem->setSpots({}, {});
    }
    m_hotSpots.clear();
    // The list is emptied before the components are released, so anything that release() sets off
    // finds no half-removed page. Components deleted elsewhere are null by now and are skipped.
    const auto placed = m_components;
    m_components.clear();
    for (const auto& c : placed) {
        if (!c) continue;
        c->release();
        delete c.data();
    }
    m_shown = false;
}

void MarkupLayer::detachDownloads() {
    for (auto it = m_components.begin(); it != m_components.end();) {
        auto* d = qobject_cast<OnDemandMarkupComponent*>(it->data());
        // A finished download shows its video: it stays.
        if (!d || d->video()) {
            ++it;
            continue;
        }
        // The component leaves the list first, so that removeMarkups no longer deletes it. It is
        // then taken out of the scene as well, because an item that loses its parent item stays in
        // the scene as a top-level one.
        it = m_components.erase(it);
        d->setParentItem(nullptr);
        if (d->scene()) d->scene()->removeItem(d);
        d->setParent(this);  // goes with the layer at the latest
        d->detach();
    }
}

QList<MarkupComponentBase*> MarkupLayer::components() const {
    QList<MarkupComponentBase*> out;
    for (const auto& c : m_components)
        if (c) out.append(c.data());
    return out;
}

void MarkupLayer::markupModeChanged() {
    // A running entrance is stopped first, as its next step would overwrite the level set here.
    if (m_markupIn) m_markupIn->stop();
    m_hotSpotItem->setVisible(true);
    m_hotSpotItem->setFillLevel(m_viewer.ap()->inMarkupMode() ? 1 : 0);
}

// Subscribes once per manager: addMarkups comes through here on each placing, and the comparison
// with m_zones keeps a known manager from getting a second listener.
void MarkupLayer::watchZones() {
    FolarioZoneManager* zones = FolarioZoneManager::existing();
    if (!zones || zones == m_zones) return;
    m_zones = zones;
    zones->folarioZoneChanged.add(
        [this] {
            if (m_shown) addMarkups();
        },
        this);
}

// Searches from the last markup to the first, so where two overlap the one drawn later wins. The
// kind has the last word through hit(). The hidden flag is not looked at.
std::shared_ptr<MarkupModel> MarkupLayer::pointHitsMarkup(const QPointF& point) const {
    auto page = m_page ? m_page->page() : nullptr;
    if (!page) return nullptr;
    for (auto it = page->markups.crbegin(); it != page->markups.crend(); ++it) {
        const auto& m = *it;
        if (!m || !m->asset) continue;
        // A markup the zone rules leave out is not drawn, so it is not hit either.
        if (!zoneShows(*m)) continue;
        if (!PageUtils::hits(m->hitArea(), point)) continue;
        if (!MarkupKinds::of(m->asset->kind()).hit(*m)) continue;
        return m;
    }
    return nullptr;
}

// A component under the point may turn the tap down by answering false; the search then goes on to
// the components below it and at last to the page's markups.
bool MarkupLayer::tap(const QPointF& point) {
    if (!m_shown) return false;
    for (auto it = m_components.crbegin(); it != m_components.crend(); ++it) {
        MarkupComponentBase* c = *it;
        if (!c || !c->isVisible() || c->disposed()) continue;
        const QPointF local = c->mapFromParent(point);
        if (!c->boundingRect().contains(local)) continue;
        if (c->handleClick(local)) return true;
    }
    auto hit = pointHitsMarkup(point);
    if (!hit) return false;
    handleMarkupClick(hit);
    return true;
}

// Tells whether tap() has something to act on, without acting. The component is not asked whether
// it would take the tap, so true means possible, not certain.
bool MarkupLayer::tappableAt(const QPointF& point) const {
    if (!m_shown) return false;
    // Live components (players, slideshows) take their taps; so do hot-spots.
    for (const auto& c : m_components)
        if (c && c->isVisible() && !c->disposed() && c->boundingRect().contains(c->mapFromParent(point)))
            return true;
    return pointHitsMarkup(point) != nullptr;
}

// Unlike a tap, a swipe that no component takes is answered with false and does not go on to the
// hot-spots.
bool MarkupLayer::swipe(const QPointF& point, int direction) {
    if (!m_shown) return false;
    for (auto it = m_components.crbegin(); it != m_components.crend(); ++it) {
        MarkupComponentBase* c = *it;
        if (!c || !c->isVisible() || c->disposed()) continue;
        if (!c->boundingRect().contains(c->mapFromParent(point))) continue;
        if (c->gestureSwipeHandler(direction)) return true;
    }
    return false;
}

QString MarkupLayer::linkFor(const QString& value, const QString& pubFolder) {
    return MarkupKinds::linkFor(value, pubFolder);
}

QString MarkupLayer::mailLink(const QString& address, const QString& subject) {
    return MailLink::make(address, subject);
}

// A kind without a tap function leaves the tap without effect, although tap() still reports it as
// taken. The action gets this layer as its target and so reaches the page through contextFor,
// placeAndPlay and the other private overrides.
void MarkupLayer::handleMarkupClick(const std::shared_ptr<MarkupModel>& markup) {
    if (!markup || !markup->asset || !m_page) return;
    Log::info(TAG, QStringLiteral("markup tapped: %1").arg(markup->asset->name));
    if (auto tap = MarkupKinds::of(markup->asset->kind()).tap) tap(*this, markup);
}

QObject* MarkupLayer::requestSender() { return m_page; }

AnalyticsPage MarkupLayer::analyticsPage() const { return analyticsPageOf(m_page ? m_page->page().get() : nullptr); }

MarkupContext MarkupLayer::contextFor(const std::shared_ptr<MarkupModel>& markup) const {
    auto pub = publication();
    MarkupContext context;
    context.markup = markup;
    context.page = m_page;
    context.viewer = &m_viewer;
    context.pubFolder = pub ? pub->pubFolder : QString();
    context.isArabic = pub && pub->isArabic;
    context.baseUrl = pub ? pub->baseUrl() : QString();
    context.rect = markup ? markup->rect() : QRectF();
    return context;
}

// Brings in a component after the page has been placed. Unfinished downloads are detached before
// the new component joins the list; the other way round it could be detached itself.
void MarkupLayer::placeAndPlay(MarkupComponentBase* component) {
    if (qobject_cast<OnDemandMarkupComponent*>(component)) detachDownloads();
    if (m_markupIn) m_markupIn->stop();
    place(component);
    component->play();
}

// A page without markups or without a viewer context gets no layer at all.
void MarkupLayerMaker::addLayers(PageComponent& page) {
    if (!page.page() || page.page()->markups.isEmpty() || !page.viewerContext()) return;
    page.addLayer(std::make_unique<MarkupLayer>(&page, *page.viewerContext()));
}
