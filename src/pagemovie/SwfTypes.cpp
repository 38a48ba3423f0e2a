/*
 * Does the arithmetic behind the parsed movie data: colour transforms, character lookup in fonts
 * and the building of filled outlines. Colour transforms can be merged into one and then applied
 * to a single colour or a whole image, with results rounded and held to 0..255. An outline is
 * filled by adding points, with the matching verbs stored alongside, and its bounds are correct
 * only after updateBounds has run on the finished lists.
 */
#include "pagemovie/SwfTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool SwfColorTransform::isIdentity() const {
    for (int i = 0; i < 4; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return true;
}

// Holds for the identity too. The alpha offset must be zero, so a fully transparent pixel stays
// transparent.
bool SwfColorTransform::changesAlphaOnly() const {
    for (int i = 0; i < 3; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return add[3] == 0;
}

static int clampChannel(double v) {
    // Written as a negation so that NaN also gives 0 and never reaches lround.
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return int(std::lround(v));
}

QColor SwfColorTransform::apply(const QColor& c) const {
    if (isIdentity()) return c;
    return QColor(clampChannel(c.red() * mult[0] + add[0]), clampChannel(c.green() * mult[1] + add[1]),
                  clampChannel(c.blue() * mult[2] + add[2]), clampChannel(c.alpha() * mult[3] + add[3]));
}

SwfColorTransform SwfColorTransform::combined(const SwfColorTransform& inner) const {
    SwfColorTransform out;
    for (int i = 0; i < 4; ++i) {
        out.mult[i] = mult[i] * inner.mult[i];
        // The outer multiplier scales the inner offset as well: 0.5 and +10 around an inner +100
        // gives +60. No clamping happens between the two steps.
        out.add[i] = mult[i] * inner.add[i] + add[i];
    }
    return out;
}

QImage SwfColorTransform::apply(const QImage& image) const {
    if (isIdentity()) return image;
    // Premultiplied colours would depend on alpha, and one table per channel could not serve them.
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // Lookup tables per channel: the transform is affine on straight channels.
    quint8 lut[4][256];
    for (int ch = 0; ch < 4; ++ch)
        for (int v = 0; v < 256; ++v) lut[ch][v] = quint8(clampChannel(v * mult[ch] + add[ch]));
    for (int y = 0; y < src.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(lut[0][qRed(p)], lut[1][qGreen(p)], lut[2][qBlue(p)], lut[3][qAlpha(p)]);
        }
    }
    return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int SwfFont::glyphFor(char16_t code) const {
    // If several glyphs share a code, the first is used; -1 means none.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) return int(i);
    return -1;
}

namespace {
float toFloat(double v) {
    if (std::isnan(v)) return 0;
    return float(
        std::clamp(v, -double(std::numeric_limits<float>::max()), double(std::numeric_limits<float>::max())));
}
}  // namespace

void SwfOutline::addPoint(double x, double y) { points.push_back({toFloat(x), toFloat(y)}); }

void SwfOutline::updateBounds() {
    // Those of the curve's cubic form, as a path's control point rectangle:
    // a quadratic curve keeps within its cubic control points, which lie
    // two thirds of the way from its ends to its control point.
    double left = qInf(), right = -qInf(), top = qInf(), bottom = -qInf();
    auto take = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    const Point* p = points.data();
    const Point* const end = p + points.size();
    for (const Verb verb : verbs) {
        const int count = verb == Quad ? 2 : verb == Cubic ? 3 : 1;
        if (end - p < count) break;
        // A quadratic curve starts at the point before its own two. From 0 to 0 with the control
        // at 30, the cubic controls lie at 20, so the bounds reach 20.
        if (verb == Quad && p > points.data()) {
            const Point from = p[-1], control = p[0], to = p[1];
            take(from.x + (control.x - double(from.x)) * 2 / 3,
                 from.y + (control.y - double(from.y)) * 2 / 3);
            take(to.x + (control.x - double(to.x)) * 2 / 3, to.y + (control.y - double(to.y)) * 2 / 3);
            take(to.x, to.y);
        } else {
            for (int i = 0; i < count; ++i) take(p[i].x, p[i].y);
        }
        p += count;
    }
    // Without points, left is still above right and the bounds become a null rectangle.
    bounds = left <= right ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}
