#pragma once

// Antialiased filling of paths in one solid colour for raster painters.
// Every pixel gets the exact area of it that the path covers (with the
// path's fill rule), as Qt's antialiasing rasterizer gives it, but in one
// pass over the edges however many there are: Qt's rasterizer keeps the
// cells of a pixel row in a list it walks for every new cell, and walks the
// whole outline again for every band its small cell pool splits the path
// into, so paths of many sub-paths side by side (a line of outlined
// glyphs) or of many edges cost it far more than their pixels.

#include "pagemovie/SwfTypes.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <vector>

class QPainter;

class SwfCoverage {
public:
    // True when fill() draws as painter.fillPath would: a raster painter
    // with antialiasing that composes source over destination.
    static bool suits(const QPainter& painter, const QTransform& toDevice);

    // True when fill() is likely to take less time for `path` than Qt's own
    // fill: paths of a few edges over a large area are quicker there.
    // `outlineLength` is the summed sides of its control polygon.
    static bool pays(const QPainterPath& path, double outlineLength, const QTransform& toDevice,
                     const QRect& clip);

    // The image the painter draws on when fill() may blend into its pixels
    // itself, as source over: an image of 32-bit pixels at one device pixel
    // per pixel, drawn without clipping and at full opacity. Null otherwise.
    static QImage* blendTarget(QPainter& painter);

    // Fills `path` mapped by `toDevice` (to device pixels) with `color`,
    // drawing only inside `clip` (device pixels). With a `target` (the
    // painter's blendTarget(), `clip` lying inside it and no clipping set
    // since) the pixels are blended into it directly, as the painter would
    // blend them. The painter's world transform is left as it was.
    void fill(QPainter& painter, const QPainterPath& path, const QTransform& toDevice, const QColor& color,
              const QRect& clip, QImage* target = nullptr);
    // The same for an outline read at load (a shape's filled region).
    void fill(QPainter& painter, const SwfOutline& outline, const QTransform& toDevice, const QColor& color,
              const QRect& clip, QImage* target = nullptr);

private:
    // The outline of `path` with its fill rule, curves as cubics.
    static void outlineOf(const QPainterPath& path, SwfOutline& out);
    void startBand(int top, int height);
    void addOutline(const SwfOutline& outline, const QTransform& m);
    void addQuad(double x0, double y0, double x1, double y1, double x2, double y2);
    void addCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    void addLine(double x0, double y0, double x1, double y1);
    // For a curve from y0 to y1 within the given bounds: when it lies wholly
    // above, below or beside the band, adds what it contributes (nothing, or
    // the line a curve beside the band adds to each row) and returns true.
    bool addedOutsideBand(double top, double bottom, double left, double right, double y0, double y1);
    void addInsideLine(double x0, double y0, double x1, double y1);
    void addClippedLine(double x0, double y0, double x1, double y1);
    void accumulate(double x0, double y0, double x1, double y1);
    void setInsideCells(const QRectF& device);
    void accumulateInside(double x0, double y0, double x1, double y1);
    void clearCells();
    void draw(QPainter& painter, const QColor& color, bool oddEven, QImage* target);
    void blend(QImage& target, const quint32* shades, bool oddEven);

    // The band being drawn: device pixels [m_left, m_left + m_width) x
    // [m_top, m_top + m_height). Cells hold the signed area each edge adds
    // to a pixel and to the pixels right of it; a row's running sum is the
    // covered area (times the winding) of each pixel.
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_stride = 0;
    std::vector<float> m_cells;
    // The rows and the cells of a row that the band's edges touched.
    int m_firstRow = 0, m_lastRow = -1, m_firstCell = 0, m_lastCell = -1;
    std::vector<quint8> m_alpha;  // one row's coverage, 0 to 255
    // The premultiplied colour of the last fill and its shade for each coverage.
    quint32 m_shades[256] = {};
    quint32 m_shadedColor = 0;
    bool m_hasShades = false;
    QImage m_image;
    // Lines of a path taller than a band (band coordinates of the first
    // band), and for each band the indices of those crossing it.
    struct Line {
        double x0, y0, x1, y1;
    };
    bool m_collect = false;
    // Every point of the path lies within the band; the cells of its
    // bounds, from column m_insideLeft to m_insideRight, are those in use.
    bool m_inside = false;
    double m_insideLeft = 0, m_insideRight = 0;
    std::vector<Line> m_lines;
    std::vector<size_t> m_bandStart;
    std::vector<quint32> m_bandLines;
    SwfOutline m_pathOutline;  // the outline of a path being filled
};
