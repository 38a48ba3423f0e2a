#pragma once
#include <optional>
// One page on the strip, directly (single pages, fit width) or as a side of
// a spread. It fits the page image into its own rectangle and shows either
// the raster preview (the thumbnail standing in while the preview worker
// renders it, the page's job moved to the head of the worker's queue) or,
// when current on desktop or when a zoom settles, the vector page movie.
// Layers (PageLayer) lie above the picture in page-image pixels; the
// page-text button lies on top while the page is current.
//
// States, driven by the strip: on deck (preview, no layers active), current
// (vector on desktop, preview on Android; page-text button; on desktop the
// hand cursor over whatever a tap acts on), unloaded
// (everything released). Stacking depth 1, 2 and 0.
#include <QElapsedTimer>
#include <QGraphicsObject>
#include <memory>
#include <vector>
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/pages/IPageContainer.h"
#include "readerlibrary/pubViewing/pages/PageLayer.h"

class PreviewItem;
class SwfLoader;
class SwfWorkerManager;
class ViewerContext;
class VectorPageItem;
class PageTextButton;

class PageComponent : public QGraphicsObject, public IPageContainer {
    Q_OBJECT
public:
    PageComponent(PageModelPtr page, int spreadIndex = 0, QGraphicsItem* parent = nullptr);
    ~PageComponent() override;

    PageModelPtr page() const { return m_page; }
    int spreadIndex() const { return m_spreadIndex; }
    // The viewer the page belongs to, set by the page pool before the page
    // shows; a page without one asks for no previews and waits for none.
    ViewerContext* viewerContext() const { return m_viewerContext; }
    void setViewerContext(ViewerContext* context) { m_viewerContext = context; }

    // IPageContainer
    QGraphicsObject* item() override { return this; }
    double currentContentWidth() const override { return m_fitted ? m_imageWidth : m_width; }
    double currentContentHeight() const override { return m_fitted ? m_imageHeight : m_height; }
    double currentContentOffsetX() const override { return m_xoffset; }
    double currentContentOffsetY() const override { return std::max(m_yoffset, y()); }
    bool hasMarkups() const override { return m_page && !m_page->markups.isEmpty(); }
    void showvector(bool flag = false) override;
    void showbitmap(bool smooth = false, bool flag2 = false) override;
    void showmarkups() override;
    void removeMarkups() override;
    void unload() override;
    void prepareForAnimation() override;
    void prepareForZoom() override;
    void deleteCurrentAnnotations() override;
    void freezeWebViews() override;
    void unfreezeWebViews() override;
    void resizeWebViews() override {}
    bool doSingleClick(const QPointF& scenePoint) override;
    bool doSwipe(const QPointF& scenePoint, int direction) override;
    QList<PageLayer*> getAnnotationLayers() override;
    QImage getSnapshot() const override;
    void calcPageDimensions() override;
    void setCurrent(bool flag) override { isCurrent(flag); }
    void setOnDeck() override { isOnDeck(false); }
    void setUnloaded() override { isUnloaded(); }
    void setSize(double width, double height) override;
    double width() const override { return m_width; }
    double height() const override { return m_height; }

    void isCurrent(bool flag = false);
    void isOnDeck(bool flag = false);
    void isUnloaded() { unload(); }
    bool pageIsCurrent() const { return m_pageIsCurrent; }

    // Layers above the page, stacked by kind; the component owns them.
    void addLayer(std::unique_ptr<PageLayer> layer);
    void removeLayers(PageLayer::Kind kind);
    QList<PageLayer*> layers() const;

    // The fitted page image inside the component, and page-image pixels -> component units.
    QRectF imageBox() const { return QRectF(m_xoffset, m_yoffset, m_imageWidth, m_imageHeight); }
    double ratio() const { return m_ratio; }

    // What is shown, for the strip, the tests and the benchmarks.
    bool vectorShown() const;
    bool previewLoaded() const;
    // The page shows the plain placeholder with its note: neither a picture
    // nor a page movie of it is on the device.
    bool showsPlaceholder() const;
    bool showingThumbnail() const { return m_showingThumbnail; }
    bool movieLoaded() const;
    bool holdsImages() const;
    VectorPageItem* vectorItem() const { return m_vector; }
    PreviewItem* previewItem() const { return m_preview; }
    bool pageTextButtonShown() const;
    // The view this page will have once current (item -> viewport, the
    // viewport's rectangle and device pixel ratio): on desktop its vector
    // picture is drawn ahead for it, as soon as its movie is loaded.
    void expectView(const QTransform& toView, const QRect& viewBounds, qreal dpr);
    // Sends the request to show the page's text (the page-text button's tap).
    void openPageText();
    // Whether a tap at this point (component units) would act on a layer.
    bool tappableAt(const QPointF& point) const;

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    // The vector page went on screen (the strip restores the full drawing quality).
    void vectorAttached();
    // The preview, or the thumbnail standing in, changed.
    void pictureChanged();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;

private:
    // The viewer's page-preview queue; null without a viewer.
    SwfWorkerManager* previews() const;
    void placePageTextButton();
    QPointF blankestCorner(const QRectF& page, const QSizeF& button, bool outerLeft) const;
    void stopPointerWatch();
    void loadBitmap();
    void updatePlaceholder();
    void attachVector();
    void ensureVectorLoader();
    void prepareExpectedView();
    void placeLayerRoot();
    // Ends the current view of the page; its record is sent by sendEndedView.
    void reportViewingTime(bool withSlideshows);
    void sendEndedView();

    PageModelPtr m_page;
    ViewerContext* m_viewerContext = nullptr;
    int m_spreadIndex = 0;
    double m_width = 0, m_height = 0;
    double m_ratio = 1;
    double m_imageWidth = 0, m_imageHeight = 0, m_xoffset = 0, m_yoffset = 0;
    bool m_fitted = false;
    PreviewItem* m_preview = nullptr;
    VectorPageItem* m_vector = nullptr;
    SwfLoader* m_loader = nullptr;
    QGraphicsItem* m_layerRoot = nullptr;
    PageTextButton* m_pageTextButton = nullptr;
    std::vector<std::unique_ptr<PageLayer>> m_layers;
    bool m_pageIsCurrent = false;
    bool m_showingThumbnail = false;
    bool m_waitingForPreview = false;
    bool m_vectorWanted = false;
    bool m_viewExpected = false;
    QTransform m_expectedToView;
    QRect m_expectedViewBounds;
    qreal m_expectedDpr = 1;
    QElapsedTimer m_startedViewing;
    // A view that ended and whose record is not sent yet.
    struct EndedView {
        PageModelPtr page;
        qint64 duration = 0;
        QString orientation;
        bool withSlideshows = false;
    };
    std::optional<EndedView> m_endedView;
};
