#pragma once
// The cache of page thumbnails that one viewer's page pickers share (drawer,
// callout, thumbnail screen, table of contents): at most 100 pictures held,
// at most two loads at once, further requests queued in the order asked.
// The viewer's context owns it.
//
//   thumbnails->cache->load(page->thumbnailUrl, this,
//       [](const QImage& img, const QString& error) { ... });
//
// loader() plugs it into an ImageDisplay. Failures are not
// kept, so a thumbnail asked for again is read again.
#include <QObject>
#include "platform/ui/ImageDisplay.h"

class ImageContentCache;

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_ENTRIES = 100;
    static constexpr int MAX_ACTIVE_REQUESTS = 2;

    explicit ThumbnailCache(QObject* parent = nullptr);

    ImageContentCache* const cache;

    // An ImageDisplay loader that goes through the cache (a load asked for
    // after the cache went reports an error).
    ImageDisplay::Loader loader();
};
