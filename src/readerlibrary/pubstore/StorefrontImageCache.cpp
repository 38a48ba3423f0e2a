/*
 * Loads pictures by source, holds the latest used ones in memory and limits how many loads run at
 * once. A held picture is answered directly; other requests start if a slot is free or wait in a
 * first-come queue that each finished load moves on. The list m_lru runs from latest to longest
 * unused, and m_index points into it, so both must change together.
 */
#include "readerlibrary/pubstore/StorefrontImageCache.h"
#include "platform/core/Log.h"
#include "readerlibrary/components/BinaryLoad.h"

ImageContentCache::ImageContentCache(int maxEntries, int maxActive, QObject* parent)
    : QObject(parent), maxCacheEntries(maxEntries), maxActiveRequests(maxActive) {
    m_fetch = [](const QString& source, QObject* context, std::function<void(bool, const QByteArray&, const QString&)> done) {
        BinaryLoad::start(source, context, std::move(done));
    };
}

// The source must be in the index. splice() moves the node without invalidating its iterator, so
// the index entry stays right and the picture is then at the front.
void ImageContentCache::touch(const QString& source) {
    auto it = m_index.value(source);
    m_lru.splice(m_lru.begin(), m_lru, it);
}

void ImageContentCache::load(const QString& source, QObject* context, Done done) {
    if (m_index.contains(source)) {
        touch(source);
        // Runs before load() returns, so callers must be ready for an answer within the call.
        if (done) done(m_lru.front().second, {});
        return;
    }
    // The separate flag tells a request made without a context from one whose context has since
    // been destroyed.
    Request r{source, context, context != nullptr, std::move(done)};
    if (m_active < maxActiveRequests) start(std::move(r));
    else m_queue.append(std::move(r));
}

void ImageContentCache::start(Request r) {
    ++m_active;
    auto shared = std::make_shared<Request>(std::move(r));
    m_fetch(shared->source, this, [this, shared](bool ok, const QByteArray& bytes, const QString& error) {
        // The slot is freed before the callback, so a load() made from within it can already use
        // it.
        --m_active;
        QImage img;
        QString err = error;
        if (ok) {
            img = QImage::fromData(bytes);
            if (img.isNull()) err = QStringLiteral("not a picture: ") + shared->source;
            else store(shared->source, img);
        }
        if (img.isNull()) Log::info(QStringLiteral("StorefrontImageCache"), QStringLiteral("load failed: ") + err);
        // A picture whose asker is gone has still been stored above; only the callback is dropped.
        const bool contextAlive = !shared->hasContext || shared->context;
        if (contextAlive && shared->done) shared->done(img, img.isNull() ? err : QString());
        startNext();
    });
}

void ImageContentCache::startNext() {
    while (m_active < maxActiveRequests && !m_queue.isEmpty()) {
        Request r = m_queue.takeFirst();
        if (r.hasContext && !r.context) continue;  // the asking control is gone
        // Asked twice while waiting: the second may now find it held.
        if (m_index.contains(r.source)) {
            touch(r.source);
            if (r.done) r.done(m_lru.front().second, {});
            continue;
        }
        start(std::move(r));
    }
}

void ImageContentCache::store(const QString& source, const QImage& img) {
    if (!enableCaching) return;
    // Two loads of one source can run side by side; the later result replaces the picture instead
    // of adding a second node.
    if (m_index.contains(source)) {
        touch(source);
        m_lru.front().second = img;
        return;
    }
    m_lru.emplace_front(source, img);
    m_index.insert(source, m_lru.begin());
    // With a limit of 2, storing A, B and C drops A, unless A was asked for again before C came.
    while (int(m_lru.size()) > maxCacheEntries) {
        m_index.remove(m_lru.back().first);
        m_lru.pop_back();
    }
}

void ImageContentCache::clearQueue() { m_queue.clear(); }

// Loads already running are not cancelled, and their pictures are stored when they arrive.
void ImageContentCache::removeAll() {
    m_queue.clear();
    m_lru.clear();
    m_index.clear();
}

StorefrontImageCache* StorefrontImageCache::getInstance() {
    static StorefrontImageCache* instance = new StorefrontImageCache(Token{});
    return instance;
}

StorefrontImageCache::StorefrontImageCache(Token)
    : cache(new ImageContentCache(MAX_ENTRIES, MAX_ACTIVE_REQUESTS, this)) {}
