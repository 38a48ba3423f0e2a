/*
 * Looks up characters and keeps two bounded caches that drawing threads share under one mutex.
 * Both cached lookups search under the lock, release it to make a missing picture, and lock again
 * to store it; a cache that would overflow is emptied whole.
 */
#include "pagemovie/SwfMovie.h"

#include "pagemovie/SwfLimits.h"

#include <QMutexLocker>

const SwfCharacter* SwfMovie::character(quint16 id) const {
    const auto it = m_characters.find(id);
    return it == m_characters.end() ? nullptr : it->second.get();
}

QImage SwfMovie::derivedImage(const QString& key, const std::function<QImage()>& make) const {
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd()) return *it;
    }
    // Made outside the lock: two threads may both make it; either copy is right.
    const QImage image = make();
    const qint64 pixels = qint64(image.width()) * image.height();
    QMutexLocker lock(&m_cacheMutex);
    if (m_cachePixels + pixels > SwfLimits::kMaxBitmapPixels) {
        m_cache.clear();
        m_cachePixels = 0;
    }
    // Images above 16 Mi pixels are returned but not kept. The contains test stops a second
    // thread's copy from being counted twice.
    if (pixels <= SwfLimits::kMaxPaddedBitmapPixels && !m_cache.contains(key)) {
        m_cache.insert(key, image);
        m_cachePixels += pixels;
    }
    return image;
}

SwfGlyphImage SwfMovie::glyphImage(const SwfGlyphKey& key, const std::function<SwfGlyphImage()>& make) const {
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto it = m_glyphs.constFind(key);
        if (it != m_glyphs.constEnd()) return *it;
    }
    const SwfGlyphImage glyph = make();
    // The extra 64 charges blank glyphs too, so at most 262144 entries fit.
    const qint64 pixels = qint64(glyph.image.width()) * glyph.image.height() + 64;
    QMutexLocker lock(&m_cacheMutex);
    if (m_glyphPixels + pixels > SwfLimits::kMaxPaddedBitmapPixels) {
        m_glyphs.clear();
        m_glyphPixels = 0;
    }
    m_glyphs.insert(key, glyph);
    m_glyphPixels += pixels;
    return glyph;
}

void SwfMovie::clearCaches() const {
    QMutexLocker lock(&m_cacheMutex);
    m_cache.clear();
    m_cachePixels = 0;
    m_glyphs.clear();
    m_glyphPixels = 0;
}
