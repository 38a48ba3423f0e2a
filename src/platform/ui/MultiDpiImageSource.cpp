/*
 * Keeps one picture per density class and finds the best filled slot for a requested density.
 * Setting a slot notifies the listeners, while lookups hand out pointers into the slots
 * themselves.
 */
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/core/Runtime.h"

int MultiDpiImageSource::slotIndex(int dpiClass) {
    int cls = Runtime::dpiClassFor(dpiClass);
    for (size_t i = 0; i < kDensities.size(); ++i)
        if (kDensities[i] == cls) return int(i);
    return cls < kDensities.front() ? 0 : int(kDensities.size()) - 1;
}

void MultiDpiImageSource::setSource(int dpiClass, const QImage& image) {
    // One pixel format for every slot, whatever the picture came in.
    m_images[slotIndex(dpiClass)] = image.convertToFormat(QImage::Format_ARGB32);
    notifyChanged();
}

bool MultiDpiImageSource::loadSource(int dpiClass, const QString& path) {
    QImage img(path);
    if (img.isNull()) return false;
    setSource(dpiClass, img);
    return true;
}

// Looks at the exact slot only, without the fallback of imageFor.
bool MultiDpiImageSource::hasSource(int dpiClass) const { return !m_images[slotIndex(dpiClass)].isNull(); }

const QImage* MultiDpiImageSource::imageFor(int dpi) const {
    return const_cast<MultiDpiImageSource*>(this)->imageFor(dpi);
}

QImage* MultiDpiImageSource::imageFor(int dpi) {
    // With only 160 and 320 filled, a request for 240 gives 160; with only 320 and 480 filled, it
    // gives 320.
    int idx = slotIndex(dpi > 0 ? dpi : Runtime::dpiClass());
    for (int i = idx; i >= 0; --i)
        if (!m_images[i].isNull()) return &m_images[i];
    for (int i = idx + 1; i < int(m_images.size()); ++i)
        if (!m_images[i].isNull()) return &m_images[i];
    return &m_empty;
}
