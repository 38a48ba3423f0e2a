#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <cmath>
#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/media/Vid.h"

namespace {
const QString TAG = QStringLiteral("VideoMarkupComponent");
}

VideoMarkupComponent::VideoMarkupComponent(PageComponent* page, QGraphicsItem* parent)
    : MarkupComponentBase(page, parent) {
    // This item draws the frozen picture itself.
    setFlag(QGraphicsItem::ItemHasNoContents, false);
}

VideoMarkupComponent::~VideoMarkupComponent() { release(); }

bool VideoMarkupComponent::autoplays() const {
    const auto& m = markupModel();
    return m && m->autoPlay && (!m->autoPlayOnce || !m->playedOnce);
}

bool VideoMarkupComponent::makePlayer() {
    if (m_vid) return true;
    const auto& markup = markupModel();
    QWidget* host = stage();
    // The player tells the viewer's shared state while it is in full screen.
    if (disposed() || !host || !markup || !markup->asset || !viewerContext()) return false;
    const QString file = IssuePaths::resolveInside(pubFolder(), markup->asset->value);
    if (file.isEmpty()) {
        // A name that would leave the issue folder plays nothing.
        Log::warn(TAG, QStringLiteral("video refused: its file name leaves the issue folder"));
        return false;
    }
    m_vid = new Vid(*viewerContext()->ap(), host);
    m_vid->setVideoFile(file);
    Vid::Options options;
    options.fullscreen = markup->fullscreen;
    const double force = markup->forceWatchDurationInSeconds;
    if (std::isfinite(force) && force > 0) options.forceWatchSeconds = int(std::lround(force));
    m_vid->setOptions(options);
    AnalyticsMarkup am;
    am.assetName = markup->asset->name;
    m_vid->setAnalyticsMarkup(am);
    const QRectF r = markup->rect();
    m_vid->setOriginalBounds(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
    m_vid->setGeometry(viewportRect());
    m_endReported = false;
    connect(m_vid, &Vid::stopped, this, &VideoMarkupComponent::reportEnd);
    // A player that ends itself before its stream's end (Escape leaves full
    // screen, and a full-screen markup's player then disposes itself) has
    // ended too: the autoplay queue must go on to its next video.
    connect(m_vid, &QObject::destroyed, this, &VideoMarkupComponent::reportEnd);
    // A live player follows the page when it is moved or scaled without a freeze.
    connect(scene(), &QGraphicsScene::changed, this, &VideoMarkupComponent::follow);
    if (m_frozen)
        m_vid->hide();
    else
        m_vid->show();
    return true;
}

void VideoMarkupComponent::reportEnd() {
    if (m_endReported || disposed()) return;
    m_endReported = true;
    emit stopped();
}

void VideoMarkupComponent::follow() {
    if (!m_vid || m_frozen || m_vid->isFullscreen() || m_vid->isDisposed()) return;
    if (m_vid->parentWidget() != stage()) return;
    const QRect r = viewportRect();
    if (m_vid->geometry() != r) m_vid->setGeometry(r);
}

void VideoMarkupComponent::play() {
    if (!makePlayer()) return;
    m_vid->play();
}

void VideoMarkupComponent::freeze() {
    if (m_frozen) return;
    m_frozen = true;
    if (m_vid && !m_vid->isFullscreen() && m_vid->isVisible()) {
        m_snapshot = m_vid->grab();
        m_vid->hide();
    }
    update();
}

void VideoMarkupComponent::unfreeze() {
    if (!m_frozen) return;
    m_frozen = false;
    m_snapshot = QPixmap();
    if (m_vid && !m_vid->isDisposed() && !m_vid->isFullscreen()) {
        m_vid->setGeometry(viewportRect());
        m_vid->show();
        m_vid->raise();
    }
    update();
}

void VideoMarkupComponent::dispose() {
    m_snapshot = QPixmap();
    if (m_vid) {
        m_vid->disconnect(this);
        m_vid->dispose();  // leaves full screen and deletes the player later
        m_vid = nullptr;
    }
    update();
}

void VideoMarkupComponent::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    if (m_frozen && !m_snapshot.isNull())
        p->drawPixmap(boundingRect(), m_snapshot, QRectF(m_snapshot.rect()));
}
