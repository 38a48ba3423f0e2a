#pragma once

#include "pagemovie/SwfMovie.h"

#include <QImage>
#include <QPainter>

// Drawing quality, after the player's quality levels: Low draws without
// antialiasing, Medium antialiases but does not smooth bitmaps, High and
// Best antialias and smooth the bitmaps marked as smoothed.
enum class SwfQuality { Low, Medium, High, Best };

struct SwfRenderOptions {
    SwfQuality quality = SwfQuality::Best;
    // Fill the drawn area with the movie's background colour first. A movie
    // shown inside the reader draws only its content, like a loaded movie
    // does, so this is off by default.
    bool drawBackground = false;
    // Ticks since the main timeline started: selects the frame of the main
    // timeline (looping) and the age of every sprite. 0 is the first frame.
    int time = 0;
};

// Draws page movies with QPainter. All functions are reentrant: several
// threads may draw the same SwfMovie at once, each with its own painter.
class SwfRenderer {
public:
    // Draws the movie. `movieToUser` maps movie pixels (the frame
    // rectangle's top-left corner at 0,0) into the painter's current
    // coordinates; `clip` (same coordinates; empty = everything) limits the
    // drawing, and characters entirely outside it are not drawn at all, so
    // a small part of a strongly zoomed page costs little.
    static void render(QPainter& painter, const SwfMovie& movie, const QTransform& movieToUser,
                       const QRectF& clip = {}, const SwfRenderOptions& options = {});

    // Draws `movieRect` (movie pixels) of the movie into a new image of
    // `size`, first filled with `fill`.
    static QImage renderToImage(const SwfMovie& movie, const QSize& size, const QRectF& movieRect,
                                const QColor& fill, const SwfRenderOptions& options = {});

    // The whole frame at `scale`: an image of floor(W*scale) x floor(H*scale)
    // pixels, W x H being the frame size, first filled with `fill`.
    static QImage renderScaled(const SwfMovie& movie, double scale, const QColor& fill = Qt::black,
                               const SwfRenderOptions& options = {});
};
