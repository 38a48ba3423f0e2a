/*
 * Keeps a list of downloaders and starts them one after another. Their signals come back here,
 * change a slot or take the downloader out of the list, and then startNextDownload looks for the
 * next candidate. The slot map holds what the queue has decided, such as failed or set aside,
 * while running is asked of the downloader itself. The outcome is written to the issue's model as
 * its queue state.
 */
#include "readerlibrary/download/DownloadManager.h"
#include <QCoreApplication>
#include "platform/core/Log.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/PublicationModel.h"

namespace {
const QString kTag = QStringLiteral("DownloadManager");
QPointer<DownloadManager> g_current;
}  // namespace

DownloadManager::DownloadManager(std::function<QList<PubPtr>()> ownedIssues, QObject* parent,
                                 DownloadPolicy policy)
    : QObject(parent), m_ownedIssues(std::move(ownedIssues)), m_policy(policy) {
    qRegisterMetaType<DownloadError>();
    g_current = this;
}

DownloadManager::~DownloadManager() {
    // The queue is emptied and each downloader disconnected before it is shut down, so no late
    // signal can start another download or reach a half-destroyed queue.
    const QList<PublicationDownloader*> queued = m_queue;
    m_queue.clear();
    for (PublicationDownloader* d : queued) {
        d->disconnect(this);
        d->shutDown();
        delete d;
    }
}

DownloadManager* DownloadManager::i() {
    // The constructor stores the new queue in g_current, so the result need not be kept here.
    if (!g_current) new DownloadManager({}, QCoreApplication::instance());
    return g_current;
}

PublicationDownloader* DownloadManager::getDownloaderForId(int id) const {
    for (PublicationDownloader* d : m_queue)
        if (d->pub->id() == id) return d;
    return nullptr;
}

PublicationDownloader* DownloadManager::getDownloaderForPub(const PubPtr& pub) const {
    return pub ? getDownloaderForId(pub->id()) : nullptr;
}

bool DownloadManager::isQueued(int id) const {
    const PublicationDownloader* d = getDownloaderForId(id);
    return d && !isHeldBack(d);
}

DownloadManager::Slot DownloadManager::slotOf(const PublicationDownloader* d) const {
    // Only Failed and SetAside are believed from the map; a stored Waiting still yields Running
    // while the downloader runs.
    const Slot held = m_slots.value(d, Slot::Waiting);
    if (held == Slot::Failed || held == Slot::SetAside) return held;
    return d->isRunning() ? Slot::Running : Slot::Waiting;
}

bool DownloadManager::isHeldBack(const PublicationDownloader* d) const {
    const Slot slot = slotOf(d);
    return slot == Slot::Failed || slot == Slot::SetAside;
}

int DownloadManager::activeDownloads() const {
    int n = 0;
    for (PublicationDownloader* d : m_queue)
        if (slotOf(d) == Slot::Running) ++n;
    return n;
}

void DownloadManager::setSlot(PublicationDownloader* d, Slot slot) {
    m_slots.insert(d, slot);
    writeQueueState(d);
}

// A set-aside download counts as not queued, like a failed one: it waits
// for a request that resumes it.
void DownloadManager::writeQueueState(PublicationDownloader* d) {
    writeQueueState(d, isHeldBack(d) ? QueueState::Failed : QueueState::Waiting);
}

void DownloadManager::writeQueueState(PublicationDownloader* d, QueueState state) {
    // Callers pass Waiting and get it refined to Running here. A held-back download stays Failed,
    // because slotOf reports its stored slot first.
    if (state == QueueState::Waiting && slotOf(d) == Slot::Running) state = QueueState::Running;
    d->pub->setQueueState(state);
}

void DownloadManager::downloadPub(const PubPtr& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("downloadPub %1").arg(pub->name()));
    if (PublicationDownloader* d = getDownloaderForPub(pub)) {
        // Waiting clears a Failed or SetAside slot; otherwise startNextDownload would go on
        // skipping this issue.
        setSlot(d, Slot::Waiting);
        // Other running downloads are not checked here, so this one may run beside another.
        d->resume();
        for (PublicationDownloader* q : m_queue) writeQueueState(q);
        return;
    }
    createNewDownload(pub);
}

void DownloadManager::createNewDownload(const PubPtr& pub) {
    // The zone lookup holds the queue weakly and yields a default fix once the queue is gone.
    auto* d = new PublicationDownloader(
        pub, m_ownedIssues, nullptr,
        [queue = QPointer<DownloadManager>(this)] {
            return queue ? queue->zoneFix() : IncrementDownLoadCount::ZoneFix{};
        },
        m_policy);
    // The downloader is still emitting when this runs, so it is deleted later, from the event
    // loop, and not on the spot.
    connect(d, &PublicationDownloader::completed, this, [this, d] {
        remove(d);
        d->deleteLater();
        startNextDownload();
    });
    // A download that failed for good no longer counts as running; the next
    // one starts while it waits for the user's retry.
    connect(d, &PublicationDownloader::stalled, this, [this, d](DownloadError error, const QString&) {
        setSlot(d, Slot::Failed);
        if (error == DownloadError::OutOfSpace) emit outOfSpace(d->pub);
        startNextDownload();
    });
    // A download that stopped moving waits aside; the next one starts.
    connect(d, &PublicationDownloader::setAside, this, [this, d] {
        setSlot(d, Slot::SetAside);
        startNextDownload();
    });
    // A download that cannot start (no manifest) leaves the queue.
    connect(d, &PublicationDownloader::failed, this, [this, d](DownloadError error, const QString& message) {
        // The issue is held in its own pointer, so that it can still be announced after the
        // downloader has been given up.
        const PubPtr pub = d->pub;
        if (m_queue.contains(d)) {
            remove(d);
            d->stop();
            d->deleteLater();
        }
        emit downloadFailed(pub, error, message);
        startNextDownload();
    });
    // The issue's files are gone; it leaves the queue.
    connect(d, &PublicationDownloader::outOfSpace, this, [this, d] {
        const PubPtr pub = d->pub;
        remove(d);
        d->deleteLater();
        emit outOfSpace(pub);
        startNextDownload();
    });
    connect(d, &PublicationDownloader::ownedIssueAdded, this, &DownloadManager::ownedIssueAdded);
    connect(d, &PublicationDownloader::olderEditionRemoved, this, &DownloadManager::olderEditionRemoved);
    connect(d, &PublicationDownloader::issueReadable, this, &DownloadManager::issueReadable);
    connect(d, &PublicationDownloader::runningChanged, this, [this, d] {
        // Only a downloader in the queue may write its state; for one that has left, remove has
        // already set the issue to None.
        if (m_queue.contains(d)) writeQueueState(d);
    });
    // The model's own "stop downloading" request reaches the queue.
    connect(pub.get(), &PublicationModel::stopDownloadRequested, d, [this, pub] { stopDownloadingPub(pub); });
    // The signals are connected before the downloader can start, so nothing that its first resume
    // emits is lost.
    m_queue.append(d);
    setSlot(d, Slot::Waiting);
    emit queueChanged();
    // The new download starts now only if none is running and no earlier entry is waiting.
    startNextDownload();
}

void DownloadManager::pauseDownloadPub(const PubPtr& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("pauseDownloadPub %1").arg(pub->name()));
    // A paused download keeps its slot and its place in the list, so a later startNextDownload may
    // resume it.
    if (PublicationDownloader* d = getDownloaderForPub(pub)) d->pause();
}

void DownloadManager::stopDownloadingPub(const PubPtr& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("stopDownloadingPub %1").arg(pub->name()));
    PublicationDownloader* d = getDownloaderForPub(pub);
    if (d && d->isReplacing(pub.get())) {
        // The older edition that this download is removing shares the id;
        // its deletion must not stop the download that replaces it.
        d = nullptr;
    }
    if (d) {
        // Removal cuts the connections first, so signals raised while stopping do not reach the
        // queue.
        remove(d);
        d->stop();
        d->deleteLater();
    }
    startNextDownload();
}

void DownloadManager::remove(PublicationDownloader* d) {
    // Returning for a downloader already taken out keeps a second call from resetting the state of
    // an issue that may have been queued again.
    if (!m_queue.removeOne(d)) return;
    d->disconnect(this);
    m_slots.remove(d);
    d->pub->setQueueState(QueueState::None);
    emit queueChanged();
}

void DownloadManager::startNextDownload() {
    if (activeDownloads() != 0) return;
    // With the entries Failed, Waiting, Waiting and nothing running, the second is resumed and the
    // third stays waiting.
    for (PublicationDownloader* d : m_queue) {
        if (isHeldBack(d)) continue;
        d->resume();
        // Leaving the loop at once limits the start to one download and avoids walking on through
        // a list that a signal during resume may have changed.
        break;
    }
    for (PublicationDownloader* d : m_queue) writeQueueState(d);
}
