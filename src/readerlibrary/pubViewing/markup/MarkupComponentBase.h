#pragma once
// The base of every live markup component on a page (slideshow, picture,
// movie, video, sound, download, embedded web view). It is a graphics item
// of the page's markup layer, placed at the markup's rectangle in
// page-image pixels (the layer maps those onto the page), and clips its
// content to that rectangle. The page's markup layer hands it the taps that
// fall on it, tells it when the page becomes current or leaves, freezes it
// while the page moves or scales, and disposes it when it removes the
// page's markups.
//
// The table of markup kinds that makes the components (markup/kinds) and the
// page's markup layer (pubViewing/MarkupLayer) sit above every folder that
// holds a component (markup, markup/slideshow, markup/html, media), so those
// folders include this base and nothing of the table, and the folders never
// include each other in a circle.
//
// A subclass sets itself up in onMarkupSet(), answers taps in handleClick()
// and swipes in gestureSwipeHandler(), and releases streams, timers and
// effects in dispose(). Components that play (videos, sounds) override
// play() and emit stopped() when their stream reaches its end; the autoplay
// queue listens for it.
#include <QGraphicsObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>

class Event;
class MarkupModel;
class PageComponent;
class PageModel;
class ViewerContext;

class MarkupComponentBase : public QGraphicsObject {
    Q_OBJECT
public:
    // `page` is the page component the markup lies on (requests bubble from
    // it to the viewer screen); it may be null in a gallery or a test.
    MarkupComponentBase(PageComponent* page, QGraphicsItem* parent = nullptr);
    ~MarkupComponentBase() override;

    // The record shown. Assigning another record stores it and runs
    // onMarkupSet(); assigning the current one does nothing.
    void setMarkupModel(std::shared_ptr<MarkupModel> markup);
    const std::shared_ptr<MarkupModel>& markupModel() const { return m_markup; }

    // The issue folder asset paths are resolved against; set before the record.
    void setPubFolder(const QString& folder) { m_pubFolder = folder; }
    const QString& pubFolder() const { return m_pubFolder; }
    // The viewer the component plays in (set by the factory; null for a
    // component made on its own).
    void setViewerContext(ViewerContext* context) { m_viewerContext = context; }
    ViewerContext* viewerContext() const { return m_viewerContext; }
    void setRatio(double ratio) { m_ratio = ratio; }
    double ratio() const { return m_ratio; }
    void setPlayedOnce(bool played) { m_playedOnce = played; }
    bool playedOnce() const { return m_playedOnce; }

    PageComponent* pageComponent() const { return m_pageAlive ? m_page : nullptr; }
    // The page record of the page component, or null.
    std::shared_ptr<PageModel> pageModel() const;

    // Size and place the component (page-image pixels within the layer).
    void setGeometry(const QRectF& rect);
    QSizeF size() const { return m_size; }

    // Hooks, empty here.
    virtual void onMarkupSet() {}
    // A tap at a point in the component's own coordinates; true when it acted
    // (the tap then goes no further: the page does not see it).
    virtual bool handleClick(const QPointF&) { return true; }
    // A horizontal swipe on the page: +1 finger moving right, -1 moving left;
    // true when used (the page then neither turns nor sees the tap that ends
    // the swipe).
    virtual bool gestureSwipeHandler(int) { return false; }
    // The page became current (true) or left (false).
    virtual void setCurrent(bool) {}
    // The page is about to move or scale, and has settled again.
    virtual void freeze() {}
    virtual void unfreeze() {}
    // Starts playing (videos and sounds); the autoplay queue calls it.
    virtual void play() {}
    // True for a component the page hands to the autoplay queue once placed
    // (a video that starts by itself).
    virtual bool autoplays() const { return false; }
    // Releases streams, timers, effects and listeners; the component shows
    // nothing afterwards. Called once by the page before it deletes it.
    virtual void dispose() {}
    // Runs dispose() once; later calls do nothing.
    void release();
    bool disposed() const { return m_disposed; }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // For components that show a live widget over the page (web views,
    // players), which cannot be transformed: the page view's viewport they
    // are placed on (nullptr off screen), and the markup rectangle as that
    // viewport shows it, in whole pixels (both edges rounded, so neighbouring
    // rectangles neither overlap nor gap).
    QWidget* stage() const;
    QRect viewportRect() const;

signals:
    // The component's stream reached its end, or its player ended itself
    // before (videos, sounds).
    void stopped();

protected:
    // Sends a request from the page (bubbling to the viewer screen), or from
    // `fallback` when there is no page. Returns false when a listener
    // prevented its default action.
    bool sendRequest(Event& event, QObject* fallback = nullptr);

private:
    PageComponent* m_page = nullptr;
    QPointer<QObject> m_pageAlive;  // null once the page component is gone
    std::shared_ptr<MarkupModel> m_markup;
    QString m_pubFolder;
    ViewerContext* m_viewerContext = nullptr;
    double m_ratio = 1;
    bool m_playedOnce = false;
    bool m_disposed = false;
    QSizeF m_size;
};
