#pragma once

#include <QtGlobal>

// Bounds applied to everything a page movie declares, so that a damaged or
// hostile file costs bounded memory and time.
struct SwfLimits {
    // Uncompressed size of a whole movie.
    static constexpr qint64 kMaxMovieBytes = 256ll * 1024 * 1024;
    // One bitmap, and all bitmaps of a movie together, in pixels.
    static constexpr qint64 kMaxBitmapPixels = 32ll * 1024 * 1024;
    static constexpr qint64 kMaxTotalBitmapPixels = 64ll * 1024 * 1024;
    static constexpr int kMaxBitmapSide = 16384;
    // Display-list entries over all frames of all timelines.
    static constexpr qint64 kMaxDisplayEntries = 400'000;
    // Edges and fill/line styles of all shapes and glyph outlines of a movie:
    // each costs far more memory parsed than it takes in a compressed file.
    static constexpr qint64 kMaxShapeEdges = 2'000'000;
    static constexpr qint64 kMaxShapeStyles = 200'000;
    // Path elements created by placing glyphs (text and edit text together).
    static constexpr qint64 kMaxGlyphElements = 4'000'000;
    // Nesting of sprites while drawing, and drawing steps per render.
    static constexpr int kMaxRenderDepth = 32;
    static constexpr qint64 kMaxDrawSteps = 200'000;
    // Path elements filled, stroked or clipped to per render: one large shape
    // placed many times must not take minutes.
    static constexpr qint64 kMaxDrawElements = 8'000'000;
    // An image padded for a clipped bitmap fill; the derived images and the
    // glyph pictures a movie keeps.
    static constexpr qint64 kMaxPaddedBitmapPixels = 16ll * 1024 * 1024;
};
