#pragma once
// A layer above one page: markup hot-spots and their components, the
// annotation layer, embedded web views. The page component places the
// layer's item above its picture in page-image pixels (the coordinates of
// the manifest's page size and of the markups), stacked by kind, and tells
// the layer when the page becomes current or leaves, and when it is about to
// move or scale (web views, which cannot be transformed, freeze into a
// picture then and come back afterwards).
#include <QPointF>
#include <QRectF>

class QGraphicsItem;

class PageLayer {
public:
    enum class Kind { Markups = 10, Annotations = 20, WebViews = 30 };
    virtual ~PageLayer() = default;

    virtual Kind kind() const = 0;
    // The layer's item; the page component takes it as a child of its layer root.
    virtual QGraphicsItem* item() = 0;
    // The page became current (true) or went on deck (false).
    virtual void setCurrent(bool) {}
    // The page is about to move or scale, and has settled again.
    virtual void freeze() {}
    virtual void unfreeze() {}
    // A single tap at a point in page-image pixels; true when the layer acted on it.
    virtual bool tap(const QPointF&) { return false; }
    // Whether a tap at that point would act (the pointer shows the hand there).
    virtual bool tappableAt(const QPointF&) const { return false; }
    // A horizontal swipe that began at a point in page-image pixels (+1:
    // finger moving right); true when the layer took it.
    virtual bool swipe(const QPointF&, int) { return false; }
    // Removes what the layer keeps for its page (the annotations of a page).
    virtual void clear() {}
};
