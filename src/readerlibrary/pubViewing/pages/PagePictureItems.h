#pragma once
// The two pictures of a page: the raster preview (drawn unsmoothed, as the
// preview is made at about screen size) and the vector page movie, drawn for
// the part of the page that is visible, at device resolution, into a cached
// picture that is reused until the view changes (transform, visible part or
// device), so an unchanged page costs one image blit per frame.
//
// A page about to become current can have its picture drawn ahead on a pool
// thread (prepare()) for the view it will have; the first paint in that view
// takes the prepared picture (waiting for it if it is being drawn) instead
// of drawing the page again.
#include <QGraphicsItem>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include "pagemovie/SwfMovie.h"

class PreviewItem : public QGraphicsItem {
public:
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // Without an image, a plain light page with this note is drawn instead
    // (a page whose files are not on the device); off: nothing is drawn.
    void setPlaceholder(bool shown, const QString& note = {});
    bool placeholderShown() const { return m_placeholder; }
    void setBox(const QRectF& box);
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QRectF m_box;
    bool m_placeholder = false;
    QString m_note;
};

class VectorPageItem : public QGraphicsItem {
public:
    ~VectorPageItem() override;
    void setMovie(SwfMoviePtr movie);
    SwfMoviePtr movie() const { return m_movie; }
    void setBox(const QRectF& box);
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Draws the picture on a pool thread for a view where the item maps to
    // viewport coordinates by `toView`, the viewport being `viewBounds` at
    // `dpr` device pixels per unit. Does nothing without a movie or when the
    // picture for that view is cached or on its way.
    void prepare(const QTransform& toView, const QRect& viewBounds, qreal dpr);

    // How many pictures were drawn for the screen (each cache miss, a
    // prepared picture taken counting as one), for tests and benchmarks.
    int renderCount() const { return m_renders; }
    void dropCache();

private:
    struct Key {
        QTransform toView;
        QRect rect;  // the visible part in viewport coordinates
        qreal dpr = 1;
        bool operator==(const Key& o) const { return toView == o.toView && rect == o.rect && dpr == o.dpr; }
    };
    struct Pending;
    std::optional<Key> keyFor(const QTransform& toView, const QRect& viewBounds, qreal dpr) const;
    QImage takePending(const Key& key);

    SwfMoviePtr m_movie;
    QRectF m_box;
    QImage m_cache;
    Key m_cacheKey;
    std::shared_ptr<Pending> m_pending;
    int m_renders = 0;
};
