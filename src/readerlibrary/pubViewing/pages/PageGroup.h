#pragma once
// The page strip: a Graphics View whose scene holds one container per page
// (single pages, fit width) or per spread (landscape with spread mode on),
// element i at i x the strip's width (mirrored in a right-to-left issue).
// The scroll position s shows element s / width. Only the current element
// and its neighbours hold images; the rest are unloaded at every page change.
//
// Input: a tap is held for 400 ms and then offered to the current page's
// layers, else sent on as a "click" event from the strip's parent (the
// viewer shows or hides its bars); a double tap zooms 1 -> 2 -> 4 -> 1; the
// wheel zooms (in desktop fit width it scrolls the page); pinches zoom up to
// 16 times; a zoomed container pans. Zoom and pan change only the current
// container's transform. While it moves the preview stands in and the
// drawing quality is low; when it settles the vector page is drawn sharp.
//
//   PageGroup strip(*viewer->context());   // the viewer's context
//   strip.setArabic(pub->isArabic);
//   strip.changeSection(pub->sections.first(), 1);
//   strip.turnTo(strip.currentIndex() + 1);   // animated page turn
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <functional>
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/pages/IPageContainer.h"

class PageComponent;
class PageComponentPool;
class PageSpreadComponent;
class PageSpreadPool;
class QVariantAnimation;

class ViewerContext;

class PageGroup : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int DOUBLE_CLICK_SPEED = 400;
    static constexpr double MIN_SCALE = 1;
    static constexpr double MAX_SCALE = 16;
    static constexpr double DOUBLE_CLICK_SCALE = 2;
    static inline const QString ON_FIRST_PAGE = QStringLiteral("onFirstPage");
    static inline const QString ZOOMED_CHANGE = QStringLiteral("zoomedChange");
    static inline const QString SECTION_CHANGE = QStringLiteral("sectionChange");
    static inline const QString LOCK_ZOOM = QStringLiteral("LOCK_ZOOM");
    enum class Layout { SinglePages, Spreads, FitWidth };

    // A strip of the viewer that `context` belongs to (it outlives the strip).
    explicit PageGroup(ViewerContext& context, QWidget* parent = nullptr);
    ViewerContext& viewerContext() const { return m_context; }
    ~PageGroup() override;

    void setArabic(bool rightToLeft);
    bool isArabic() const { return m_rtl; }

    // Shows the section at a page (numbers below 1 are ignored; numbers past
    // the last page show the last page).
    void changeSection(const SectionPtr& section, int pageNumber);
    // Before the model is there: shows the first spread (or first
    // page) of a section that stands in for the issue
    // (Publication::firstSpreadAhead) as a page on deck shows it: its
    // preview, no layers acting, no page change told, no input taken.
    // Nothing happens while the strip shows other pages. Unlike the
    // model's pages, the stand-in is laid out again when only the height
    // changes, so that the model's spread replaces it in the same place.
    void showAhead(const SectionPtr& section);
    // Takes the stand-in off the strip and forgets its components; the
    // strip is then as before showAhead().
    void dropAhead();
    bool showingAhead() const { return m_ahead; }
    void relayout();
    // Lays the pages out again for a new height of the strip (a resize of
    // the height alone changes nothing by itself; fit-width pages keep theirs).
    void refit();
    // The end of a page-turn animation: works out the current page from the scroll position.
    void pageChange();
    void setCurrent();
    void prepareForAnimation();
    IPageContainer* getCurrentPageContainer() const;
    double getContentWidth() const;
    void deleteCurrentAnnotations();
    void unloadAll();
    // Forgets every pooled component (the strip is emptied first).
    void emptyPools();

    // Page turns (the viewer's): animates the scroll position to element
    // `index` and then runs pageChange(); without animation at once.
    void turnTo(int index, bool animated = true);
    int elementCount() const { return int(m_elements.size()); }
    int currentIndex() const;
    double scrollPosition() const { return m_scroll; }
    void setScrollPosition(double s);

    // Zoom (the navigation bar's and the strip's own).
    void zoomTo(double scale);
    void resetZoomingState();
    void unzoom(IPageContainer* container, bool animate = true);
    // One pinch event: phase, the scale change since the previous event, and the point in viewport pixels.
    void pinch(Qt::GestureState phase, double scaleChange, const QPointF& viewportPoint);

    SectionPtr section() const { return m_section; }
    int currentPage() const { return m_currentPage; }
    int currentSpread() const { return m_currentSpread; }
    Layout layout() const;
    bool inFitWidth() const { return layout() == Layout::FitWidth; }
    QString currentOrientation() const { return m_currentOrientation; }
    bool zoomed() const { return m_zoomed; }
    bool zooming() const { return m_zooming; }
    // A single tap waits for the double-tap time before it is handled.
    bool tapPending() const { return m_tapTimer.isActive(); }
    bool clickBlocked() const { return m_clickBlocked; }
    bool zoomLocked() const { return m_zoomLocked; }
    bool panning() const { return m_panning; }
    bool swiping() const { return m_swiping; }
    bool scrollInsteadOfZoom() const { return m_scrollInsteadOfZoom; }
    bool lowQuality() const { return m_lowQuality; }
    bool scrolling() const { return m_scrolling; }
    // An animated page turn is under way (not the rest after it).
    bool turnAnimating() const;
    double currentScale() const;
    // The strip's pan bounds of a container (left, top, width, height in scene units).
    QRectF bounds(IPageContainer* c) const;
    double appScale() const;
    int panningThreshold() const;

    // The page component at a page number, in the present layout's pools (may be null).
    PageComponent* pageComponent(int pageInSection) const;
    // The containers placed on the strip, in strip order: the current one and its neighbours.
    QList<IPageContainer*> elements() const { return placed(); }
    PageComponentPool* pagePool() const { return m_pagePool; }
    PageSpreadPool* spreadPool() const { return m_spreadPool; }

    // Sets the viewer's width and height used by the bounds (default: the strip's own).
    void setViewerSize(const QSizeF& size) { m_viewerSize = size; }

signals:
    void currentPageChanged(int pageInSection);
    void zoomedChanged(bool zoomed);
    // A tap no layer took (the viewer shows or hides its bars).
    void tapped(const QPointF& viewportPoint);
    // A vertical swipe with no horizontal part: -1 upwards, +1 downwards. It is no tap.
    void verticalSwipe(int offset);
    void onFirstPage();
    // The current container's vector page is on screen.
    void vectorOnScreen();
    // An animated page turn (turnTo) has ended and its page is current.
    void turnFinished();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void relayoutNow();
    QList<IPageContainer*> placed() const;
    // Places the current container and its neighbours; of those placed
    // `before`, the ones that are no longer near leave the strip.
    void placeWindow(const QList<IPageContainer*>& before);
    void place(int index);
    // Places the container at `index` unless one is placed there.
    void placeNear(int index);
    void runPageChange();
    void loadWindow();
    void expectNeighbourViews();
    IPageContainer* containerAt(int index) const;
    double elementX(int index) const;
    void applyScroll();
    void setZoomed(bool on);
    void enterZoomState(IPageContainer* c);
    void zoomStep(IPageContainer* c, double f, const QPointF& viewportPoint, QPointF shift, bool animate);
    void animateTransform(IPageContainer* c, const QTransform& to, int ms, std::function<void()> done);
    void boundsCheck();
    void doubleTapZoom(const QPointF& viewportPoint);
    void singleTapTimeout();
    void blockTapsFor(int ms);
    void setQuality(bool low);
    void endPan();
    void endSwipe(const QPointF& viewportPoint);
    void nextFrame(std::function<void()> f);

    ViewerContext& m_context;
    QGraphicsScene* m_scene;
    PageComponentPool* m_pagePool;
    PageSpreadPool* m_spreadPool;
    SectionPtr m_section;
    bool m_ahead = false;  // m_section only stands in (showAhead)
    // One entry per position of the layout; null where nothing is placed.
    QList<IPageContainer*> m_elements;
    bool m_rtl = false;
    int m_currentPage = -1;
    int m_currentSpread = -1;
    double m_oldWidth = -1;
    QString m_oldOrientation;
    QString m_currentOrientation;
    double m_scroll = 0;
    bool m_scrolling = false;
    QSizeF m_viewerSize;

    bool m_zoomed = false;
    bool m_zooming = false;
    bool m_clickBlocked = false;
    bool m_zoomLocked = false;
    bool m_scrollInsteadOfZoom = false;
    bool m_panning = false;
    bool m_swiping = false;
    bool m_swipeTaken = false;  // a markup component took this press's swipe
    bool m_passedThreshold = false;
    bool m_pinching = false;
    bool m_lowQuality = false;
    bool m_pressed = false;
    bool m_ignoreNextRelease = false;
    bool m_tapPending = false;
    IPageContainer* m_panTarget = nullptr;
    QPointF m_panningOrigin;
    QPointF m_previousPanningPoint;
    QPointF m_zoomPreviousPoint;
    QPointF m_lastTapPoint;
    double m_swipeStartScroll = 0;
    QTimer m_tapTimer;
    QElapsedTimer m_doubleTapTime;
    QPointer<QVariantAnimation> m_zoomAnimation;
    QPointer<QVariantAnimation> m_turnAnimation;
};
