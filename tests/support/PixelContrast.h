#pragma once
// The contrast of what is drawn in a rectangle of a picture against its
// ground, measured on the pixels: the ground is the most frequent colour,
// the drawing the pixel that stands out from it most (antialiased edges lie
// in between, so the strongest pixel is the ink itself).
//
//   const double r = PixelContrast::inRect(window.grab().toImage(), label->geometry());
#include <QHash>
#include <QImage>
#include <QRect>
#include "readerlibrary/utils/Colors.h"

namespace PixelContrast {

struct Measure {
    quint32 ground = 0;
    quint32 ink = 0;
    double ratio = 1;
};

inline Measure measure(const QImage& picture, const QRect& rect) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = rect.intersected(image.rect());
    Measure m;
    if (area.isEmpty()) return m;
    QHash<quint32, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            m.ground = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = Colors::contrastRatio(it.key(), m.ground);
        if (r > m.ratio) {
            m.ratio = r;
            m.ink = it.key();
        }
    }
    return m;
}

inline double inRect(const QImage& picture, const QRect& rect) { return measure(picture, rect).ratio; }

}  // namespace PixelContrast
