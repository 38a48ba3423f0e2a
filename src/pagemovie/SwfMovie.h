#pragma once

#include "SwfTypes.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

// A loaded page movie: header, dictionary of characters and the display
// list of every frame of the main timeline. Immutable once the loader has
// built it, so one movie may be drawn from several threads at once.
class SwfMovie
{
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
    const QStringList &warnings() const { return m_warnings; }

    const SwfTimeline &timeline() const { return m_timeline; }
    // True when the main timeline or any sprite has more than one frame.
    bool isAnimated() const { return m_animated; }
    const SwfCharacter *character(quint16 id) const;

    // Images derived while drawing (padded or colour-transformed bitmaps),
    // kept for the next draw. Safe to call from several threads.
    QImage derivedImage(const QString &key, const std::function<QImage()> &make) const;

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
};

using SwfMoviePtr = std::shared_ptr<const SwfMovie>;
