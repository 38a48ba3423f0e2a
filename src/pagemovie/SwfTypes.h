#pragma once

// The parsed, immutable pieces of a page movie: characters of the dictionary
// and the display lists of the timelines. Coordinates are in twips (1/20 of
// a movie pixel) unless a name says otherwise.

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

constexpr double kTwipsPerPixel = 20.0;

struct SwfRectTwips {
    qint32 xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    QRectF toRectF() const { return QRectF(xMin, yMin, double(xMax) - xMin, double(yMax) - yMin); }
};

// A colour transform: each channel becomes clamp(c * mult + add), channels 0..255.
struct SwfColorTransform {
    double mult[4] = {1, 1, 1, 1};  // r g b a
    double add[4] = {0, 0, 0, 0};

    bool isIdentity() const;
    bool changesAlphaOnly() const;
    QColor apply(const QColor& c) const;
    // The transform that applies `inner` first and then this one.
    SwfColorTransform combined(const SwfColorTransform& inner) const;
    // Applies the transform to every pixel of an image (premultiplied result).
    QImage apply(const QImage& image) const;
};

// Flash blend modes; the ones QPainter has a composition mode for are drawn.
enum class SwfBlendMode : quint8 {
    Normal = 1,
    Layer,
    Multiply,
    Screen,
    Lighten,
    Darken,
    Difference,
    Add,
    Subtract,
    Invert,
    Alpha,
    Erase,
    Overlay,
    HardLight
};

struct SwfFillStyle {
    enum Type { Solid, Linear, Radial, Focal, Bitmap };
    Type type = Solid;
    QColor color = Qt::black;
    // Gradient square (-16384..16384) or bitmap pixels to shape twips.
    QTransform matrix;
    // Gradients: stops with straight colours, in the order of the file.
    QGradientStops stops;
    int spread = 0;          // 0 pad, 1 reflect, 2 repeat
    bool linearRgb = false;  // interpolation in linear RGB
    double focal = 0;        // -1..1 along the gradient's x axis
    // Bitmaps.
    quint16 bitmapId = 0;
    bool repeat = true;
    bool smooth = true;
};

struct SwfLineStyle {
    double width = 20;  // twips
    QColor color = Qt::black;
    bool hasFill = false;
    SwfFillStyle fill;
    Qt::PenCapStyle startCap = Qt::RoundCap;
    Qt::PenCapStyle endCap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    // How far the tip of a miter may reach beyond its corner, in half line
    // widths (the miter's length across the line as a factor of the width);
    // a sharper corner is bevelled.
    double miterLimit = 3;
    bool noHScale = false;
    bool noVScale = false;
    bool noClose = false;
};

// A filled outline in the compact form the coverage rasterizer walks
// (SwfCoverage), read once at load so that a draw reads plain arrays: each
// contour is a Move to its start and then its edges, and every contour fills
// as if closed. Each verb takes its points from `points` in order: Move and
// Line one, Quad two (control, end), Cubic three (two controls, end).
// Points are floats, which hold whole twips exactly up to 2^24 (far beyond
// any page); coordinates beyond a float's range are held at its largest.
struct SwfOutline {
    enum Verb : quint8 { Move, Line, Quad, Cubic };
    struct Point {
        float x, y;
    };
    std::vector<Verb> verbs;
    std::vector<Point> points;
    // Holds every point of the curves: the control point rectangle of the
    // outline with its curves in cubic form, as a painter path's.
    QRectF bounds;
    bool oddEven = false;
    bool isEmpty() const { return verbs.empty(); }
    void addPoint(double x, double y);
    // Sets `bounds` from the verbs and points.
    void updateBounds();
};

// One drawing step of a shape: a filled region or a stroked path.
struct SwfShapeDraw {
    QPainterPath path;  // twips, fill rule set on the path
    // Of a filled region: the same outline, its curves kept quadratic.
    SwfOutline outline;
    QRectF bounds;  // twips, including half the stroke width
    bool isLine = false;
    int style = 0;  // index into fills or lines of the shape
    // Twips, the summed sides (|dx| + |dy|) of the outline's control
    // polygon: about how many pixels an antialiased fill finds edges in.
    double outlineLength = 0;
};

struct SwfCharacter {
    enum Kind { Shape, Bitmap, Font, Text, EditText, Sprite };
    explicit SwfCharacter(Kind k) : kind(k) {}
    virtual ~SwfCharacter() = default;
    const Kind kind;
    quint16 id = 0;
};

struct SwfShape : SwfCharacter {
    SwfShape() : SwfCharacter(Shape) {}
    QRectF bounds;  // twips, computed from the edges
    std::vector<SwfFillStyle> fills;
    std::vector<SwfLineStyle> lines;
    std::vector<SwfShapeDraw> draws;
};

struct SwfBitmap : SwfCharacter {
    SwfBitmap() : SwfCharacter(Bitmap) {}
    QImage image;  // ARGB32_Premultiplied or RGB32
};

struct SwfFont : SwfCharacter {
    SwfFont() : SwfCharacter(Font) {}
    double emSquare = 1024;  // glyph units per em: 1024, or 20480 for DefineFont3
    std::vector<QPainterPath> glyphs;
    std::vector<QRectF> glyphBounds;              // glyph units, one per glyph
    std::vector<quint16> codes;                   // character code of each glyph
    std::vector<double> advances;                 // glyph units, empty without layout
    double ascent = 0, descent = 0, leading = 0;  // glyph units
    QString name;
    bool bold = false, italic = false;
    bool hasLayout = false;
    int glyphFor(char16_t code) const;
};

struct SwfFont;

// A glyph of a run: its index in the font and its origin in the run's space.
struct SwfPlacedGlyph {
    int glyph;
    double x, y;
};

// A run of glyphs of one colour. `path` holds the placed outlines in the
// text's twips; `font`, `glyphs`, `scale` (twips per glyph unit) and
// `matrix` (run space to text twips) describe the same glyphs one by one,
// so that small text can be drawn from cached glyph pictures.
struct SwfGlyphRun {
    QPainterPath path;
    QRectF bounds;
    QColor color;
    std::shared_ptr<const SwfFont> font;
    std::vector<SwfPlacedGlyph> glyphs;
    double scale = 0;
    QTransform matrix;
};

struct SwfText : SwfCharacter {
    SwfText() : SwfCharacter(Text) {}
    QRectF bounds;
    std::vector<SwfGlyphRun> runs;
};

struct SwfEditText : SwfCharacter {
    SwfEditText() : SwfCharacter(EditText) {}
    QRectF bounds;
    QString text;  // plain text (HTML already reduced)
    QColor color = Qt::black;
    double height = 240;  // twips
    int align = 0;        // 0 left, 1 right, 2 centre, 3 justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    bool wordWrap = false, multiline = false, border = false, password = false;
    // Embedded outlines, laid out at load time; when empty the device font is used.
    std::vector<SwfGlyphRun> runs;
    bool useEmbedded = false;
    QString fontFamily;
    bool bold = false, italic = false;
};

struct SwfDisplayObject {
    quint16 depth = 0;
    quint16 characterId = 0;
    QTransform matrix;
    SwfColorTransform colorTransform;
    quint16 clipDepth = 0;
    SwfBlendMode blendMode = SwfBlendMode::Normal;
    bool visible = true;
    int placedFrame = 0;  // frame of the parent timeline where this instance began
};

// The display lists of one timeline, one per frame, each sorted by depth.
struct SwfTimeline {
    std::vector<std::vector<SwfDisplayObject>> frames;
    int frameCount() const { return int(frames.size()); }
};

struct SwfSprite : SwfCharacter {
    SwfSprite() : SwfCharacter(Sprite) {}
    SwfTimeline timeline;
};
