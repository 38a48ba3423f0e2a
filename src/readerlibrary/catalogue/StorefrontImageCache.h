#pragma once
// The one cache of cover pictures shared by the store's container renderers:
// at most 100 pictures held (the one used longest ago gives way) and at most
// two loads under way at once, the other requests waiting in the order asked.
// A picture asked for again while it loads is not fetched twice: the one load
// answers every request (with the picture, or with the failure).
//
//   StorefrontImageCache::getInstance()->cache->load(pub->bookshelfURL, this,
//       [](const QImage& img, const QString& error) { ... });
//   StorefrontImageCache::getInstance()->cache->clearQueue();   // month changed
#include "platform/core/Bindable.h"
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <list>
#include <memory>

class BinaryLoad;

// An image content cache: pictures by their exact source text.
class ImageContentCache : public QObject {
    Q_OBJECT
public:
    // picture: null on failure, with error set.
    using Done = std::function<void(const QImage& picture, const QString& error)>;

    ImageContentCache(int maxEntries, int maxActiveRequests, QObject* parent = nullptr);

    const int maxCacheEntries;
    const int maxActiveRequests;
    const bool enableQueueing = true;
    const bool enableCaching = true;

    // Answers at once (inside the call) when the picture is held; joins the
    // load of that source when one runs; otherwise starts the load when fewer
    // than two run, else queues the request. The answer is dropped when the
    // asking control (context) is gone.
    void load(const QString& source, QObject* context, Done done);
    // Drops every request still waiting; held pictures and running loads stay.
    void clearQueue();

    bool contains(const QString& source) const { return m_index.contains(source); }
    int size() const { return int(m_index.size()); }
    int activeRequests() const { return m_active; }
    int queuedRequests() const { return int(m_queue.size()); }
    void removeAll();

    // How a source's bytes are fetched; the default loads web and file
    // addresses. Replaceable for tests.
    using Fetch = std::function<void(const QString& source, QObject* context,
                                     std::function<void(bool, const QByteArray&, const QString&)>)>;
    void setFetch(Fetch f) { m_fetch = std::move(f); }

private:
    struct Request {
        QString source;
        QPointer<QObject> context;
        bool hasContext;
        Done done;
    };
    void startNext();
    void start(Request r);
    void store(const QString& source, const QImage& img);
    void touch(const QString& source);

    std::list<std::pair<QString, QImage>> m_lru;  // most recently used first
    QHash<QString, std::list<std::pair<QString, QImage>>::iterator> m_index;
    QList<Request> m_queue;
    // The requests each running load answers, by source.
    QHash<QString, QList<Request>> m_loading;
    int m_active = 0;
    Fetch m_fetch;
};

class StorefrontImageCache : public QObject {
    Q_OBJECT
    class Token {
        friend class StorefrontImageCache;
        Token() = default;
    };

public:
    static constexpr int MAX_ENTRIES = 100;
    static constexpr int MAX_ACTIVE_REQUESTS = 2;

    static StorefrontImageCache* getInstance();
    explicit StorefrontImageCache(Token);

    // Made once; never changes.
    ImageContentCache* const cache;
};
