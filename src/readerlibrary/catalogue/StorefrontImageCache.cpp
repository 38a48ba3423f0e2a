/*
 * Keeps decoded pictures by source text in a recency list and limits how many fetches run at once.
 * A request is answered from the list, joined to a running fetch, started or queued. When a fetch
 * ends, a good picture is stored, its requests are answered and the freed slot goes to the queue.
 * The index holds iterators into the list, so both must change together.
 */
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "platform/core/Log.h"
#include "readerlibrary/utils/BinaryLoad.h"

ImageContentCache::ImageContentCache(int maxEntries, int maxActive, QObject* parent)
    : QObject(parent), maxCacheEntries(maxEntries), maxActiveRequests(maxActive) {
    m_fetch = [](const QString& source, QObject* context, std::function<void(bool, const QByteArray&, const QString&)> done) {
        BinaryLoad::start(source, context, std::move(done));
    };
}

// The source must be in m_index, as a missing one would yield an iterator that splice cannot use.
// Splicing moves the node without invalidating its iterator, and callers then read the picture
// from m_lru.front().
void ImageContentCache::touch(const QString& source) {
    auto it = m_index.value(source);
    m_lru.splice(m_lru.begin(), m_lru, it);
}

void ImageContentCache::load(const QString& source, QObject* context, Done done) {
    if (m_index.contains(source)) {
        touch(source);
        if (done) done(m_lru.front().second, {});
        return;
    }
    Request r{source, context, context != nullptr, std::move(done)};
    if (auto running = m_loading.find(source); running != m_loading.end()) running->append(std::move(r));
    else if (m_active < maxActiveRequests) start(std::move(r));
    else m_queue.append(std::move(r));
}

void ImageContentCache::start(Request r) {
    ++m_active;
    const QString source = r.source;
    QList<Request>& waiting = m_loading[source];
    waiting.append(std::move(r));
    // Requests of the same source still queued join this load.
    for (qsizetype i = 0; i < m_queue.size();) {
        if (m_queue[i].source == source) waiting.append(m_queue.takeAt(i));
        else ++i;
    }
    // The cache passes itself as context, not the asking control, because one load may answer
    // several requests.
    m_fetch(source, this, [this, source](bool ok, const QByteArray& bytes, const QString& error) {
        --m_active;
        // Taken out before any answer is given, so a callback that asks for the same source again
        // cannot append to the list being walked.
        const QList<Request> waiting = m_loading.take(source);
        QImage img;
        QString err = error;
        if (ok) {
            img = QImage::fromData(bytes);
            if (img.isNull()) err = QStringLiteral("not a picture: ") + source;
            else store(source, img);
        }
        if (img.isNull()) Log::info(QStringLiteral("StorefrontImageCache"), QStringLiteral("load failed: ") + err);
        for (const Request& r : waiting) {
            const bool contextAlive = !r.hasContext || r.context;
            if (contextAlive && r.done) r.done(img, img.isNull() ? err : QString());
        }
        startNext();
    });
}

void ImageContentCache::startNext() {
    // Dropped, joined and directly answered requests take no slot, so the loop goes on until the
    // slots are full or the queue is empty.
    while (m_active < maxActiveRequests && !m_queue.isEmpty()) {
        Request r = m_queue.takeFirst();
        if (r.hasContext && !r.context) continue;  // the asking control is gone
        // Asked twice while waiting: the second may now find it held, or loading.
        if (m_index.contains(r.source)) {
            touch(r.source);
            if (r.done) r.done(m_lru.front().second, {});
            continue;
        }
        if (auto running = m_loading.find(r.source); running != m_loading.end()) {
            running->append(std::move(r));
            continue;
        }
        start(std::move(r));
    }
}

void ImageContentCache::store(const QString& source, const QImage& img) {
    if (!enableCaching) return;
    if (m_index.contains(source)) {
        touch(source);
        m_lru.front().second = img;
        return;
    }
    m_lru.emplace_front(source, img);
    m_index.insert(source, m_lru.begin());
    // With a limit of 100, storing a 101st picture drops the one at the back. Its index entry goes
    // first, since the key is read from the node.
    while (int(m_lru.size()) > maxCacheEntries) {
        m_index.remove(m_lru.back().first);
        m_lru.pop_back();
    }
}

// The callbacks of the dropped requests are never called.
void ImageContentCache::clearQueue() { m_queue.clear(); }

void ImageContentCache::removeAll() {
    // Running loads still answer their requests.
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
