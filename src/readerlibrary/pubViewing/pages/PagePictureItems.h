#pragma once
// The two pictures of a page: the raster preview (drawn unsmoothed, as the
// preview is made at about screen size) and the vector page movie, drawn for
// the part of the page that is visible, at device resolution, into a cached
// picture that is reused until the view changes (transform, visible part or
// device), so an unchanged page costs one image blit per frame.
#include <QGraphicsItem>
#include <QImage>
#include "pagemovie/SwfMovie.h"

class PreviewItem : public QGraphicsItem {
public:
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setBox(const QRectF& box);
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QRectF m_box;
};

class VectorPageItem : public QGraphicsItem {
public:
    void setMovie(SwfMoviePtr movie);
    SwfMoviePtr movie() const { return m_movie; }
    void setBox(const QRectF& box);
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // How many times the movie was drawn (each cache miss), for tests and benchmarks.
    int renderCount() const { return m_renders; }
    void dropCache() { m_cache = QImage(); }

private:
    SwfMoviePtr m_movie;
    QRectF m_box;
    QImage m_cache;
    QTransform m_cacheTransform;
    QRect m_cacheRect;
    int m_renders = 0;
};
