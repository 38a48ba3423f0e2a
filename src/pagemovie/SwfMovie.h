#pragma once

#include "pagemovie/SwfTypes.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

// The picture of one glyph at one size, sub-pixel offset and colour.
struct SwfGlyphKey {
    quint16 font;
    int glyph;
    qint64 scale;  // device pixels per glyph unit, times 2^32
    quint8 subX, subY;
    QRgb color;
    bool operator==(const SwfGlyphKey& o) const {
        return font == o.font && glyph == o.glyph && scale == o.scale && subX == o.subX && subY == o.subY &&
               color == o.color;
    }
};

inline size_t qHash(const SwfGlyphKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.font, k.glyph, k.scale, k.subX, k.subY, k.color);
}

struct SwfGlyphImage {
    QImage image;   // premultiplied, coloured
    QPoint offset;  // of the image's top-left from the glyph's pixel origin
};

// A loaded page movie: header, dictionary of characters and the display
// list of every frame of the main timeline. Immutable once the loader has
// built it, so one movie may be drawn from several threads at once.
class SwfMovie {
public:
    enum class Compression { None, Zlib, Lzma };

    int version() const { return m_version; }
    Compression compression() const { return m_compression; }
    // Frame rectangle from the header, in twips.
    QRectF frameRectTwips() const { return m_frameRect; }
    // Width and height in movie pixels: the page's size at scale 1.
    QSizeF frameSize() const { return m_frameRect.size() / kTwipsPerPixel; }
    double frameRate() const { return m_frameRate; }
    // Frame count the header declares; timeline().frameCount() is what was read.
    int declaredFrameCount() const { return m_declaredFrameCount; }
    QColor backgroundColor() const { return m_background; }
    int tagCount() const { return m_tagCount; }
    // Tags that were damaged and skipped, as texts for the log.
    const QStringList& warnings() const { return m_warnings; }

    const SwfTimeline& timeline() const { return m_timeline; }
    // True when the main timeline or any sprite has more than one frame.
    bool isAnimated() const { return m_animated; }
    const SwfCharacter* character(quint16 id) const;

    // Images derived while drawing (padded or colour-transformed bitmaps),
    // kept for the next draw. Safe to call from several threads.
    QImage derivedImage(const QString& key, const std::function<QImage()>& make) const;
    SwfGlyphImage glyphImage(const SwfGlyphKey& key, const std::function<SwfGlyphImage()>& make) const;
    // Forgets derived images and glyph pictures (they are made again on use).
    void clearCaches() const;

private:
    friend class SwfParser;
    int m_version = 0;
    Compression m_compression = Compression::None;
    QRectF m_frameRect;
    double m_frameRate = 0;
    int m_declaredFrameCount = 0;
    QColor m_background = Qt::white;
    int m_tagCount = 0;
    QStringList m_warnings;
    SwfTimeline m_timeline;
    bool m_animated = false;
    std::unordered_map<quint16, std::shared_ptr<const SwfCharacter>> m_characters;
    mutable QMutex m_cacheMutex;
    mutable QHash<QString, QImage> m_cache;
    mutable qint64 m_cachePixels = 0;
    mutable QHash<SwfGlyphKey, SwfGlyphImage> m_glyphs;
    mutable qint64 m_glyphPixels = 0;
};

using SwfMoviePtr = std::shared_ptr<const SwfMovie>;
