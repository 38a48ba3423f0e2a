#pragma once
// A picture with one slot per screen density class (120, 160, 240, 320, 480
// and 640 dpi). An image control shows the slot of the running density; when
// that slot is empty the nearest filled slot below it, else above it, is used.
//
// The images are shared by every holder of the source, and may be changed in
// place (tinting); whoever changes one calls notifyChanged() so that the
// controls showing it repaint.
#include "platform/core/Signal.h"
#include <QImage>
#include <QString>
#include <array>

class MultiDpiImageSource {
public:
    static constexpr std::array<int, 6> kDensities{120, 160, 240, 320, 480, 640};

    MultiDpiImageSource() = default;
    void setSource(int dpiClass, const QImage& image);
    // Loads a file into a slot; returns false when it cannot be read.
    bool loadSource(int dpiClass, const QString& path);
    bool hasSource(int dpiClass) const;

    // The image for a density (the running one when dpi is 0); null image when
    // every slot is empty. The pointer stays valid for the source's lifetime.
    QImage* imageFor(int dpi = 0);
    const QImage* imageFor(int dpi = 0) const;

    void notifyChanged() { changed.dispatch(); }
    Signal<> changed;

private:
    static int slotIndex(int dpiClass);
    std::array<QImage, 6> m_images;
    QImage m_empty;
};
