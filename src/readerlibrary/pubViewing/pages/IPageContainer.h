#pragma once
// What the page strip, the viewer screen and the reader tools may ask of the
// container of the current page or spread (a PageComponent or a
// PageSpreadComponent). A container is one item of the strip's scene; its
// whole placement (position and zoom) is its item transform, so the strip
// zooms and pans it by changing that transform alone.
//
// A container may be made of parts (a spread of two pages, forEachPart).
// hasMarkups, the show, remove, unload, prepare and web-view operations,
// getAnnotationLayers, setOnDeck and setUnloaded mean the same for the whole
// as for each part: unless the container writes its own, they go to every
// part in turn. A single page writes them all.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QTransform>
#include <functional>

class PageLayer;
class QGraphicsObject;

class IPageContainer {
public:
    virtual ~IPageContainer() = default;

    virtual QGraphicsObject* item() = 0;

    // The transform as laid out, unzoomed (the strip stores it after every layout).
    QTransform savedMatrix() const { return m_savedMatrix; }
    void setSavedMatrix(const QTransform& m) { m_savedMatrix = m; }
    double unzoomedX() const { return m_unzoomedX; }
    double unzoomedY() const { return m_unzoomedY; }
    void setUnzoomed(double x, double y) {
        m_unzoomedX = x;
        m_unzoomedY = y;
    }

    virtual double currentContentWidth() const = 0;
    virtual double currentContentHeight() const = 0;
    virtual double currentContentOffsetX() const = 0;
    virtual double currentContentOffsetY() const = 0;
    virtual bool hasMarkups() const;

    // The vector page movie in place of the preview.
    virtual void showvector(bool flag = false);
    // The raster preview (the flags ask for smoothing; the preview is always drawn unsmoothed).
    virtual void showbitmap(bool smooth = false, bool flag2 = false);
    virtual void showmarkups();
    virtual void removeMarkups();
    // Releases images, movies and layers.
    virtual void unload();
    // Safe to move: markups removed, preview shown.
    virtual void prepareForAnimation();
    // Safe to scale: preview shown, live web views frozen into pictures.
    virtual void prepareForZoom();
    virtual void deleteCurrentAnnotations();
    virtual void freezeWebViews();
    virtual void unfreezeWebViews();
    virtual void resizeWebViews();
    // A single tap at a point of the scene; true when a layer took it.
    virtual bool doSingleClick(const QPointF& scenePoint) = 0;
    // A horizontal swipe that began at a point of the scene (+1: finger
    // moving right, -1: left); true when a layer took it, so the strip does
    // not turn the page.
    virtual bool doSwipe(const QPointF& scenePoint, int direction) = 0;
    // The annotation layers of the shown pages.
    virtual QList<PageLayer*> getAnnotationLayers();
    // The preview of the shown page (of the left page of a spread).
    virtual QImage getSnapshot() const = 0;

    // The strip's lifecycle calls.
    virtual void calcPageDimensions() = 0;
    virtual void setCurrent(bool flag) = 0;
    virtual void setOnDeck();
    virtual void setUnloaded();
    virtual void setSize(double width, double height) = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;

    // Panning is the strip's: it only records whether the container may be dragged.
    bool panningEnabled() const { return m_panning; }
    void setPanningEnabled(bool on) { m_panning = on; }

protected:
    // Hands every part to f in the container's order; a single page has none.
    virtual void forEachPart(const std::function<void(IPageContainer&)>& f) const;

private:
    QTransform m_savedMatrix;
    double m_unzoomedX = 0;
    double m_unzoomedY = 0;
    bool m_panning = false;
};
