#pragma once
// The one cache of page thumbnails shared by the page pickers (drawer,
// callout, thumbnail screen, table of contents): at most 100 pictures held,
// at most two loads at once, further requests queued in the order asked.
//
//   ThumbnailCache::i()->cache->load(page->thumbnailUrl, this,
//       [](const QImage& img, const QString& error) { ... });
//
// ThumbnailCache::loader() plugs it into an ImageDisplay. Failures are not
// kept, so a thumbnail asked for again is read again.
#include <QObject>
#include "platform/ui/ImageDisplay.h"

class ImageContentCache;

class ThumbnailCache : public QObject {
    Q_OBJECT
    class Token {
        friend class ThumbnailCache;
        Token() = default;
    };

public:
    static constexpr int MAX_ENTRIES = 100;
    static constexpr int MAX_ACTIVE_REQUESTS = 2;

    // Made on first use; lives for the whole process.
    static ThumbnailCache* i();
    explicit ThumbnailCache(Token);

    ImageContentCache* const cache;

    // An ImageDisplay loader that goes through the cache.
    static ImageDisplay::Loader loader();
};
