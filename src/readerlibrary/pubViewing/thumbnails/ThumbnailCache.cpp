/*
 * Adapts the shared picture cache to the loader signature of ImageDisplay; the cache reports no
 * raw bytes, so that argument is passed on empty.
 */
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include <QPointer>
#include "readerlibrary/catalogue/StorefrontImageCache.h"

ThumbnailCache::ThumbnailCache(QObject* parent)
    : QObject(parent), cache(new ImageContentCache(MAX_ENTRIES, MAX_ACTIVE_REQUESTS, this)) {}

ImageDisplay::Loader ThumbnailCache::loader() {
    // The returned function may outlive this object; the guarded pointer then turns null and the
    // request ends in an error.
    QPointer<ThumbnailCache> self(this);
    return [self](const QString& source, QObject* context,
                  std::function<void(const QImage&, const QByteArray&, const QString&)> done) {
        if (!self) {
            done({}, {}, QStringLiteral("the viewer was closed"));
            return;
        }
        self->cache->load(source, context,
                          [done](const QImage& img, const QString& error) { done(img, {}, error); });
    };
}
