#include "readerlibrary/pubViewing/media/OnDemandMarkupComponent.h"
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include "platform/core/Log.h"
#include "readerlibrary/components/BXProgressBar.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloader.h"
#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("OnDemandMarkupComponent");
}

OnDemandMarkupComponent::OnDemandMarkupComponent(PageComponent* page, QGraphicsItem* parent)
    : MarkupComponentBase(page, parent) {
    m_group = new QWidget;
    m_group->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(m_group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_main = new BXProgressBar(m_group);
    m_sub = new BXProgressBar(m_group);
    m_main->setObjectName(QStringLiteral("mainProgressBar"));
    m_sub->setObjectName(QStringLiteral("subProgressBar"));
    for (BXProgressBar* b : {m_main, m_sub}) {
        b->setFixedHeight(PROGRESS_BAR_HEIGHT);
        layout->addWidget(b);
    }
    m_proxy = new QGraphicsProxyWidget(this);
    m_proxy->setWidget(m_group);
    m_proxy->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    m_proxy->setVisible(false);  // until the first range is asked for
}

OnDemandMarkupComponent::~OnDemandMarkupComponent() { release(); }

bool OnDemandMarkupComponent::progressShown() const { return m_proxy && m_proxy->isVisible(); }

void OnDemandMarkupComponent::layoutBars() {
    // The bars keep their height in screen pixels whatever the page's scale
    // (a page shown at half its size would halve them and clip their
    // labels): they ignore the page's transformation and span the
    // rectangle's width as the page view shows it, along its bottom edge.
    qreal scale = 1;
    if (scene() && !scene()->views().isEmpty()) {
        const QTransform t = deviceTransform(scene()->views().first()->viewportTransform());
        scale = std::hypot(t.m11(), t.m12());
        if (!(scale > 0)) scale = 1;
    }
    const int h = 2 * PROGRESS_BAR_HEIGHT + 2;
    const int margin = 10;
    const int w = qMax(0, int(size().width() * scale) - 2 * margin);
    m_group->setFixedSize(w, h);
    m_proxy->setPos(margin / scale, qMax<qreal>(0, size().height() - (h + margin) / scale));
}

void OnDemandMarkupComponent::onMarkupSet() {
    if (m_downloader) return;
    startDownload();
}

void OnDemandMarkupComponent::startDownload() {
    const auto& markup = markupModel();
    if (!markup || !markup->asset || disposed()) return;
    layoutBars();
    const QString value = markup->asset->value;
    m_downloader = new OnDemandVideoDownloader(this);
    m_downloader->setListener(this);
    // An empty path (a name leaving the issue folder) is reported as an error
    // by the downloader, which then fetches nothing.
    m_downloader->downloadAndSave(QUrl(m_baseUrl + value), IssuePaths::resolveInside(pubFolder(), value));
}

bool OnDemandMarkupComponent::handleClick(const QPointF&) {
    if (!m_failed || disposed() || m_detached) return true;
    // The range request failed earlier: fetch on from the file's size.
    m_failed = false;
    m_done = false;
    if (m_downloader) {
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    startDownload();
    return true;
}

void OnDemandMarkupComponent::detach() {
    if (m_detached) return;
    m_detached = true;
    m_proxy->setVisible(false);
    setVisible(false);
    if (!downloading()) deleteLater();
}

void OnDemandMarkupComponent::onStarted() {
    if (disposed() || m_detached) return;
    layoutBars();
    m_proxy->setVisible(true);
}

void OnDemandMarkupComponent::onProgress(double fraction) { m_main->setProgress(fraction); }

void OnDemandMarkupComponent::onChunkProgress(double fraction) { m_sub->setProgress(fraction); }

void OnDemandMarkupComponent::onCompleted() {
    if (m_done || disposed()) return;
    m_done = true;
    if (m_downloader) {
        m_downloader->setListener(nullptr);
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    m_proxy->setVisible(false);
    if (m_detached) {
        Log::info(TAG, QStringLiteral("on-demand download finished in the background"));
        deleteLater();
        return;
    }
    // The finished file plays on the same rectangle.
    m_video = new VideoMarkupComponent(pageComponent(), this);
    m_video->setGeometry(QRectF(QPointF(0, 0), size()));
    m_video->setPubFolder(pubFolder());
    m_video->setViewerContext(viewerContext());
    m_video->setMarkupModel(markupModel());
    connect(m_video, &MarkupComponentBase::stopped, this, &MarkupComponentBase::stopped);
    m_video->play();
    emit downloadCompleted();
}

void OnDemandMarkupComponent::onError() {
    if (m_done || disposed()) return;
    m_done = true;
    m_failed = true;
    if (m_downloader) {
        Log::warn(TAG, QStringLiteral("on-demand download failed: ") + m_downloader->errorText());
        m_downloader->stop();
        m_downloader->setListener(nullptr);
    }
    if (m_detached) {
        // Nobody waits for it any more: the bytes stay for the next attempt.
        deleteLater();
        return;
    }
    // The bars stay as they were until the page removes its markups.
    C::showAlert(RM::s(QStringLiteral("publication.onDemandError")),
                 RM::s(QStringLiteral("store.download.error.title")));
}

void OnDemandMarkupComponent::freeze() {
    if (m_video) m_video->freeze();
}

void OnDemandMarkupComponent::unfreeze() {
    if (m_video) m_video->unfreeze();
    if (m_proxy->isVisible()) layoutBars();
}

void OnDemandMarkupComponent::dispose() {
    if (m_downloader) {
        m_downloader->stop();
        m_downloader->setListener(nullptr);
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    disconnect(this, &OnDemandMarkupComponent::downloadCompleted, nullptr, nullptr);
    if (m_video) m_video->release();
    m_proxy->setVisible(false);
}
