#include "SwfMovie.h"

#include "SwfLimits.h"

#include <QMutexLocker>

const SwfCharacter *SwfMovie::character(quint16 id) const
{
    const auto it = m_characters.find(id);
    return it == m_characters.end() ? nullptr : it->second.get();
}

QImage SwfMovie::derivedImage(const QString &key, const std::function<QImage()> &make) const
{
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return *it;
    }
    // Made outside the lock: two threads may both make it; either copy is right.
    const QImage image = make();
    const qint64 pixels = qint64(image.width()) * image.height();
    QMutexLocker lock(&m_cacheMutex);
    if (m_cachePixels + pixels > SwfLimits::kMaxTotalBitmapPixels) {
        m_cache.clear();
        m_cachePixels = 0;
    }
    if (pixels <= SwfLimits::kMaxPaddedBitmapPixels && !m_cache.contains(key)) {
        m_cache.insert(key, image);
        m_cachePixels += pixels;
    }
    return image;
}
