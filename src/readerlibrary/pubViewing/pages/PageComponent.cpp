/*
 * Shows one page as a stack of items: raster preview, vector movie, layers and text button.
 * setSize stores the room, and calcPageDimensions fits the page into it and places the items that
 * exist; later ones are placed from the stored ratio and offsets. isCurrent brings up movie or
 * preview with live layers, isOnDeck falls back to the preview, and unload releases both pictures.
 * Worker and movie loader answer later, so their handlers check flags for what is still wanted.
 * Viewing time is taken when the page stops being current and reported one event loop turn later.
 */
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QGraphicsView>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include "pagemovie/SwfLoader.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/events/ShowPageTextEvent.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString TAG = QStringLiteral("PageComponent");

// Images larger than this are not decoded (a hostile preview cannot exhaust memory).
constexpr int MAX_IMAGE_SIDE = 8192;

QImage readImage(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    // The size is asked for before the pixels are decoded. A side of 8192 still passes, 8193 does
    // not; a format that cannot tell its size goes on to the read.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MAX_IMAGE_SIDE || size.height() > MAX_IMAGE_SIDE)) {
        Log::warn(TAG, QStringLiteral("picture too large, not shown: %1").arg(path));
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        Log::warn(TAG, QStringLiteral("picture cannot be loaded: %1 (%2)").arg(path, reader.errorString()));
    return image;
}

// "landscape" when the window showing the item is wider than high, else
// "portrait" (the screen decides only when the item is in no window).
QString stageOrientation(const QGraphicsItem* item) {
    const QList<QGraphicsView*> views = item->scene() ? item->scene()->views() : QList<QGraphicsView*>{};
    QSize size;
    if (!views.isEmpty() && views.first()->window()) size = views.first()->window()->size();
    else if (const QScreen* s = QGuiApplication::primaryScreen()) size = s->size();
    // A square window counts as portrait, and so does an unknown size.
    return size.width() > size.height() ? QStringLiteral("landscape") : QStringLiteral("portrait");
}
}  // namespace

// The button that opens the page's text, placed by its page beside the page
// picture where the strip leaves room for it (see placePageTextButton).
class PageTextButton : public QGraphicsObject {
public:
    // As a child of the page the button is placed in the page's coordinates and is deleted with
    // it, so m_owner stays valid.
    explicit PageTextButton(PageComponent* owner) : QGraphicsObject(owner), m_owner(owner) {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::PointingHandCursor);
        // Above the layers, whose root lies at 10, so that no layer covers the button.
        setZValue(100);
    }
    QRectF boundingRect() const override { return QRectF(0, 0, 56, 28); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 0, 0, 150));
        p->drawRoundedRect(boundingRect(), 6, 6);
        p->setPen(Qt::white);
        QFont f = p->font();
        f.setPixelSize(13);
        f.setBold(true);
        p->setFont(f);
        p->drawText(boundingRect(), Qt::AlignCenter, QStringLiteral("TEXT"));
    }
    // Accepting the press makes this item the one that gets the release.
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        // A finger or mouse that leaves the button before letting go opens nothing.
        if (boundingRect().contains(e->pos())) m_owner->openPageText();
    }

private:
    PageComponent* m_owner;
};

SwfWorkerManager* PageComponent::previews() const {
    return m_viewerContext ? m_viewerContext->previews() : nullptr;
}

PageComponent::PageComponent(PageModelPtr page, int spreadIndex, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_page(std::move(page)), m_spreadIndex(spreadIndex) {
    // The page paints nothing itself; its child items do.
    setFlag(QGraphicsItem::ItemHasNoContents);
}

PageComponent::~PageComponent() {
    if (SwfWorkerManager* worker = previews()) worker->pageProcessed.removeAll(this);
    // The queued timer dies with this object, so a record still waiting is sent now.
    sendEndedView();
}

void PageComponent::setSize(double w, double h) {
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    if (w == m_width && h == m_height) return;
    // Must come before the new size is stored, as the scene still has to find the item under its
    // old bounds. The picture itself is not moved until calcPageDimensions runs.
    prepareGeometryChange();
    m_width = std::max(0.0, w);
    m_height = std::max(0.0, h);
}

void PageComponent::calcPageDimensions() {
    if (!m_page) return;
    const QSizeF size = m_page->layoutSize();
    // A page of 1000 x 1400 in a room of 800 x 700 gets min(0.8, 0.5) = 0.5: a picture of 500 x
    // 700, centred at offset 150, 0.
    m_ratio = std::min(m_width / size.width(), m_height / size.height());
    // An empty layout size divides by zero; the ratio becomes 0, which the tap and swipe methods
    // take as nothing to hit.
    if (!std::isfinite(m_ratio) || m_ratio < 0) m_ratio = 0;
    m_imageWidth = size.width() * m_ratio;
    m_imageHeight = size.height() * m_ratio;
    m_xoffset = (m_width - m_imageWidth) / 2;
    m_yoffset = (m_height - m_imageHeight) / 2;
    m_fitted = true;
    // Whole pixels for the preview. showbitmap builds the same box for a preview made later, so
    // the two must be changed together.
    const QRectF rounded(std::round(m_xoffset), std::round(m_yoffset), std::round(m_imageWidth),
                         std::round(m_imageHeight));
    if (m_preview) m_preview->setBox(rounded);
    if (m_vector) m_vector->setBox(imageBox());
    placeLayerRoot();
    placePageTextButton();
}

// Tries the places in order of preference and takes the first free one: beside the outer edge,
// beside the inner edge if that side is empty, above, below. The result depends on the picture as
// well as the layout, so it runs again after either changes.
void PageComponent::placePageTextButton() {
    if (!m_pageTextButton) return;
    // The free room around the picture: a spread's side may use its spread's
    // margins, and the half of a spread whose other side shows no page (a
    // cover shown alone).
    const QSizeF b = m_pageTextButton->boundingRect().size();
    const QRectF page = imageBox();
    // Brought into this page's coordinates, so that it compares directly with the picture's box.
    const QRectF area = parentItem() ? mapRectFromParent(parentItem()->boundingRect()) : boundingRect();
    constexpr double gap = 8;
    // The page's outer edge: the left one for a page on the left of its spread.
    const bool outerLeft = page.center().x() < area.center().x() - 1;
    // For places above and under the page the button lines up with the outer edge: on a page from
    // 0 to 500 that is x = 0 on the left or 444 on the right.
    const double outerX = outerLeft ? page.left() : page.right() - b.width();
    QList<QRectF> pictures;  // the other pages' pictures beside this one
    bool besideAnEmptySide = false;
    if (parentItem())
        for (QGraphicsItem* sibling : parentItem()->childItems()) {
            // Items that are not pages cast to null and are passed over, as are hidden pages.
            auto* other = qobject_cast<PageComponent*>(sibling->toGraphicsObject());
            if (!other || other == this || !other->isVisible()) continue;
            if (other->page())
                pictures.append(mapRectFromItem(other, other->imageBox()));
            else
                besideAnEmptySide = true;
        }
    // A place is free when it and its gaps lie in the area and on no other page.
    auto isFree = [&](const QRectF& room) {
        return area.contains(room) &&
               std::none_of(pictures.cbegin(), pictures.cend(), [&](const QRectF& p) { return p.intersects(room); });
    };
    struct Place {
        QPointF at;
        QRectF room;
    };
    auto beside = [&](double x) {
        // The room is 72 x 28 for a button of 56 x 28. With the page's left edge at 100 the button
        // goes to x = 36 and needs 28 to 100 free.
        return Place{{x, page.top()}, QRectF(x - gap, page.top(), b.width() + 2 * gap, b.height())};
    };
    auto overOrUnder = [&](double y) {
        return Place{{outerX, y}, QRectF(outerX, y - gap, b.width(), b.height() + 2 * gap)};
    };
    const double leftX = page.left() - gap - b.width(), rightX = page.right() + gap;
    // The order of this list is the order of preference.
    QList<Place> places{beside(outerLeft ? leftX : rightX)};
    if (besideAnEmptySide) places.append(beside(outerLeft ? rightX : leftX));
    places.append(overOrUnder(page.top() - gap - b.height()));
    places.append(overOrUnder(page.bottom() + gap));
    for (const Place& place : places)
        if (isFree(place.room)) {
            m_pageTextButton->setPos(place.at);
            return;
        }
    m_pageTextButton->setPos(blankestCorner(page, b, outerLeft));
}

namespace {
// How much print lies in a rectangle of a page picture: 0 (paper) to 1 (black).
double inkIn(const QImage& picture, const QRectF& rect) {
    const QRect r = rect.toAlignedRect().intersected(picture.rect());
    // A place wholly outside the picture counts as full of print, so it does not win over a
    // measured one.
    if (r.isEmpty()) return 1;
    // Sampled on a grid of at most 24 x 12 points.
    const int sx = std::max(1, r.width() / 24), sy = std::max(1, r.height() / 12);
    double ink = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y += sy)
        for (int x = r.left(); x <= r.right(); x += sx, ++n) ink += 1 - qGray(picture.pixel(x, y)) / 255.0;
    return n ? ink / n : 1;
}
}  // namespace

QPointF PageComponent::blankestCorner(const QRectF& page, const QSizeF& button, bool outerLeft) const {
    // No room beside the page: the button goes into the bottom corner of the
    // page with the less print under it, the outer one when the page shows
    // no picture yet or both are alike. Never a top corner: a page's top
    // carries its header line.
    constexpr double inset = 4;
    const double outerX = outerLeft ? page.left() + inset : page.right() - inset - button.width();
    const double innerX = outerLeft ? page.right() - inset - button.width() : page.left() + inset;
    const double bottomY = page.bottom() - inset - button.height();
    const QList<QPointF> corners{{outerX, bottomY}, {innerX, bottomY}};
    const QImage picture = m_preview ? m_preview->image() : QImage();
    if (picture.isNull() || page.width() <= 0 || page.height() <= 0) return corners.first();
    // From page units to picture pixels: a picture 1200 wide on a page 600 wide gives 2, so the 56
    // wide button is measured over 112 pixels.
    const double fx = picture.width() / page.width(), fy = picture.height() / page.height();
    QPointF best = corners.first();
    // Above the highest possible ink of 1, so the outer corner is taken first.
    double least = 2;
    for (const QPointF& c : corners) {
        const QRectF inPicture((c.x() - page.left()) * fx, (c.y() - page.top()) * fy, button.width() * fx,
                               button.height() * fy);
        const double ink = inkIn(picture, inPicture);
        // The inner corner must be lighter by more than 0.01. Against 0.20 outside, 0.195 leaves
        // the button where it is and 0.15 moves it.
        if (ink < least - 0.01) {
            least = ink;
            best = c;
        }
    }
    return best;
}

void PageComponent::placeLayerRoot() {
    if (!m_layerRoot) return;
    // Scaled first, then moved: pixel 100 at ratio 0.5 and offset 150 lands on 200. The other
    // order would scale the offset too and give 125.
    m_layerRoot->setTransform(QTransform::fromScale(m_ratio, m_ratio) *
                              QTransform::fromTranslate(m_xoffset, m_yoffset));
}

void PageComponent::showbitmap(bool, bool) {
    if (!m_page) return;
    if (m_vector) m_vector->setVisible(false);
    // A movie that finishes loading after this stays hidden, because the loader's handler looks at
    // this flag.
    m_vectorWanted = false;
    if (m_preview) m_preview->setVisible(true);
    if (!m_preview) {
        m_preview = new PreviewItem;
        m_preview->setParentItem(this);
        m_preview->setZValue(0);
        m_preview->setBox(QRectF(std::round(m_xoffset), std::round(m_yoffset), std::round(m_imageWidth),
                                 std::round(m_imageHeight)));
    }
    // loadBitmap uses m_preview without a check, so the item has to exist by now.
    loadBitmap();
}

void PageComponent::loadBitmap() {
    // Chooses between the two picture files: with the preview on the device it is read, otherwise
    // the thumbnail stands in and the worker is asked to make the preview. Repeated calls keep a
    // picture already read.
    const bool previewExists = !m_page->previewFile.isEmpty() && QFileInfo::exists(m_page->previewFile);
    if (!previewExists) {
        SwfWorkerManager* worker = previews();
        if (worker && !m_page->swfFile.isEmpty() && QFileInfo::exists(m_page->swfFile)) {
            worker->addJob(m_page->swfFile, true);
            // The job is asked for on each call without a preview, but the listener is added once
            // for as long as the page waits.
            if (!m_waitingForPreview) {
                m_waitingForPreview = true;
                // The worker reports bare file names, so the folder is cut off for the comparison.
                const QString wanted = QFileInfo(m_page->previewFile).fileName();
                worker->pageProcessed.add(
                        [this, worker, wanted](const QString& fileName) {
                        if (fileName != wanted || !m_waitingForPreview) return;
                        m_waitingForPreview = false;
                        worker->pageProcessed.removeAll(this);
                        // The preview replaces the thumbnail beneath; a vector page shown above stays.
                        if (m_preview) loadBitmap();
                    },
                    this);
            }
        }
        // A thumbnail already shown is not read again, while one that gave no picture is tried on
        // the next call.
        if (!m_showingThumbnail || m_preview->image().isNull()) {
            m_preview->setImage(readImage(m_page->thumbnailFile));
            m_showingThumbnail = true;
            // The button may lie on the page, in the corner with less print, and that depends on
            // the new picture.
            placePageTextButton();
            emit pictureChanged();
        }
        updatePlaceholder();
        return;
    }
    // Reads the preview to replace a thumbnail or an empty picture; a preview in place is kept.
    if (m_showingThumbnail || m_preview->image().isNull()) {
        m_preview->setImage(readImage(m_page->previewFile));
        m_showingThumbnail = false;
        placePageTextButton();
        emit pictureChanged();
    }
    updatePlaceholder();
}

// A page with no picture and no page movie on the device (a download cut
// off) shows a plain page with a note rather than an empty dark screen.
void PageComponent::updatePlaceholder() {
    // A page whose movie file exists gets no note even without a picture.
    const bool nothing = m_preview->image().isNull() &&
                         (m_page->swfFile.isEmpty() || !QFileInfo::exists(m_page->swfFile));
    m_preview->setPlaceholder(nothing, nothing ? RM::s(QStringLiteral("publication.pageNotDownloaded")) : QString());
}

bool PageComponent::showsPlaceholder() const {
    return m_preview && m_preview->isVisible() && m_preview->image().isNull() && m_preview->placeholderShown();
}

void PageComponent::ensureVectorLoader() {
    if (!m_vector) {
        m_vector = new VectorPageItem;
        m_vector->setParentItem(this);
        m_vector->setZValue(1);
        // Hidden until attachVector, because it lies above the preview and has no movie yet.
        m_vector->setVisible(false);
        m_vector->setBox(imageBox());
    }
    if (m_loader) return;
    m_loader = new SwfLoader(this);
    // The movie may arrive after the page was shown as a bitmap again, so it is attached if still
    // wanted and otherwise kept for an expected view.
    connect(m_loader, &SwfLoader::complete, this, [this] {
        m_vector->setMovie(m_loader->movie());
        if (m_vectorWanted)
            attachVector();
        else
            prepareExpectedView();
    });
    connect(m_loader, &SwfLoader::failed, this, [](const QString& error) {
        Log::warn(TAG, QStringLiteral("page movie cannot be shown: %1").arg(error));
    });
}

void PageComponent::showvector(bool) {
    if (!m_page) return;
    // Set before the load, so that the complete handler attaches the movie whenever it comes in.
    m_vectorWanted = true;
    m_viewExpected = false;
    ensureVectorLoader();
    if (m_page->swfFile.isEmpty()) return;
    // Three cases: a movie not asked for yet is loaded, one still loading is left to the complete
    // handler, and one already loaded is attached at once.
    if (m_loader->source() != m_page->swfFile && !m_loader->isLoading()) {
        m_loader->load(m_page->swfFile);
    } else if (m_loader->isLoaded()) {
        if (!m_vector->movie()) m_vector->setMovie(m_loader->movie());
        attachVector();
    }
}

void PageComponent::expectView(const QTransform& toView, const QRect& viewBounds, qreal dpr) {
    // Worth doing on desktop alone, since isCurrent shows the movie there and the preview
    // elsewhere. A page already current has nothing to prepare.
    if (!m_page || m_pageIsCurrent || !C::isDesktop() || m_page->swfFile.isEmpty()) return;
    // Transform, bounds and pixel ratio are kept because the movie may still be loading;
    // prepareExpectedView uses them once it is in.
    m_viewExpected = true;
    m_expectedToView = toView;
    m_expectedViewBounds = viewBounds;
    m_expectedDpr = dpr;
    ensureVectorLoader();
    // The movie is read and parsed ahead; the picture follows once it is in.
    if (m_loader->source() != m_page->swfFile && !m_loader->isLoading())
        m_loader->load(m_page->swfFile);
    else if (m_loader->isLoaded())
        prepareExpectedView();
}

void PageComponent::prepareExpectedView() {
    // showvector and unload clear the flag, after which a movie coming in prepares nothing.
    if (!m_viewExpected || !m_vector) return;
    if (!m_vector->movie() && m_loader && m_loader->isLoaded()) m_vector->setMovie(m_loader->movie());
    m_vector->prepare(m_expectedToView, m_expectedViewBounds, m_expectedDpr);
}

void PageComponent::attachVector() {
    // Without a movie the preview stays, so the page does not turn blank.
    if (!m_vector || !m_vector->movie()) return;
    m_vector->setVisible(true);
    // The opaque vector picture covers the preview: no need to draw both.
    if (m_preview) m_preview->setVisible(false);
    emit vectorAttached();
}

bool PageComponent::vectorShown() const { return m_vector && m_vector->isVisible() && m_vector->movie(); }
bool PageComponent::previewLoaded() const { return m_preview && !m_preview->image().isNull(); }
bool PageComponent::movieLoaded() const { return m_loader && m_loader->isLoaded(); }
bool PageComponent::holdsImages() const { return previewLoaded() || movieLoaded(); }
bool PageComponent::pageTextButtonShown() const { return m_pageTextButton && m_pageTextButton->isVisible(); }

void PageComponent::showmarkups() {
    if (!m_page) return;
    for (auto& l : m_layers) l->setCurrent(true);
}

void PageComponent::removeMarkups() {
    if (!m_page) return;
    for (auto& l : m_layers) l->setCurrent(false);
}

void PageComponent::prepareForAnimation() {
    removeMarkups();
    showbitmap();
}

void PageComponent::prepareForZoom() {
    showbitmap();
    freezeWebViews();
}

void PageComponent::freezeWebViews() {
    for (auto& l : m_layers) l->freeze();
}

void PageComponent::unfreezeWebViews() {
    for (auto& l : m_layers) l->unfreeze();
}

void PageComponent::deleteCurrentAnnotations() {
    if (!m_page || !m_page->hasAnnotations()) return;
    for (auto& l : m_layers)
        if (l->kind() == PageLayer::Kind::Annotations) l->clear();
}

bool PageComponent::doSingleClick(const QPointF& scenePoint) {
    // At ratio 0 the layer transform cannot be inverted, so a scene point has no place on the
    // page.
    if (!m_page || !m_layerRoot || m_ratio <= 0) return false;
    const QPointF inPage = m_layerRoot->mapFromScene(scenePoint);
    // The layer added last is asked first, and the first one to take the tap ends the search.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if ((*it)->tap(inPage)) return true;
    return false;
}

bool PageComponent::doSwipe(const QPointF& scenePoint, int direction) {
    if (!m_page || !m_layerRoot || m_ratio <= 0) return false;
    const QPointF inPage = m_layerRoot->mapFromScene(scenePoint);
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if ((*it)->swipe(inPage, direction)) return true;
    return false;
}

QList<PageLayer*> PageComponent::getAnnotationLayers() {
    QList<PageLayer*> out;
    if (!m_page) return out;
    for (auto& l : m_layers)
        if (l->kind() == PageLayer::Kind::Annotations) out.append(l.get());
    return out;
}

QImage PageComponent::getSnapshot() const { return m_preview ? m_preview->image() : QImage(); }

// Takes ownership of the layer; one that is null or has no item is dropped.
void PageComponent::addLayer(std::unique_ptr<PageLayer> layer) {
    if (!layer || !layer->item()) return;
    if (!m_layerRoot) {
        m_layerRoot = new QGraphicsRectItem;  // an empty item holding the layers in page-image pixels
        static_cast<QGraphicsRectItem*>(m_layerRoot)->setPen(Qt::NoPen);
        m_layerRoot->setParentItem(this);
        m_layerRoot->setZValue(10);
        placeLayerRoot();
    }
    layer->item()->setParentItem(m_layerRoot);
    // Layers stack by the number of their kind, whatever order they are added in.
    layer->item()->setZValue(int(layer->kind()));
    // isCurrent has already gone through the layers by then, so a late one has to be told here.
    if (m_pageIsCurrent) layer->setCurrent(true);
    m_layers.push_back(std::move(layer));
}

void PageComponent::removeLayers(PageLayer::Kind kind) {
    m_layers.erase(std::remove_if(m_layers.begin(), m_layers.end(),
                                  [kind](const auto& l) {
                                      if (l->kind() != kind) return false;
                                      // The root would delete its children along with itself;
                                      // detached, the item is left to its layer, which the erase
                                      // destroys.
                                      if (l->item()) l->item()->setParentItem(nullptr);
                                      return true;
                                  }),
                   m_layers.end());
}

QList<PageLayer*> PageComponent::layers() const {
    QList<PageLayer*> out;
    for (auto& l : m_layers) out.append(l.get());
    return out;
}

void PageComponent::isCurrent(bool flag) {
    if (!m_page) return;
    // The current page lies at 2, one on deck at 1 and an unloaded one at 0, so the current page
    // covers its neighbours.
    setZValue(2);
    // Current again in the same turn of the event loop (the strip laid itself
    // out again, as on a resize): the view goes on, with no record in between.
    if (m_endedView && m_endedView->page == m_page) {
        // The clock is not restarted: 4 seconds before a resize and 3 after it make one record of
        // 7.
        m_endedView.reset();
    } else {
        sendEndedView();
        m_startedViewing.start();
    }
    m_pageIsCurrent = true;
    if (C::isDesktop())
        showvector();
    else
        showbitmap(flag, true);
    showmarkups();
    if (m_page->isUsingPageText && !m_page->pageTextFile.isEmpty()) {
        if (!m_pageTextButton) m_pageTextButton = new PageTextButton(this);
        placePageTextButton();
        m_pageTextButton->setVisible(true);
    }
    // On desktop the pointer shows the hand over what a tap acts on.
    if (C::isDesktop()) setAcceptHoverEvents(true);
}

// Takes a point in this page's coordinates, unlike doSingleClick, which takes scene coordinates;
// the layer root is a child of the page, hence mapFromParent. In annotation mode no hand is shown.
bool PageComponent::tappableAt(const QPointF& point) const {
    if (!m_page || !m_layerRoot || m_ratio <= 0) return false;
    if (m_viewerContext && m_viewerContext->ap()->inAnnotationMode()) return false;
    const QPointF inPage = m_layerRoot->mapFromParent(point);
    for (const auto& l : m_layers)
        if (l->tappableAt(inPage)) return true;
    return false;
}

void PageComponent::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    if (m_pageIsCurrent && tappableAt(e->pos()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PageComponent::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { unsetCursor(); }

void PageComponent::stopPointerWatch() {
    setAcceptHoverEvents(false);
    unsetCursor();
}

void PageComponent::isOnDeck(bool flag) {
    if (!m_page) return;
    // Reported before the flag falls, so that a page already off the screen does not report a
    // second time.
    if (m_pageIsCurrent) reportViewingTime(true);
    m_pageIsCurrent = false;
    setZValue(1);
    if (m_vector) m_vector->setVisible(false);
    if (m_preview) m_preview->setVisible(true);
    removeMarkups();
    if (m_pageTextButton) m_pageTextButton->setVisible(false);
    stopPointerWatch();
    showbitmap(flag);
}

// Releases preview, loader and movie item but keeps the layers, which are merely made not current.
// A later showbitmap or showvector builds the pictures anew.
void PageComponent::unload() {
    if (m_pageIsCurrent) reportViewingTime(false);
    m_pageIsCurrent = false;
    removeMarkups();
    if (m_pageTextButton) m_pageTextButton->setVisible(false);
    stopPointerWatch();
    if (m_waitingForPreview) {
        m_waitingForPreview = false;
        // Without this the old listener would remain when the page waits for a preview again.
        if (SwfWorkerManager* worker = previews()) worker->pageProcessed.removeAll(this);
    }
    delete m_preview;
    m_preview = nullptr;
    m_showingThumbnail = false;
    if (m_loader) m_loader->unload();
    // The loader goes before the movie item, because its complete handler uses that item without a
    // check.
    delete m_loader;
    m_loader = nullptr;
    delete m_vector;
    m_vector = nullptr;
    m_vectorWanted = false;
    m_viewExpected = false;
    setZValue(0);
}

void PageComponent::reportViewingTime(bool withSlideshows) {
    // The clock is not valid until isCurrent has started it, so a page that was not shown reports
    // nothing.
    if (!m_page || !m_startedViewing.isValid()) return;
    // Sent on the next turn of the event loop, unless the page is current again by then.
    const bool queued = m_endedView.has_value();
    // Page, time and orientation are fixed now, since the item may be in another window or none
    // when the record is sent.
    m_endedView = EndedView{m_page, m_startedViewing.elapsed(), stageOrientation(this), withSlideshows};
    // If a send is already queued it picks up the newer record, so no second timer is started.
    if (!queued) QTimer::singleShot(0, this, [this] { sendEndedView(); });
}

void PageComponent::sendEndedView() {
    if (!m_endedView) return;
    // Emptied before sending: timer, destructor and isCurrent may each call this, and the later
    // ones find nothing to send.
    const EndedView v = *std::exchange(m_endedView, std::nullopt);
    const AnalyticsPage page = analyticsPageOf(v.page.get());
    AnalyticsEvent::pageViewed(page, v.duration, v.orientation);
    if (!v.withSlideshows) return;
    // Slide shows are matched without regard to case, and each is reported with the time of the
    // whole page view. unload asks for the page record alone.
    for (const auto& m : v.page->markups)
        if (m && m->asset && m->asset->type.toUpper() == QLatin1String("SLIDE-SHOW"))
            AnalyticsEvent::slideShowLoaded(page, m->asset->name, v.duration);
}

void PageComponent::openPageText() {
    // The button can outlast a change to the page's data, so the path is tested again before the
    // event is dispatched.
    if (!m_page || m_page->pageTextFile.isEmpty()) return;
    ShowPageTextEvent e(m_page, C::getFileUrlFromNativePath(m_page->pageTextFile));
    EventDispatcher::dispatch(this, e);
}
