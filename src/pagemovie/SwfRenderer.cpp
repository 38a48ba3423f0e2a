#include "pagemovie/SwfRenderer.h"

#include "pagemovie/SwfCoverage.h"
#include "pagemovie/SwfLimits.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Context {
    QPainter& p;
    const SwfMovie& movie;
    SwfRenderOptions options;
    double viewScale = 1;  // movie pixels to device pixels
    qint64 steps = 0;
    // Sprites being drawn, outermost first: a sprite inside itself is skipped.
    std::vector<quint16> sprites;
    qint64 elements = 0;  // path elements drawn so far
    SwfCoverage& coverage;  // fills in solid colours
    // The image solid fills may be blended into directly (see
    // SwfCoverage::blendTarget), while no clip layer is in force.
    QImage* blendTarget = nullptr;
    int clipLayers = 0;
    QImage* directTarget() const { return clipLayers == 0 ? blendTarget : nullptr; }
    bool exhausted() const {
        return steps > SwfLimits::kMaxDrawSteps || elements > SwfLimits::kMaxDrawElements;
    }
    // Counts the elements of a path about to be drawn; false once over the limit.
    bool takePath(const QPainterPath& path) {
        elements += path.elementCount();
        return !exhausted();
    }
    bool enter(quint16 sprite) {
        if (std::find(sprites.begin(), sprites.end(), sprite) != sprites.end()) return false;
        sprites.push_back(sprite);
        return true;
    }
    void leave() { sprites.pop_back(); }
};

// Where drawing may have an effect, in device pixels.
struct Frame {
    QTransform toDevice;  // twips of this timeline to device pixels
    SwfColorTransform color;
    QRectF cull;
    bool inLayer = false;
    int depth = 0;
};

void drawTimeline(Context& ctx, const SwfTimeline& tl, int time, const Frame& frame);

bool visible(const QRectF& deviceRect, const QRectF& cull) {
    return deviceRect.adjusted(-2, -2, 2, 2).intersects(cull);
}

double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double linearToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Two stops at one ratio make a hard edge: the ramp before it ends with the
// first colour, the ramp after it starts with the second. QGradient keeps one
// stop per position, so of a run of equal positions the first and the last
// stay (those between are never seen) and the second of them moves up by the
// smallest step a double has (the first moves down at the end of the ramp).
QGradientStops distinctStops(const QGradientStops& sorted) {
    QGradientStops out;
    out.reserve(sorted.size());
    for (int i = 0; i < sorted.size();) {
        int last = i;
        while (last + 1 < sorted.size() && sorted[last + 1].first <= sorted[i].first) ++last;
        QGradientStop first = sorted[i], second = sorted[last];
        if (last > i) {
            if (first.first < 1)
                second.first = std::nextafter(first.first, 2.0);
            else
                first.first = std::nextafter(first.first, -1.0);
            out.append(first);
            out.append(second);
        } else {
            out.append(first);
        }
        i = last + 1;
    }
    return out;
}

QGradientStops gradientStops(const SwfFillStyle& fill, const SwfColorTransform& cx) {
    QGradientStops stops;
    for (const QGradientStop& s : fill.stops) stops.append({s.first, cx.apply(s.second)});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    stops = distinctStops(stops);
    if (!fill.linearRgb || stops.size() < 2) return stops;
    // QGradient interpolates in sRGB; stops every few percent in between
    // follow the linear-RGB curve closely.
    QGradientStops dense;
    for (int i = 0; i + 1 < stops.size(); ++i) {
        const auto& a = stops[i];
        const auto& b = stops[i + 1];
        if (b.first - a.first < 1e-6) {
            dense.append(a);  // a hard edge has nothing in between
            continue;
        }
        const int steps = 16;
        for (int k = 0; k < steps; ++k) {
            const double t = double(k) / steps;
            auto mix = [t](double x, double y) {
                return linearToSrgb(srgbToLinear(x) * (1 - t) + srgbToLinear(y) * t);
            };
            QColor c;
            c.setRgbF(float(mix(a.second.redF(), b.second.redF())),
                      float(mix(a.second.greenF(), b.second.greenF())),
                      float(mix(a.second.blueF(), b.second.blueF())),
                      float(a.second.alphaF() * (1 - t) + b.second.alphaF() * t));
            dense.append({a.first + (b.first - a.first) * t, c});
        }
    }
    dense.append(stops.last());
    return dense;
}

// Copies `src` into a larger image whose borders repeat the edge pixels,
// which is how a clipped bitmap fill continues beyond the bitmap.
QImage padImage(const QImage& src, int l, int t, int r, int b) {
    QImage s = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = s.width(), h = s.height();
    QImage out(w + l + r, h + t + b, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    for (int y = 0; y < out.height(); ++y) {
        const int sy = std::clamp(y - t, 0, h - 1);
        const QRgb* in = reinterpret_cast<const QRgb*>(s.constScanLine(sy));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::fill(o, o + l, in[0]);
        std::copy(in, in + w, o + l);
        std::fill(o + l + w, o + l + w + r, in[w - 1]);
    }
    return out;
}

QString transformKey(const SwfColorTransform& cx) {
    if (cx.isIdentity()) return QStringLiteral("id");
    QString k;
    for (int i = 0; i < 4; ++i) k += QStringLiteral("%1,%2;").arg(cx.mult[i]).arg(cx.add[i]);
    return k;
}

// The brush for a fill style; false when the fill draws nothing.
bool makeBrush(Context& ctx, const SwfFillStyle& fill, const SwfColorTransform& cx, const QRectF& twipsBounds,
               QBrush* brush, bool* smooth) {
    *smooth = false;
    switch (fill.type) {
        case SwfFillStyle::Solid:
            *brush = QBrush(cx.apply(fill.color));
            return true;
        case SwfFillStyle::Linear:
        case SwfFillStyle::Radial:
        case SwfFillStyle::Focal: {
            const QGradientStops stops = gradientStops(fill, cx);
            if (stops.isEmpty()) return false;
            if (!fill.matrix.isInvertible()) {
                *brush = QBrush(stops.last().second);
                return true;
            }
            const QGradient::Spread spread = fill.spread == 1   ? QGradient::ReflectSpread
                                             : fill.spread == 2 ? QGradient::RepeatSpread
                                                                : QGradient::PadSpread;
            // Colours and alpha of a gradient are interpolated straight, so a
            // fade from red to a transparent blue passes through violet; Qt
            // interpolates premultiplied colours unless told otherwise.
            if (fill.type == SwfFillStyle::Linear) {
                QLinearGradient g(-16384, 0, 16384, 0);
                g.setInterpolationMode(QGradient::ComponentInterpolation);
                g.setStops(stops);
                g.setSpread(spread);
                *brush = QBrush(g);
            } else {
                const double focal =
                    fill.type == SwfFillStyle::Focal ? std::clamp(fill.focal, -0.98, 0.98) : 0.0;
                QRadialGradient g(QPointF(0, 0), 16384, QPointF(focal * 16384, 0));
                g.setInterpolationMode(QGradient::ComponentInterpolation);
                g.setStops(stops);
                g.setSpread(spread);
                *brush = QBrush(g);
            }
            brush->setTransform(fill.matrix);
            return true;
        }
        case SwfFillStyle::Bitmap: {
            const SwfCharacter* c = ctx.movie.character(fill.bitmapId);
            if (!c || c->kind != SwfCharacter::Bitmap || !fill.matrix.isInvertible()) return false;
            const QImage& image = static_cast<const SwfBitmap*>(c)->image;
            if (image.isNull()) return false;
            QTransform m = fill.matrix;
            QString key = QStringLiteral("%1/%2").arg(fill.bitmapId).arg(transformKey(cx));
            int l = 0, t = 0, r = 0, b = 0;
            if (!fill.repeat) {
                // Pad so that the region drawn lies inside the image (plus one
                // pixel so that smoothing samples the edge, not the far side).
                const QRectF bb = fill.matrix.inverted().mapRect(twipsBounds);
                const double limit = 4096;
                l = int(std::clamp(std::ceil(-bb.left()), 0.0, limit)) + 1;
                t = int(std::clamp(std::ceil(-bb.top()), 0.0, limit)) + 1;
                r = int(std::clamp(std::ceil(bb.right() - image.width()), 0.0, limit)) + 1;
                b = int(std::clamp(std::ceil(bb.bottom() - image.height()), 0.0, limit)) + 1;
                const qint64 pixels = qint64(image.width() + l + r) * (image.height() + t + b);
                if (pixels > SwfLimits::kMaxPaddedBitmapPixels) l = t = r = b = 1;
                key += QStringLiteral("/%1,%2,%3,%4").arg(l).arg(t).arg(r).arg(b);
                m = QTransform::fromTranslate(-l, -t) * m;
            }
            const QImage texture =
                (cx.isIdentity() && fill.repeat) ? image : ctx.movie.derivedImage(key, [&] {
                    const QImage coloured = cx.apply(image);
                    return fill.repeat ? coloured : padImage(coloured, l, t, r, b);
                });
            if (texture.isNull()) return false;
            *brush = QBrush(texture);
            brush->setTransform(m);
            *smooth = fill.smooth && ctx.options.quality >= SwfQuality::High;
            return true;
        }
    }
    return false;
}

// Strokes that a QPen cannot draw as the file says (miter limits, different
// caps at the two ends) are built as outlines and filled, in one fill so
// that a translucent line covers every pixel once.
namespace outline {

double signedArea(const QPolygonF& polygon) {
    double area = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

// The direction in which QPainterPathStroker goes round its outlines. Pieces
// added to an outline go the same way, so that where they overlap it the
// winding fill adds up instead of cancelling.
bool strokerRunsPositive() {
    static const bool positive = [] {
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(10, 0);
        return signedArea(stroker.createStroke(line).toFillPolygon()) > 0;
    }();
    return positive;
}

void addPolygon(QPainterPath& out, QPolygonF polygon) {
    if ((signedArea(polygon) > 0) != strokerRunsPositive()) std::reverse(polygon.begin(), polygon.end());
    out.addPolygon(polygon);
    out.closeSubpath();
}

QPointF unit(const QPointF& v) {
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

// One drawn piece of a subpath with the directions it leaves its start and
// reaches its end.
struct Segment {
    QPointF start, end, startDirection, endDirection;
};

std::vector<std::vector<Segment>> segments(const QPainterPath& path) {
    std::vector<std::vector<Segment>> subpaths;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            at = e;
            subpaths.emplace_back();
            continue;
        }
        if (subpaths.empty()) subpaths.emplace_back();
        Segment s{at, e, {}, {}};
        if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            i += 2;
            s.end = end;
            for (const QPointF& c : {c1, c2, end})
                if (c != at) {
                    s.startDirection = unit(c - at);
                    break;
                }
            for (const QPointF& c : {c2, c1, at})
                if (c != end) {
                    s.endDirection = unit(end - c);
                    break;
                }
        } else {
            s.startDirection = s.endDirection = unit(s.end - s.start);
        }
        at = s.end;
        if (s.startDirection.isNull()) continue;  // nothing drawn, as the stroker skips it
        subpaths.back().push_back(s);
    }
    return subpaths;
}

// The miter of a corner at `p` from direction d1 to d2 beyond its bevel, if
// its tip lies within `limit` half widths of the corner.
void addMiter(QPainterPath& out, const QPointF& p, const QPointF& d1, const QPointF& d2, double h,
              double limit) {
    const double cross = d1.x() * d2.y() - d1.y() * d2.x();
    const double dot = d1.x() * d2.x() + d1.y() * d2.y();
    if (std::abs(cross) < 1e-9 || dot <= -1 + 1e-9) return;
    // The tip lies 1 / cos(turn / 2) half widths from the corner.
    const double reach = std::sqrt(2 / (1 + dot));
    if (reach > limit) return;
    const double side = cross > 0 ? -h : h;  // the outer side of the turn
    const QPointF n1(-d1.y() * side, d1.x() * side), n2(-d2.y() * side, d2.x() * side);
    addPolygon(out, QPolygonF({p, p + n1, p + (n1 + n2) / (1 + dot), p + n2}));
}

// A cap at `e` for a line arriving in direction d.
void addCap(QPainterPath& out, const QPointF& e, const QPointF& d, double h, Qt::PenCapStyle cap) {
    const QPointF n(-d.y() * h, d.x() * h), t = d * h;
    if (cap == Qt::SquareCap) {
        addPolygon(out, QPolygonF({e + n, e + n + t, e - n + t, e - n}));
    } else if (cap == Qt::RoundCap) {
        // Two quarter circles as cubics, in the stroker's direction.
        const double k = 0.5522847498;
        QPointF a = e + n, b = e - n, m = e + t;
        QPointF na = n, nb = -n;
        if ((signedArea(QPolygonF({a, a + t, b + t, b})) > 0) != strokerRunsPositive()) {
            std::swap(a, b);
            std::swap(na, nb);
        }
        out.moveTo(a);
        out.cubicTo(a + t * k, m + na * k, m);
        out.cubicTo(m + nb * k, b + t * k, b);
        out.closeSubpath();
    }
}

// The outline of `path` stroked `width` wide in the style's caps and joins.
QPainterPath stroke(const QPainterPath& path, double width, const SwfLineStyle& ls) {
    const bool miter = ls.join == Qt::MiterJoin;
    const bool twoCaps = ls.startCap != ls.endCap;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(twoCaps ? Qt::FlatCap : ls.startCap);
    stroker.setJoinStyle(miter ? Qt::BevelJoin : ls.join);
    QPainterPath out = stroker.createStroke(path);
    out.setFillRule(Qt::WindingFill);
    const double h = width / 2;
    for (const std::vector<Segment>& sub : segments(path)) {
        if (sub.empty()) continue;
        // The stroker joins a subpath that ends where it starts instead of capping it.
        const bool closed = sub.front().start == sub.back().end;
        if (miter) {
            for (size_t i = 0; i + 1 < sub.size(); ++i)
                addMiter(out, sub[i].end, sub[i].endDirection, sub[i + 1].startDirection, h, ls.miterLimit);
            if (closed)
                addMiter(out, sub.front().start, sub.back().endDirection, sub.front().startDirection, h,
                         ls.miterLimit);
        }
        if (twoCaps && !closed) {
            addCap(out, sub.front().start, -sub.front().startDirection, h, ls.startCap);
            addCap(out, sub.back().end, sub.back().endDirection, h, ls.endCap);
        }
    }
    return out;
}

bool needed(const SwfLineStyle& ls) { return ls.join == Qt::MiterJoin || ls.startCap != ls.endCap; }

}  // namespace outline

void applyQuality(Context& ctx, bool smooth) {
    ctx.p.setRenderHint(QPainter::Antialiasing, ctx.options.quality != SwfQuality::Low);
    ctx.p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Paths of more elements than this are filled band by band.
constexpr int kBandedFillElements = 4096;
// Device pixel rows per band.
constexpr int kBandRows = 32;

// Fills a path of very many edges in horizontal bands of whole device pixel
// rows, each band with only the edges that cross it. Qt's rasterizer walks a
// whole outline once for every band it splits it into when its cells
// overflow, which for tens of thousands of edges costs far more than the
// pixels. Outside its band each contour runs along the band's edge (no
// area), so every row gets the same coverage as from the whole path.
void fillBanded(QPainter& p, const QPainterPath& path, const QTransform& toDevice, const QBrush& brush,
                const QRectF& cull) {
    const int firstBand = std::max(0, int(std::floor(cull.top())) / kBandRows);
    const int lastBand = std::max(firstBand, int(std::ceil(cull.bottom())) / kBandRows);
    const int bandCount = lastBand - firstBand + 1;
    std::vector<QPainterPath> bands(static_cast<size_t>(bandCount));
    for (QPainterPath& band : bands) band.setFillRule(path.fillRule());
    std::vector<char> started(static_cast<size_t>(bandCount));
    auto put = [&](int band, const QPointF& from, const QPointF& to) {
        QPainterPath& b = bands[size_t(band)];
        if (!started[size_t(band)]) {
            b.moveTo(from);
            started[size_t(band)] = 1;
        } else {
            b.lineTo(from);
        }
        b.lineTo(to);
    };
    const QList<QPolygonF> contours = path.toSubpathPolygons(toDevice);
    for (const QPolygonF& contour : contours) {
        if (contour.size() < 2) continue;
        std::fill(started.begin(), started.end(), 0);
        const qsizetype n = contour.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = contour[i], b = contour[(i + 1) % n];
            const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
            const int from = std::max(firstBand, int(std::floor(top / kBandRows)));
            const int to = std::min(lastBand, int(std::floor(bottom / kBandRows)));
            for (int band = from; band <= to; ++band) {
                const double y0 = double(band) * kBandRows, y1 = y0 + kBandRows;
                if (a.y() == b.y()) {
                    put(band - firstBand, a, b);
                    continue;
                }
                auto at = [&](double y) {
                    const double t = (y - a.y()) / (b.y() - a.y());
                    return QPointF(a.x() + (b.x() - a.x()) * t, y);
                };
                const QPointF start = a.y() < y0 ? at(y0) : a.y() > y1 ? at(y1) : a;
                const QPointF end = b.y() < y0 ? at(y0) : b.y() > y1 ? at(y1) : b;
                put(band - firstBand, start, end);
            }
        }
        for (int band = 0; band < bandCount; ++band)
            if (started[size_t(band)]) bands[size_t(band)].closeSubpath();
    }
    QBrush deviceBrush = brush;
    deviceBrush.setTransform(brush.transform() * toDevice);
    p.setWorldTransform(QTransform());
    for (const QPainterPath& band : bands)
        if (!band.isEmpty()) p.fillPath(band, deviceBrush);
    p.setWorldTransform(toDevice);
}

void drawShape(Context& ctx, const SwfShape& shape, const Frame& frame) {
    if (!visible(frame.toDevice.mapRect(shape.bounds), frame.cull)) return;
    QPainter& p = ctx.p;
    p.setWorldTransform(frame.toDevice);
    const double scale = std::sqrt(std::abs(frame.toDevice.determinant()));
    for (const SwfShapeDraw& d : shape.draws) {
        if (ctx.exhausted()) return;
        if (!visible(frame.toDevice.mapRect(d.bounds), frame.cull)) continue;
        ++ctx.steps;
        if (!ctx.takePath(d.path)) return;
        if (!d.isLine) {
            if (size_t(d.style) >= shape.fills.size()) continue;
            QBrush brush;
            bool smooth = false;
            if (!makeBrush(ctx, shape.fills[size_t(d.style)], frame.color, d.bounds, &brush, &smooth))
                continue;
            applyQuality(ctx, smooth);
            const QRect clip = frame.cull.toAlignedRect();
            if (brush.style() == Qt::SolidPattern && SwfCoverage::suits(p, frame.toDevice) &&
                SwfCoverage::pays(d.path, d.outlineLength, frame.toDevice, clip)) {
                if (d.outline.isEmpty())
                    ctx.coverage.fill(p, d.path, frame.toDevice, brush.color(), clip, ctx.directTarget());
                else
                    ctx.coverage.fill(p, d.outline, frame.toDevice, brush.color(), clip, ctx.directTarget());
            } else if (d.path.elementCount() > kBandedFillElements && frame.toDevice.isInvertible())
                fillBanded(p, d.path, frame.toDevice, brush, frame.cull);
            else
                p.fillPath(d.path, brush);
        } else {
            if (size_t(d.style) >= shape.lines.size()) continue;
            const SwfLineStyle& ls = shape.lines[size_t(d.style)];
            QBrush brush;
            bool smooth = false;
            if (ls.hasFill) {
                if (!makeBrush(ctx, ls.fill, frame.color, d.bounds, &brush, &smooth)) continue;
            } else {
                brush = QBrush(frame.color.apply(ls.color));
            }
            const bool scaled = !ls.noHScale && !ls.noVScale;
            const double deviceWidth = scaled ? ls.width * scale : ls.width / kTwipsPerPixel * ctx.viewScale;
            // Lines never get thinner than one device pixel.
            const bool cosmetic = deviceWidth < 1 || !scaled;
            applyQuality(ctx, smooth);
            if (outline::needed(ls)) {
                if (cosmetic) {
                    // The outline is made in device pixels; the brush keeps its place on the shape.
                    brush.setTransform(brush.transform() * frame.toDevice);
                    p.setWorldTransform(QTransform());
                    p.fillPath(outline::stroke(frame.toDevice.map(d.path), std::max(1.0, deviceWidth), ls),
                               brush);
                    p.setWorldTransform(frame.toDevice);
                } else {
                    p.fillPath(outline::stroke(d.path, ls.width, ls), brush);
                }
                continue;
            }
            QPen pen(brush, ls.width, Qt::SolidLine, ls.startCap, ls.join);
            if (cosmetic) {
                pen.setCosmetic(true);
                pen.setWidthF(std::max(1.0, deviceWidth));
            }
            p.strokePath(d.path, pen);
        }
    }
}

// Glyphs up to this size (device pixels per em) are drawn from cached pictures.
constexpr double kMaxCachedEm = 320;
constexpr double kMaxGlyphPicture = 4 * kMaxCachedEm;

// Draws the glyphs of a run one by one from cached pictures; false when the
// run is too large, rotated or skewed for that, and must be filled as a path.
bool drawCachedGlyphs(Context& ctx, const SwfGlyphRun& run, const QColor& color, const Frame& frame) {
    if (!run.font || run.glyphs.empty() || ctx.options.quality == SwfQuality::Low) return false;
    const QTransform m = run.matrix * frame.toDevice;
    if (m.type() > QTransform::TxScale || m.m11() <= 0 || std::abs(m.m11() - m.m22()) > 1e-9 * m.m11())
        return false;
    const double scale = m.m11() * run.scale;  // device pixels per glyph unit
    if (!(scale > 0) || scale * run.font->emSquare > kMaxCachedEm) return false;
    QPainter& p = ctx.p;
    p.setWorldTransform(QTransform());
    const SwfFont& font = *run.font;
    SwfGlyphKey key{quint16(font.id), 0, qint64(std::llround(scale * 4294967296.0)), 0, 0, color.rgba()};
    for (const SwfPlacedGlyph& g : run.glyphs) {
        const QPointF at = m.map(QPointF(g.x, g.y));
        // Positions are kept to an eighth of a pixel.
        const double qx = std::round(at.x() * 8) / 8, qy = std::round(at.y() * 8) / 8;
        const double ix = std::floor(qx), iy = std::floor(qy);
        if (std::abs(ix) > 1e6 || std::abs(iy) > 1e6) continue;
        if (size_t(g.glyph) >= font.glyphBounds.size()) continue;
        const QRectF& gb = font.glyphBounds[size_t(g.glyph)];
        if (!visible(QRectF(at.x() + gb.left() * scale, at.y() + gb.top() * scale, gb.width() * scale,
                            gb.height() * scale),
                     frame.cull))
            continue;
        if (gb.width() * scale > kMaxGlyphPicture || gb.height() * scale > kMaxGlyphPicture) {
            // An outline far larger than its em is no picture to keep.
            if (!ctx.takePath(font.glyphs[size_t(g.glyph)])) return true;
            p.setWorldTransform(QTransform(run.scale, 0, 0, run.scale, g.x, g.y) * m);
            p.fillPath(font.glyphs[size_t(g.glyph)], color);
            p.setWorldTransform(QTransform());
            continue;
        }
        key.glyph = g.glyph;
        key.subX = quint8((qx - ix) * 8);
        key.subY = quint8((qy - iy) * 8);
        const SwfGlyphImage image = ctx.movie.glyphImage(key, [&] {
            SwfGlyphImage out;
            const QPainterPath outline = QTransform(scale, 0, 0, scale, key.subX / 8.0, key.subY / 8.0)
                                             .map(font.glyphs[size_t(g.glyph)]);
            const QRectF b = outline.controlPointRect();
            if (b.isEmpty()) return out;
            out.offset = QPoint(int(std::floor(b.left())) - 1, int(std::floor(b.top())) - 1);
            out.image = QImage(int(std::ceil(b.width())) + 3, int(std::ceil(b.height())) + 3,
                               QImage::Format_ARGB32_Premultiplied);
            out.image.fill(Qt::transparent);
            QPainter gp(&out.image);
            gp.setRenderHint(QPainter::Antialiasing);
            gp.translate(-out.offset);
            gp.fillPath(outline, color);
            return out;
        });
        if (!image.image.isNull()) {
            const QPoint pos(int(ix) + image.offset.x(), int(iy) + image.offset.y());
            if (frame.cull.intersects(QRectF(pos, image.image.size()))) p.drawImage(pos, image.image);
        }
    }
    return true;
}

void drawRuns(Context& ctx, const std::vector<SwfGlyphRun>& runs, const Frame& frame) {
    QPainter& p = ctx.p;
    applyQuality(ctx, false);
    for (const SwfGlyphRun& run : runs) {
        if (ctx.exhausted()) return;
        if (!visible(frame.toDevice.mapRect(run.bounds), frame.cull)) continue;
        ++ctx.steps;
        const QColor color = frame.color.apply(run.color);
        if (color.alpha() == 0 || drawCachedGlyphs(ctx, run, color, frame)) continue;
        const QRectF device = frame.toDevice.mapRect(run.bounds);
        if (!run.font || frame.cull.contains(device)) {
            if (!ctx.takePath(run.path)) return;
            p.setWorldTransform(frame.toDevice);
            p.fillPath(run.path, color);
            continue;
        }
        // Partly visible: only the glyphs that reach into view.
        const QTransform m = run.matrix * frame.toDevice;
        const SwfFont& font = *run.font;
        for (const SwfPlacedGlyph& g : run.glyphs) {
            if (size_t(g.glyph) >= font.glyphs.size() || size_t(g.glyph) >= font.glyphBounds.size()) continue;
            const QTransform t = QTransform(run.scale, 0, 0, run.scale, g.x, g.y) * m;
            if (!visible(t.mapRect(font.glyphBounds[size_t(g.glyph)]), frame.cull)) continue;
            if (!ctx.takePath(font.glyphs[size_t(g.glyph)])) return;
            p.setWorldTransform(t);
            p.fillPath(font.glyphs[size_t(g.glyph)], color);
        }
    }
}

void drawEditText(Context& ctx, const SwfEditText& t, const Frame& frame) {
    if (!visible(frame.toDevice.mapRect(t.bounds), frame.cull)) return;
    QPainter& p = ctx.p;
    p.setWorldTransform(frame.toDevice);
    applyQuality(ctx, false);
    ++ctx.steps;
    if (t.border) {
        QPen pen(frame.color.apply(Qt::black));
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(frame.color.apply(Qt::white));
        p.drawRect(t.bounds);
    }
    p.save();
    p.setClipRect(t.bounds, Qt::IntersectClip);
    if (t.useEmbedded) {
        drawRuns(ctx, t.runs, frame);
    } else if (qGuiApp && !t.text.isEmpty()) {
        // Device fonts need the font database of a GUI application. The text
        // is laid out in device pixels, so that the font is used at the size
        // it is seen (hinted, and cached once by Qt).
        const double u = std::sqrt(std::abs(frame.toDevice.determinant()));
        if (!(u > 1e-6) || t.height * u < 0.5) {
            p.restore();
            return;
        }
        p.setWorldTransform(QTransform::fromScale(1 / u, 1 / u) * frame.toDevice);
        QFont font(t.fontFamily);
        font.setPixelSize(std::clamp(int(std::lround(t.height * u)), 1, 4000));
        font.setBold(t.bold);
        font.setItalic(t.italic);
        p.setFont(font);
        p.setPen(frame.color.apply(t.color));
        constexpr double gutter = 2 * kTwipsPerPixel;
        const QRectF twipsBox =
            t.bounds.adjusted(gutter + t.leftMargin, gutter, -gutter - t.rightMargin, -gutter);
        const QRectF box(twipsBox.x() * u, twipsBox.y() * u, twipsBox.width() * u, twipsBox.height() * u);
        int flags = Qt::AlignTop;
        flags |= t.align == 1   ? Qt::AlignRight
                 : t.align == 2 ? Qt::AlignHCenter
                 : t.align == 3 ? Qt::AlignJustify
                                : Qt::AlignLeft;
        if (t.wordWrap) flags |= Qt::TextWordWrap;
        QString text = t.text;
        if (!t.multiline) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(box, flags, text);
    }
    p.restore();
}

// The filled area of a character, for clip layers, in its own twips.
QPainterPath maskPath(Context& ctx, quint16 id, int time, int depth) {
    const SwfCharacter* c = ctx.movie.character(id);
    if (!c || depth > SwfLimits::kMaxRenderDepth) return {};
    switch (c->kind) {
        case SwfCharacter::Shape: {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (const SwfShapeDraw& d : static_cast<const SwfShape*>(c)->draws)
                if (!d.isLine) path.addPath(d.path);
            return path;
        }
        case SwfCharacter::Text: {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (const SwfGlyphRun& run : static_cast<const SwfText*>(c)->runs) path.addPath(run.path);
            return path;
        }
        case SwfCharacter::EditText: {
            QPainterPath path;
            path.addRect(static_cast<const SwfEditText*>(c)->bounds);
            return path;
        }
        case SwfCharacter::Sprite: {
            const SwfTimeline& tl = static_cast<const SwfSprite*>(c)->timeline;
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            if (tl.frames.empty() || !ctx.enter(id)) return path;
            const int index = time % tl.frameCount();
            for (const SwfDisplayObject& o : tl.frames[size_t(index)]) {
                if (o.clipDepth > 0 || !o.visible) continue;
                ++ctx.steps;
                if (ctx.exhausted()) break;
                path.addPath(o.matrix.map(
                    maskPath(ctx, o.characterId, std::max(0, index - o.placedFrame), depth + 1)));
            }
            ctx.leave();
            return path;
        }
        default:
            return {};
    }
}

std::optional<QPainter::CompositionMode> compositionFor(SwfBlendMode mode, bool inLayer) {
    switch (mode) {
        case SwfBlendMode::Layer:
            return QPainter::CompositionMode_SourceOver;
        case SwfBlendMode::Multiply:
            return QPainter::CompositionMode_Multiply;
        case SwfBlendMode::Screen:
            return QPainter::CompositionMode_Screen;
        case SwfBlendMode::Lighten:
            return QPainter::CompositionMode_Lighten;
        case SwfBlendMode::Darken:
            return QPainter::CompositionMode_Darken;
        case SwfBlendMode::Difference:
            return QPainter::CompositionMode_Difference;
        case SwfBlendMode::Add:
            return QPainter::CompositionMode_Plus;
        case SwfBlendMode::Overlay:
            return QPainter::CompositionMode_Overlay;
        case SwfBlendMode::HardLight:
            return QPainter::CompositionMode_HardLight;
        // Alpha and erase act on the layer of their parent only.
        case SwfBlendMode::Alpha:
            if (inLayer) return QPainter::CompositionMode_DestinationIn;
            return std::nullopt;
        case SwfBlendMode::Erase:
            if (inLayer) return QPainter::CompositionMode_DestinationOut;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void drawCharacter(Context& ctx, const SwfDisplayObject& obj, int age, const Frame& frame) {
    const SwfCharacter* c = ctx.movie.character(obj.characterId);
    if (!c) return;
    switch (c->kind) {
        case SwfCharacter::Shape:
            drawShape(ctx, *static_cast<const SwfShape*>(c), frame);
            break;
        case SwfCharacter::Text:
            drawRuns(ctx, static_cast<const SwfText*>(c)->runs, frame);
            break;
        case SwfCharacter::EditText:
            drawEditText(ctx, *static_cast<const SwfEditText*>(c), frame);
            break;
        case SwfCharacter::Sprite:
            if (ctx.enter(c->id)) {
                drawTimeline(ctx, static_cast<const SwfSprite*>(c)->timeline, age, frame);
                ctx.leave();
            }
            break;
        default:
            break;
    }
}

void drawObject(Context& ctx, const SwfDisplayObject& obj, int age, const Frame& parent) {
    // Every visit counts, so that sprites nesting sprites stay bounded too.
    if (!obj.visible || ++ctx.steps > SwfLimits::kMaxDrawSteps) return;
    Frame frame;
    frame.toDevice = obj.matrix * parent.toDevice;
    frame.color = parent.color.combined(obj.colorTransform);
    frame.cull = parent.cull;
    frame.inLayer = parent.inLayer;
    frame.depth = parent.depth + 1;
    if (frame.color.mult[3] <= 0 && frame.color.add[3] <= 0) return;  // fully transparent

    const auto mode = compositionFor(obj.blendMode, parent.inLayer);
    if (!mode) {
        drawCharacter(ctx, obj, age, frame);
        return;
    }
    // Blend modes combine the finished object with what lies below it, so
    // the object is drawn into a layer of its own first.
    const QRect area = parent.cull.toAlignedRect();
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        Context inner{lp,        ctx.movie,   ctx.options,  ctx.viewScale,
                      ctx.steps, ctx.sprites, ctx.elements, ctx.coverage};
        Frame f = frame;
        f.toDevice = frame.toDevice * QTransform::fromTranslate(-area.left(), -area.top());
        f.cull = QRectF(QPointF(0, 0), area.size());
        f.inLayer = true;
        drawCharacter(inner, obj, age, f);
        ctx.steps = inner.steps;
        ctx.elements = inner.elements;
    }
    QPainter& p = ctx.p;
    p.save();
    p.setWorldTransform(QTransform());
    p.setCompositionMode(*mode);
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

void drawTimeline(Context& ctx, const SwfTimeline& tl, int time, const Frame& frame) {
    if (tl.frames.empty() || frame.depth > SwfLimits::kMaxRenderDepth) return;
    const int index = time % tl.frameCount();
    const auto& objects = tl.frames[size_t(index)];
    QPainter& p = ctx.p;
    struct Mask {
        quint16 until;
        QRectF cull;
    };
    std::vector<Mask> masks;
    QRectF cull = frame.cull;
    for (const SwfDisplayObject& obj : objects) {
        if (ctx.exhausted()) break;
        while (!masks.empty() && obj.depth > masks.back().until) {
            p.restore();
            --ctx.clipLayers;
            cull = masks.back().cull;
            masks.pop_back();
        }
        const int age = std::max(0, index - obj.placedFrame);
        if (obj.clipDepth > 0) {
            // A clip layer: what lies up to its clip depth shows only inside it.
            const QPainterPath local = maskPath(ctx, obj.characterId, age, frame.depth + 1);
            ctx.takePath(local);
            const QPainterPath device = (obj.matrix * frame.toDevice).map(local);
            masks.push_back({obj.clipDepth, cull});
            ++ctx.clipLayers;
            p.save();
            p.setWorldTransform(QTransform());
            p.setRenderHint(QPainter::Antialiasing, ctx.options.quality != SwfQuality::Low);
            p.setClipPath(device, Qt::IntersectClip);
            cull = cull.intersected(device.controlPointRect());
            continue;
        }
        if (cull.isEmpty()) continue;
        Frame f = frame;
        f.cull = cull;
        drawObject(ctx, obj, age, f);
    }
    while (!masks.empty()) {
        p.restore();
        --ctx.clipLayers;
        masks.pop_back();
    }
}

}  // namespace

void SwfRenderer::render(QPainter& painter, const SwfMovie& movie, const QTransform& movieToUser,
                         const QRectF& clip, const SwfRenderOptions& options) {
    if (!painter.isActive()) return;
    const QTransform world = painter.worldTransform();
    const QRectF frameTwips = movie.frameRectTwips();
    const QTransform twipsToMovie = QTransform::fromTranslate(-frameTwips.left(), -frameTwips.top()) *
                                    QTransform::fromScale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel);

    QRectF cull;
    if (QPaintDevice* device = painter.device()) cull = QRectF(0, 0, device->width(), device->height());
    if (!clip.isEmpty()) cull = cull.isEmpty() ? world.mapRect(clip) : cull.intersected(world.mapRect(clip));
    if (cull.isEmpty()) return;

    // Fills may go straight into the image when the clip set here is one of
    // whole pixels (all the drawing keeps within the cull rectangle).
    QImage* blendTarget = SwfCoverage::blendTarget(painter);
    if (blendTarget && !clip.isEmpty() &&
        (world.type() > QTransform::TxScale || cull != QRectF(cull.toAlignedRect())))
        blendTarget = nullptr;
    painter.save();
    if (!clip.isEmpty()) painter.setClipRect(clip, Qt::IntersectClip);
    // The fill buffers of this thread, kept for its next draws.
    thread_local SwfCoverage coverage;
    Context ctx{painter, movie, options, 1, 0, {}, 0, coverage};
    ctx.blendTarget = blendTarget;
    ctx.viewScale = std::sqrt(std::abs((movieToUser * world).determinant()));
    Frame frame;
    frame.toDevice = twipsToMovie * movieToUser * world;
    frame.cull = cull;
    if (options.drawBackground) {
        painter.setWorldTransform(QTransform());
        painter.fillRect(cull, movie.backgroundColor());
    }
    drawTimeline(ctx, movie.timeline(), std::max(0, options.time), frame);
    painter.restore();
}

QImage SwfRenderer::renderToImage(const SwfMovie& movie, const QSize& size, const QRectF& movieRect,
                                  const QColor& fill, const SwfRenderOptions& options) {
    if (size.isEmpty() || movieRect.isEmpty() || size.width() > SwfLimits::kMaxBitmapSide ||
        size.height() > SwfLimits::kMaxBitmapSide ||
        qint64(size.width()) * size.height() > SwfLimits::kMaxBitmapPixels)
        return {};
    QImage image(size, fill.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(fill);
    QPainter p(&image);
    const QTransform m =
        QTransform::fromTranslate(-movieRect.left(), -movieRect.top()) *
        QTransform::fromScale(size.width() / movieRect.width(), size.height() / movieRect.height());
    render(p, movie, m, QRectF(QPointF(0, 0), size), options);
    return image;
}

QImage SwfRenderer::renderScaled(const SwfMovie& movie, double scale, const QColor& fill,
                                 const SwfRenderOptions& options) {
    const QSizeF frame = movie.frameSize();
    if (!(scale > 0) || frame.width() * scale > SwfLimits::kMaxBitmapSide ||
        frame.height() * scale > SwfLimits::kMaxBitmapSide)
        return {};
    const QSize size(int(std::floor(frame.width() * scale)), int(std::floor(frame.height() * scale)));
    if (size.isEmpty()) return {};
    return renderToImage(movie, size, QRectF(0, 0, size.width() / scale, size.height() / scale), fill,
                         options);
}
