#include "readerlibrary/pubViewing/pages/PagePictureItems.h"
#include <QPainter>
#include <algorithm>
#include <QRunnable>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <future>
#include "pagemovie/SwfRenderer.h"

namespace {
// Pictures drawn ahead come from one thread of their own, for the same
// reason as the movie parser's: each pool thread would keep a malloc arena
// at its peak size.
QThreadPool& drawAheadPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// The picture of `box` (item units) of the movie for the visible part
// `rect` of the viewport, item -> viewport being `toView`, at `dpr`. Opaque:
// the movie's background is drawn first.
QImage drawPicture(const SwfMovie& movie, const QRectF& box, const QTransform& toView, const QRect& rect,
                   qreal dpr) {
    const QSizeF frame = movie.frameSize();
    QImage image((QSizeF(rect.size()) * dpr).toSize(), QImage::Format_RGB32);
    image.fill(movie.backgroundColor());
    {
        QPainter p(&image);
        // movie pixels -> item box -> viewport, then into this image.
        const QTransform movieToItem =
            QTransform::fromScale(box.width() / frame.width(), box.height() / frame.height()) *
            QTransform::fromTranslate(box.left(), box.top());
        const QTransform movieToImage = movieToItem * toView *
                                        QTransform::fromTranslate(-rect.left(), -rect.top()) *
                                        QTransform::fromScale(dpr, dpr);
        SwfRenderOptions options;
        options.drawBackground = true;
        SwfRenderer::render(p, movie, movieToImage, QRectF(QPointF(0, 0), QSizeF(image.size())), options);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}
}  // namespace

// A picture being drawn on a pool thread. Whoever claims it first draws it:
// the pool task, or the paint that needs it before the task has started.
struct VectorPageItem::Pending {
    enum State { Queued, Running, Taken };
    Key key;
    std::atomic<int> state{Queued};
    std::promise<QImage> promise;
    std::future<QImage> result = promise.get_future();
};

void PreviewItem::setImage(const QImage& image) {
    m_image = image;
    update();
}

void PreviewItem::setBox(const QRectF& box) {
    if (box == m_box) return;
    prepareGeometryChange();
    m_box = box;
}

void PreviewItem::setPlaceholder(bool shown, const QString& note) {
    if (shown == m_placeholder && note == m_note) return;
    m_placeholder = shown;
    m_note = note;
    update();
}

void PreviewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (m_box.isEmpty()) return;
    if (m_image.isNull()) {
        if (!m_placeholder) return;
        painter->fillRect(m_box, QColor(0xEE, 0xEE, 0xEE));
        QFont font = painter->font();
        font.setPixelSize(int(std::clamp(m_box.width() / 24.0, 12.0, 22.0)));
        painter->setFont(font);
        painter->setPen(QColor(0x44, 0x44, 0x44));
        const qreal margin = m_box.width() / 10;
        painter->drawText(m_box.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                          m_note);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(m_box, m_image);
}

VectorPageItem::~VectorPageItem() { dropCache(); }

void VectorPageItem::dropCache() {
    m_cache = QImage();
    if (m_pending) {
        // A task not yet started does nothing; one running finishes into the void.
        int queued = Pending::Queued;
        m_pending->state.compare_exchange_strong(queued, Pending::Taken);
        m_pending.reset();
    }
}

void VectorPageItem::setMovie(SwfMoviePtr movie) {
    m_movie = std::move(movie);
    dropCache();
    update();
}

void VectorPageItem::setBox(const QRectF& box) {
    if (box == m_box) return;
    prepareGeometryChange();
    m_box = box;
    dropCache();
}

std::optional<VectorPageItem::Key> VectorPageItem::keyFor(const QTransform& toView, const QRect& viewBounds,
                                                          qreal dpr) const {
    if (!m_movie || m_box.isEmpty()) return std::nullopt;
    const QSizeF frame = m_movie->frameSize();
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    // The visible part of the page in the viewport.
    const QRect rect = toView.mapRect(m_box).toAlignedRect() & viewBounds;
    if (rect.isEmpty()) return std::nullopt;
    return Key{toView, rect, dpr};
}

void VectorPageItem::prepare(const QTransform& toView, const QRect& viewBounds, qreal dpr) {
    const std::optional<Key> key = keyFor(toView, viewBounds, dpr);
    if (!key || (!m_cache.isNull() && m_cacheKey == *key) || (m_pending && m_pending->key == *key)) return;
    dropCache();
    auto pending = std::make_shared<Pending>();
    pending->key = *key;
    m_pending = pending;
    drawAheadPool().start([pending, movie = m_movie, box = m_box] {
        int queued = Pending::Queued;
        if (!pending->state.compare_exchange_strong(queued, Pending::Running)) return;
        pending->promise.set_value(
            drawPicture(*movie, box, pending->key.toView, pending->key.rect, pending->key.dpr));
    });
}

QImage VectorPageItem::takePending(const Key& key) {
    if (!m_pending) return {};
    std::shared_ptr<Pending> pending = std::move(m_pending);
    if (!(pending->key == key)) {
        int queued = Pending::Queued;
        pending->state.compare_exchange_strong(queued, Pending::Taken);
        return {};
    }
    int queued = Pending::Queued;
    if (pending->state.compare_exchange_strong(queued, Pending::Taken)) return {};  // not started: draw here
    return pending->result.get();  // drawn or being drawn: cheaper to wait than to draw again
}

void VectorPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
    // The world transform maps the item into the viewport (logical units);
    // the device pixel ratio comes on top.
    const QRect viewBounds =
        widget ? widget->rect()
               : QRect(QPoint(0, 0), QSize(painter->device()->width(), painter->device()->height()));
    const qreal dpr = painter->device()->devicePixelRatioF();
    const std::optional<Key> key = keyFor(painter->worldTransform(), viewBounds, dpr);
    if (!key) return;
    if (m_cache.isNull() || !(m_cacheKey == *key)) {
        QImage image = takePending(*key);
        if (image.isNull()) image = drawPicture(*m_movie, m_box, key->toView, key->rect, dpr);
        ++m_renders;
        m_cache = image;
        m_cacheKey = *key;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(key->rect.topLeft(), m_cache);
    painter->restore();
}
