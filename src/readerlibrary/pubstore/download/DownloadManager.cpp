/*
 * Keeps the downloaders in one process-wide list and decides which of them runs next. A request
 * either resumes the downloader already listed for that id or appends a new one; completion, a
 * stall and a stop each lead back to startNextDownload(), which acts only when no queued issue has
 * the downloading status. The catalogue's models reach the queue through function hooks filled in
 * before main().
 */
#include "readerlibrary/pubstore/download/DownloadManager.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/pubstore/download/PublicationDownloader.h"
#include "readerlibrary/pubstore/models/DownloadQueueLink.h"
#include "readerlibrary/pubstore/models/DownloadStatus.h"
#include "readerlibrary/pubstore/models/PublicationModel.h"

namespace {
const QString kTag = QStringLiteral("DownloadManager");

// A function-local static is built at first use, so the list is ready even for code that runs
// during static initialisation.
QList<PublicationDownloader*>& queue() {
    static QList<PublicationDownloader*> q;
    return q;
}

// The catalogue reaches the queue through its link; set up before main().
const bool g_installed = [] {
    DownloadManager::install();
    return true;
}();
}  // namespace

void DownloadManager::install() {
    DownloadQueueLink::isQueued = [](int id) { return getDownloaderForId(id) != nullptr; };
    DownloadQueueLink::stopDownloadingPub = [](const std::shared_ptr<PublicationModel>& pub) { stopDownloadingPub(pub); };
    DownloadQueueLink::downloadPub = [](const std::shared_ptr<PublicationModel>& pub) { downloadPub(pub); };
}

Signal<>& DownloadManager::changed() {
    static Signal<> s;
    return s;
}

const QList<PublicationDownloader*>& DownloadManager::downloaders() { return queue(); }

PublicationDownloader* DownloadManager::getDownloaderForId(int id) {
    for (PublicationDownloader* d : queue())
        if (d->pub->id() == id) return d;
    return nullptr;
}

PublicationDownloader* DownloadManager::getDownloaderForPub(const std::shared_ptr<PublicationModel>& pub) {
    return pub ? getDownloaderForId(pub->id()) : nullptr;
}

int DownloadManager::activeDownloads() {
    int n = 0;
    for (PublicationDownloader* d : queue())
        if (d->pub->status() == DownloadStatus::DOWNLOADING) ++n;
    return n;
}

void DownloadManager::downloadPub(const std::shared_ptr<PublicationModel>& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("downloadPub %1").arg(pub->name()));
    if (PublicationDownloader* d = getDownloaderForPub(pub)) {
        // Resumed without asking whether another issue is downloading, so a direct request can
        // have two running at once.
        d->resume();
        return;
    }
    createNewDownload(pub);
}

void DownloadManager::createNewDownload(const std::shared_ptr<PublicationModel>& pub) {
    auto* d = new PublicationDownloader(pub);
    // Listeners are attached before the downloader is queued and started, so an event raised
    // during its start is heard. Removal comes before startNextDownload(), which would otherwise
    // still find the finished entry; deleteLater() is needed because the downloader is still
    // dispatching this event.
    listen(d, PublicationDownloader::COMPLETE, [d](Event&) {
        remove(d);
        d->deleteLater();
        startNextDownload();
    });
    // A download that failed for good no longer counts as running; the next
    // one starts while it waits for the user's retry.
    listen(d, PublicationDownloader::STALLED, [](Event&) { startNextDownload(); });
    queue().append(d);
    changed().dispatch();
    startNextDownload();
}

// The paused downloader keeps its place and no other is started here; a later startNextDownload()
// may resume it, since only failed ones are skipped.
void DownloadManager::pauseDownloadPub(const std::shared_ptr<PublicationModel>& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("pauseDownloadPub %1").arg(pub->name()));
    if (PublicationDownloader* d = getDownloaderForPub(pub)) d->pause();
}

void DownloadManager::stopDownloadingPub(const std::shared_ptr<PublicationModel>& pub) {
    if (!pub) return;
    Log::info(kTag, QStringLiteral("stopDownloadingPub %1").arg(pub->name()));
    PublicationDownloader* d = getDownloaderForPub(pub);
    if (d && d->isReplacing(pub.get())) {
        // The older edition that this download is removing shares the id;
        // its deletion must not stop the download that replaces it.
        d = nullptr;
    }
    if (d) {
        remove(d);
        d->stop();
        d->deleteLater();
    }
    startNextDownload();
}

// Only takes the entry out and announces it if it was listed; stopping and deleting are left to
// the caller.
void DownloadManager::remove(PublicationDownloader* d) {
    if (queue().removeOne(d)) changed().dispatch();
}

// Resumes at most one downloader per call: with a failed A, a paused B and a waiting C, and
// nothing downloading, B is resumed. Returning straight after resume() also ends the walk before a
// change of the queue could disturb it.
void DownloadManager::startNextDownload() {
    if (activeDownloads() != 0) return;
    for (PublicationDownloader* d : queue()) {
        if (d->pub->status() == DownloadStatus::DOWNLOAD_ERROR) continue;
        d->resume();
        return;
    }
}
