#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"

ThumbnailCache* ThumbnailCache::i() {
    static ThumbnailCache* instance = new ThumbnailCache(Token{});
    return instance;
}

ThumbnailCache::ThumbnailCache(Token)
    : cache(new ImageContentCache(MAX_ENTRIES, MAX_ACTIVE_REQUESTS, this)) {}

ImageDisplay::Loader ThumbnailCache::loader() {
    return [](const QString& source, QObject* context,
              std::function<void(const QImage&, const QByteArray&, const QString&)> done) {
        i()->cache->load(source, context,
                         [done](const QImage& img, const QString& error) { done(img, {}, error); });
    };
}
