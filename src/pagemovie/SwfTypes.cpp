#include "pagemovie/SwfTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool SwfColorTransform::isIdentity() const {
    for (int i = 0; i < 4; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return true;
}

bool SwfColorTransform::changesAlphaOnly() const {
    for (int i = 0; i < 3; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return add[3] == 0;
}

static int clampChannel(double v) {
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
        out.add[i] = mult[i] * inner.add[i] + add[i];
    }
    return out;
}

QImage SwfColorTransform::apply(const QImage& image) const {
    if (isIdentity()) return image;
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
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) return int(i);
    return -1;
}

namespace {
float toFloat(double v) {
    if (std::isnan(v)) return 0;
    return float(std::clamp(v, -double(std::numeric_limits<float>::max()), double(std::numeric_limits<float>::max())));
}
}  // namespace

void SwfOutline::addPoint(double x, double y) { points.push_back({toFloat(x), toFloat(y)}); }

void SwfOutline::updateBounds() {
    if (points.empty()) {
        bounds = {};
        return;
    }
    float left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
}
