/*
 * Carries one issue from queued to complete as a chain of callbacks. download() sends the start
 * report, has an older edition removed and loads the manifest; beginGroupPhase() turns that into a
 * list of jobs, and nextGroup() runs them one at a time until finish() checks the files on disk. A
 * group that fails for good stalls the chain, and resume() picks it up at the same index.
 * m_groupInFlight, paused, m_stalled and m_ended decide what a late callback or a control call may
 * still do. Several steps emit signals whose handlers may stop or delete the downloader, so they
 * test for that before going on.
 */
#include "readerlibrary/download/PublicationDownloader.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <limits>
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/download/FreeSpace.h"
#include "readerlibrary/download/IncrementDownLoadCount.h"
#include "readerlibrary/download/ZipEntryPath.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IssueCompleteness.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"

namespace {
const QString kTag = QStringLiteral("PublicationDownloader");
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
// Looks at direct children only and keeps their document order. An empty element adds an empty
// string, so the size of the list equals the number of elements.
QStringList childTexts(const QDomElement& group, const QString& name) {
    QStringList texts;
    for (QDomElement e = group.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        texts.append(e.text());
    return texts;
}
}  // namespace

PublicationDownloader::PublicationDownloader(std::shared_ptr<PublicationModel> pub,
                                             std::function<QList<PubPtr>()> ownedIssues, QObject* parent,
                                             std::function<IncrementDownLoadCount::ZoneFix()> zoneFix,
                                             DownloadPolicy policy)
    : QObject(parent),
      pub(std::move(pub)),
      m_policy(policy),
      m_ownedIssues(std::move(ownedIssues)),
      m_zoneFix(std::move(zoneFix)) {
    // The constructor parameter has the same name as the member and has been moved from, so the
    // member must be reached through this.
    this->pub->setStatus(DownloadStatus::QUEUED);
    retries = m_policy.groupRedownloads;
    m_progressWatch.setSingleShot(true);
    connect(&m_progressWatch, &QTimer::timeout, this, &PublicationDownloader::onNoProgress);
}

PublicationDownloader::~PublicationDownloader() {
    // Ends the running work without touching the issue's status or emitting stopped().
    stopGroup();
    delete downloadManifestLoader;
}

bool PublicationDownloader::isReplacing(const PublicationModel* older) const {
    return m_olderEdition && m_olderEdition.get() == older && older != pub.get();
}

// Start phase ------------------------------------------------------------

void PublicationDownloader::download(bool automatic) {
    if (m_ended) return;
    isAutoDownload = automatic;
    pub->setStatus(DownloadStatus::STARTING);
    m_startPhase = true;
    // Sent before the older edition is removed and before the manifest is known, so the percentage
    // reported is the one the issue already had. isAutoDownload is kept because finish() sends a
    // second report with it.
    IncrementDownLoadCount::incrementCount(pub, isAutoDownload,
                                           m_zoneFix ? m_zoneFix() : IncrementDownLoadCount::ZoneFix{});

    const QList<PubPtr> owned = m_ownedIssues ? m_ownedIssues() : QList<PubPtr>();
    for (qsizetype i = owned.size() - 1; i >= 0; --i) {
        const auto& other = owned.at(i);
        // An older edition has the same id and the same issue_id but another edition_id. Empty
        // issue ids are passed over, since two issues without one would otherwise count as equal.
        // The search runs from the end of the list and stops at the first match, so one start
        // removes one edition at most.
        if (!other || other == pub || other->id() != pub->id()) continue;
        if (other->issue_id().isEmpty() || other->issue_id() != pub->issue_id()) continue;
        if (other->edition_id() == pub->edition_id()) continue;
        Log::info(kTag, QStringLiteral("Removing the older edition of %1").arg(pub->name()));
        // Holds a reference of its own, so the model lives until its removal has been reported,
        // even if the other owners let go of it. isReplacing() answers from this member.
        m_olderEdition = other;
        emit olderEditionRemoved(other);  // the catalogue takes it out of the owned issues
        // The new edition starts once the older one is gone, and also when its
        // files could not be removed: a failed removal must not hold the queue.
        const auto olderGone = [this] {
            // Success and failure both lead here. The first report clears m_olderEdition, so a
            // second one returns at once and the manifest is not requested twice.
            if (!m_olderEdition) return;
            disconnect(m_olderEdition.get(), &PublicationModel::filesDeleted, this, nullptr);
            m_olderEdition->deleteFailed.removeAll(this);
            m_olderEdition.reset();
            // The download may have been stopped while the files were being removed.
            if (!m_ended) continueStart();
        };
        // Both reports are hooked up before the removal is asked for, so one that arrives during
        // the call is not missed.
        connect(other.get(), &PublicationModel::filesDeleted, this, olderGone);
        other->deleteFailed.addOnce(olderGone, this);
        other->deleteFromDevice();
        return;
    }
    continueStart();
}

bool PublicationDownloader::isFetchableIssueUrl(const PublicationModel& issue) {
    const QUrl url(issue.url());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    // A file address is accepted only for an issue tagged as imported; with another tag it would
    // let an issue read from the local disk.
    return url.isLocalFile() && issue.issue_tag() == PublicationModel::IMPORTED_PUB_TAG;
}

void PublicationDownloader::continueStart() {
    // Comes before the loader is created, so an issue without a usable name causes no request.
    if (!pub->hasSafeGuid()) {
        failStart(DownloadError::NoFileName, QStringLiteral("The issue has no usable file name"));
        return;
    }
    if (!isFetchableIssueUrl(*pub)) {
        failStart(DownloadError::RefusedUrl,
                  QStringLiteral("Refused the address of %1: only http and https issues are downloaded")
                      .arg(pub->name()));
        return;
    }
    downloadManifestLoader = new DownloadManifestLoader(pub->url(), pub->downloadManifest(), this, m_policy);
    connect(downloadManifestLoader, &DownloadManifestLoader::finished, this,
            &PublicationDownloader::onManifestFinished);
    downloadManifestLoader->start();
}

void PublicationDownloader::onManifestFinished(DownloadError error, const QString& text) {
    if (error != DownloadError::None) return failStart(error, text);
    // The copied QDomDocument shares the tree by reference count, so it stays valid after the
    // loader is released below.
    const QDomDocument manifest = downloadManifestLoader->manifest();
    downloadManifestLoader->deleteLater();
    downloadManifestLoader = nullptr;
    m_startPhase = false;
    beginGroupPhase(manifest);
}

// Gives up the start phase. text goes to the log and message to the failed() signal; an empty
// message is replaced by the general "not available" text.
void PublicationDownloader::failStart(DownloadError error, const QString& text, const QString& message) {
    if (downloadManifestLoader) {
        downloadManifestLoader->stop();
        downloadManifestLoader->deleteLater();
        downloadManifestLoader = nullptr;
    }
    m_startPhase = false;
    Log::warn(kTag, QStringLiteral("Manifest of %1 failed: %2").arg(pub->name(), text));
    // A handler of failed() may stop or delete this downloader; both cases are tested before
    // endSteps() runs, so the steps are not ended twice.
    QPointer<PublicationDownloader> self(this);
    // The queue takes the download out and stops it; the text is the alert's.
    emit failed(error, message.isEmpty() ? RM::s(QStringLiteral("publication.notAvailable")) : message);
    if (self && !m_ended) endSteps(true);  // not in a queue: end here
}

// Group phase ------------------------------------------------------------

// Every file of the issue goes into its own folder directly inside the
// storage folder. A link there (or a file, or a folder reached through a
// linked parent) would send the groups elsewhere and leave the issue without
// its files: the download is refused instead, and the marker file goes, so
// that the issue does not count as on the device.
bool PublicationDownloader::refuseUnsafeFolder() {
    const QString folder = pub->pathToFolder();
    const QString storage = Runtime::storageDirectory();
    // The path is tested twice: before the folder is made, so that nothing is created for a path
    // the first test rejects, and again once it exists, when links can be seen.
    if (IssueCompleteness::mayHoldIssue(folder, storage)) {
        FileOps::makePrivatePath(folder);
        if (IssueCompleteness::isRealIssueFolder(folder, storage)) return false;
    }
    const QString text = QStringLiteral("The folder of %1 is not a real folder inside the storage folder: %2")
                             .arg(pub->name(), folder);
    QFile::remove(pub->downloadManifest());
    failStart(DownloadError::FolderRefused, text, RM::s(QStringLiteral("store.download.error.folder")));
    return true;
}

QString PublicationDownloader::pageMovieFolder(const QString& fileName) {
    return IssueCompleteness::pageMovieFolder(fileName);
}

bool PublicationDownloader::isPageGroupOnDevice(const QStringList& fileNames, const QString& issueFolder) {
    return IssueCompleteness::isPageGroupOnDevice(fileNames, issueFolder);
}

// Turns the manifest into groupsInfo and adds to totalChunks and chunksDownloadedCounter, which
// the caller must have set to zero. It returns false only when there are too many chunks; the list
// may then be partly filled, and the caller clears it.
bool PublicationDownloader::buildJobs(const QDomElement& root, QString* error) {
    const QString folder = pub->pathToFolder();
    const QString base = pub->baseURL();
    struct Kind {
        QString element;
        QString type;
        bool unzip;
    };
    // This order is the download order, whatever the order in the manifest: header, pages, media
    // archives, then single media files.
    const Kind kinds[] = {{QStringLiteral("HeaderGroup"), GroupInfo::HEADER_GROUP, true},
                          {QStringLiteral("PageGroup"), GroupInfo::PAGE_GROUP, true},
                          {QStringLiteral("MediaGroup"), GroupInfo::MEDIA_GROUP, true},
                          {QStringLiteral("MediaFileGroups"), GroupInfo::MEDIA_FILE_GROUPS, false}};
    for (const Kind& kind : kinds) {
        for (QDomElement group = root.firstChildElement(kind.element); !group.isNull();
             group = group.nextSiblingElement(kind.element)) {
            const QStringList fileNames = childTexts(group, QStringLiteral("FileName"));
            const QStringList chunks = childTexts(group, QStringLiteral("Chunk"));
            // The chunks listed drive the count; a ChunkCount that disagrees is only noted.
            const int count = int(chunks.size());
            if (group.attribute(QStringLiteral("ChunkCount")).toInt() != count)
                Log::warn(kTag, QStringLiteral("%1 lists %2 chunks, ChunkCount says %3")
                                    .arg(kind.element).arg(count).arg(group.attribute(QStringLiteral("ChunkCount"))));
            // Subtracting from the limit instead of adding to the total avoids an overflow. Were
            // the limit 100 with 98 already counted, a group of 2 would pass (98 > 98 is false)
            // and a group of 3 would be refused (98 > 97).
            if (totalChunks > MAX_CHUNKS - count) {
                *error = QStringLiteral("The manifest lists more than %1 chunks").arg(MAX_CHUNKS);
                return false;
            }
            totalChunks += count;

            // A page group already unpacked gets no job, but its chunks count as downloaded, so
            // the percentage starts where the device stands. A page group without a FileName
            // cannot be looked up and is fetched.
            if (kind.type == GroupInfo::PAGE_GROUP && !fileNames.isEmpty() && isPageGroupOnDevice(fileNames, folder)) {
                chunksDownloadedCounter += count;
                continue;
            }
            QString target;
            if (kind.unzip) {
                // A fresh UUID gives each archive a name of its own, so two groups of the issue do
                // not write to the same file.
                target = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".zip"));
            } else {
                // The name comes from the manifest, so it is resolved against the issue folder and
                // must stay inside it. Only the first FileName of the group is used.
                const ZipEntryPath::Resolved file =
                    fileNames.isEmpty() ? ZipEntryPath::Resolved{{}, QStringLiteral("no FileName")}
                                        : ZipEntryPath::resolve(fileNames.first(), folder, folder);
                if (!file.ok()) {
                    Log::warn(kTag, QStringLiteral("Skipped media-file group %1: %2")
                                        .arg(fileNames.value(0), file.refusal));
                    // Counted as done although nothing is fetched; otherwise the percentage could
                    // not reach 100.
                    chunksDownloadedCounter += count;
                    continue;
                }
                target = file.destination;
            }
            QStringList urls;
            for (const QString& chunk : chunks) urls.append(base + chunk);
            GroupInfo job(urls, target, kind.unzip, kind.type, folder);
            job.chunkSize = m_chunkSize;
            // Chunks may come from local files only when the issue itself has a file address and
            // passes the imported-issue test. They are then tied to the folder that holds the file
            // of that address.
            job.allowLocalFiles = QUrl(pub->url()).isLocalFile() && isFetchableIssueUrl(*pub);
            if (job.allowLocalFiles) job.localChunkFolder = QFileInfo(QUrl(pub->url()).toLocalFile()).absolutePath();
            groupsInfo.append(job);
        }
    }
    return true;
}

void PublicationDownloader::beginGroupPhase(const QDomDocument& manifest) {
    m_stalled = false;
    m_setAside = false;
    m_restartJobs = false;
    chunksDownloadedCounter = 0;
    totalChunks = 0;
    pub->setStatus(DownloadStatus::DOWNLOADING);
    paused = false;

    const QDomElement root = manifest.documentElement();
    // A missing or unreadable attribute gives 0. The space needed then stays 0, and the free-space
    // test below lets the download go on.
    m_chunkSize = root.attribute(QStringLiteral("PublicationChunkSize")).toLongLong();
    QString error;
    groupsInfo.clear();
    // Must run before anything is written or deleted in the folder. failStart() has already
    // reported the refusal.
    if (refuseUnsafeFolder()) return;
    if (!buildJobs(root, &error)) {
        groupsInfo.clear();
        Log::warn(kTag, QStringLiteral("%1: %2").arg(pub->name(), error));
        failStart(DownloadError::TooLarge, error);
        return;
    }
    // One tally per job: the most chunks the job has been credited with, over all its runs.
    m_countedChunks = QVector<int>(groupsInfo.size(), 0);

    // Archives left by an earlier, interrupted run of this issue.
    const QDir folder(pub->pathToFolder());
    // The name test spares other .zip files in the folder. The jobs just built are not affected,
    // as their archives do not exist yet.
    for (const QString& name : folder.entryList({QStringLiteral("*.zip")}, QDir::Files))
        if (IssueCompleteness::isGroupArchiveName(name)) QFile::remove(folder.filePath(name));

    qint64 needed = 0;
    // Chunk size times chunk count, held at the largest qint64 if the product would overflow: 300
    // chunks of 1048576 bytes need 314572800 bytes. Chunks already on the device are included, so
    // a repeated download asks for more than it will fetch.
    if (m_chunkSize > 0 && totalChunks > 0)
        needed = m_chunkSize > std::numeric_limits<qint64>::max() / totalChunks ? std::numeric_limits<qint64>::max()
                                                                               : m_chunkSize * totalChunks;
    // The groups together unpack no further than the declared download allows.
    const auto budget = std::make_shared<UnpackBudget>(UnpackLimits::forIssue(needed));
    for (GroupInfo& job : groupsInfo) job.unpackBudget = budget;
    const qint64 free = FreeSpace::bytesAvailable(Runtime::storageDirectory());
    // A negative value means the free space could not be found out; the download then goes ahead.
    if (free >= 0 && needed > free) {
        noSpaceForIssue();
        return;
    }

    updatePercent();
    const double exact = totalChunks > 0 ? chunksDownloadedCounter * 100.0 / totalChunks : 0;
    QPointer<PublicationDownloader> self(this);
    emit progress(exact);
    emit runningChanged();
    // The handlers of the two signals may have stopped or deleted this downloader.
    if (!self || m_ended) return;

    // Set once, so a later run of the same issue keeps the first start time.
    if (pub->download_start_time() == 0) pub->setDownloadStartTime(nowMs());
    retries = m_policy.groupRedownloads;
    _currentGroupIndex = 0;
    pub->setNewEditionAvailable(false);
    // With every group already on the device nothing is left to fetch, and the issue goes straight
    // to its final check.
    if (groupsInfo.isEmpty()) {
        finish();
        return;
    }
    nextGroup();
}

void PublicationDownloader::updatePercent() {
    // Computed in 64 bits and rounded down: 7 of 12 chunks give 58, and 100 appears only once all
    // chunks are counted.
    const int percent = totalChunks > 0 ? int(qint64(chunksDownloadedCounter) * 100 / totalChunks) : 0;
    pub->setPercentDownloaded(percent);
}

void PublicationDownloader::nextGroup() {
    // This is where a pause takes effect: the group in flight runs to its end, but no further one
    // is started.
    if (paused || m_ended) return;
    if (_currentGroupIndex >= groupsInfo.size()) {
        finish();
        return;
    }
    stopGroup();
    currentGroupDownloader = new GroupDownloader(m_policy, this);
    connect(currentGroupDownloader, &GroupDownloader::chunkDownloaded, this,
            &PublicationDownloader::onChunkDownloaded);
    connect(currentGroupDownloader, &GroupDownloader::swfUnzipped, this,
            &PublicationDownloader::onSwfUnzipped);
    connect(currentGroupDownloader, &GroupDownloader::finished, this,
            &PublicationDownloader::onGroupFinished);
    // Set before start(), so that a report arriving during that call finds the state of the new
    // run.
    m_groupInFlight = true;
    m_chunksThisRun = 0;
    watchProgress();
    currentGroupDownloader->start(groupsInfo.at(_currentGroupIndex));
}

// Can be called from inside a signal of the group downloader itself, hence deleteLater(). Clearing
// the pointer makes a second call do nothing.
void PublicationDownloader::stopGroup() {
    if (!currentGroupDownloader) return;
    currentGroupDownloader->stop();
    currentGroupDownloader->deleteLater();
    currentGroupDownloader = nullptr;
}

void PublicationDownloader::onChunkDownloaded() {
    // The watch is on the transfer: once the group's last chunk is in, its
    // unpack is work on the device and is not timed.
    if (currentGroupDownloader && currentGroupDownloader->progress() >= 1.0)
        m_progressWatch.stop();
    else
        watchProgress();
    ++m_chunksThisRun;
    int& counted = m_countedChunks[_currentGroupIndex];
    // Only chunks beyond the job's tally raise the total, so a repeated group is not counted
    // twice. If a group stopped after 3 of 5 chunks, the first 3 of the next run change nothing
    // and the fourth is counted.
    if (m_chunksThisRun > counted) {
        counted = m_chunksThisRun;
        ++chunksDownloadedCounter;
        updatePercent();
    }
    logMemory();
}

void PublicationDownloader::onGroupFinished(DownloadError error, const QString& text) {
    if (error != DownloadError::None) return onGroupFailure(error, text);
    m_groupInFlight = false;
    // The index moves on even while paused: nextGroup() then returns at once, and resume() starts
    // the following group. The allowance for repeats belongs to one group and is renewed for the
    // next.
    ++_currentGroupIndex;
    retries = m_policy.groupRedownloads;
    logMemory();
    if (currentGroupDownloader) {
        currentGroupDownloader->deleteLater();
        currentGroupDownloader = nullptr;
    }
    nextGroup();
}

void PublicationDownloader::onSwfUnzipped(const QString& nativePath) {
    // The first page movie makes the issue readable before its download is complete. It joins the
    // owned issues first, so that a handler of issueReadable() can already find it there; later
    // movies pass this block.
    if (!pub->is_ready_to_view()) {
        emit ownedIssueAdded(pub);
        pub->setIsReadyToView(true);
        emit issueReadable(pub);
    }
    pub->setIsReadyToView(true);
    SwfWorkerManager::instance()->addJob(nativePath);
}

void PublicationDownloader::onGroupFailure(DownloadError error, const QString& text) {
    m_groupInFlight = false;
    // Only a damaged archive is fetched again without asking; other errors stall at once. With an
    // allowance of 2 a group runs up to three times. The index is unchanged, so nextGroup() runs
    // the same group again, or leaves it to resume() when paused.
    if (error == DownloadError::DamagedArchive && retries > 0) {
        --retries;
        Log::warn(kTag, QStringLiteral("Damaged archive in %1, downloading the group again: %2").arg(pub->name(), text));
        stopGroup();
        nextGroup();
        return;
    }
    Log::warn(kTag, QStringLiteral("Download of %1 stalled: %2").arg(pub->name(), text));
    m_progressWatch.stop();
    stopGroup();
    // The issue shows that it stopped; a resume runs the group again.
    pub->setStatus(DownloadStatus::DOWNLOAD_ERROR);
    // Tells resume() to renew the allowance for repeats. The index still points at the failed
    // group.
    m_stalled = true;
    emit stalled(error, text);
}

// Control ----------------------------------------------------------------

void PublicationDownloader::pause() {
    if (m_ended) return;
    pub->setStatus(DownloadStatus::PAUSED);
    paused = true;
    // The group in flight is not stopped, so m_groupInFlight stays set and resume() can tell that
    // it is still running.
    m_progressWatch.stop();
    emit runningChanged();
}

void PublicationDownloader::resume() {
    // Once the steps have ended the job list is gone for good. Without this test the empty list
    // would lead to download() below.
    if (m_groupsDropped || m_ended) return;
    if (!groupsInfo.isEmpty()) {
        // A retry after a failed group gives the group its budget again.
        if (m_stalled) retries = m_policy.groupRedownloads;
        // After an incomplete finish the index stands past the last job, so without this a resume
        // would only run the final check again.
        if (m_restartJobs) _currentGroupIndex = 0;
        m_restartJobs = false;
        m_stalled = false;
        m_setAside = false;
        paused = false;
        pub->setStatus(DownloadStatus::DOWNLOADING);
        // The group kept running through the pause. Calling nextGroup() would stop it and start it
        // over, so only the watch is taken up again.
        if (m_groupInFlight) {
            watchProgress();
            return;
        }
        nextGroup();
        return;
    }
    // The older edition or the manifest is still being dealt with; that work goes on by itself and
    // only the shown status changes.
    if (m_startPhase) {
        pub->setStatus(DownloadStatus::STARTING);
        return;
    }
    download(false);
}

void PublicationDownloader::stop() {
    if (m_ended) return;
    // Clears the issue's status and percentage, unlike shutDown(), which keeps both so that the
    // next start can carry on from them.
    endSteps(true);
}

void PublicationDownloader::shutDown() {
    if (m_ended) return;
    Log::info(kTag, QStringLiteral("%1 stays %2 at %3 % for the next start")
                        .arg(pub->name(), pub->status()).arg(pub->percent_downloaded()));
    endSteps(false);
}

// The start of a group and each chunk received restart the watch; a running
// download whose transfer makes no progress for the policy's time is set aside.
void PublicationDownloader::watchProgress() {
    // Starting a running QTimer sets it back to the full time. A policy value of 0 or less
    // switches the watch off.
    if (m_policy.stallTimeoutMs > 0 && !m_ended) m_progressWatch.start(m_policy.stallTimeoutMs);
}

void PublicationDownloader::onNoProgress() {
    // Chunks of the group in flight can restart the watch during a pause, so paused has to be
    // tested here as well.
    if (m_ended || paused || m_stalled || !m_groupInFlight) return;
    Log::warn(kTag, QStringLiteral("%1 made no progress for %2 s; set aside, the queue moves on")
                        .arg(pub->name()).arg(m_policy.stallTimeoutMs / 1000.0));
    // The group in flight ends here; a resume runs it again from its first chunk.
    m_groupInFlight = false;
    stopGroup();
    m_setAside = true;
    pub->setStatus(DownloadStatus::SET_ASIDE);
    emit setAside();
}

// Every group ran, yet the issue is not whole: it is not marked complete. A
// resume runs every group job again.
void PublicationDownloader::stallIncomplete(const QString& why) {
    Log::warn(kTag, QStringLiteral("%1 is not complete after its last group: %2").arg(pub->name(), why));
    m_progressWatch.stop();
    m_stalled = true;
    m_restartJobs = true;
    // Held at 99 because 100 stands for a complete issue, and download reports derive "completed"
    // from it.
    if (pub->percent_downloaded() > 99) pub->setPercentDownloaded(99);
    pub->setStatus(DownloadStatus::DOWNLOAD_ERROR);
    emit stalled(DownloadError::IssueIncomplete, why);
}

void PublicationDownloader::finish() {
    m_progressWatch.stop();
    // The files on disk decide, not the chunk count: skipped groups are counted as downloaded too.
    const IssueCompleteness::Verdict verdict =
        IssueCompleteness::check(Runtime::storageDirectory(), pub->guid());
    if (verdict != IssueCompleteness::Verdict::Complete) {
        stallIncomplete(IssueCompleteness::verdictText(verdict));
        return;
    }
    pub->setStatus(DownloadStatus::COMPLETED);
    pub->setPercentDownloaded(100);
    pub->setDownloadFinishTime(nowMs());
    pub->setIsReadyToView(true);
    if (C::isDesktop() && pub->issue_tag() == PublicationModel::IMPORTED_PUB_TAG) {
        // The copies outlive this downloader, which leaves the queue now.
        onDemandImporter = new OnDemandImporter(pub, QCoreApplication::instance());
        connect(onDemandImporter, &OnDemandAssetWalker::finished, onDemandImporter,
                [importer = onDemandImporter.data()] {
                    Log::info(kTag, QStringLiteral("On-demand assets copied"));
                    importer->deleteLater();
                });
        // Runs on after the issue is marked complete; its result is only logged and does not
        // change the status.
        onDemandImporter->start();
    }
    QPointer<PublicationDownloader> self(this);
    auto keep = pub;
    emit completed();
    IncrementDownLoadCount::incrementCount(keep, isAutoDownload,
                                           m_zoneFix ? m_zoneFix() : IncrementDownLoadCount::ZoneFix{});
    if (!self) return;
    AnalyticsEvent::issueDownload(*pub);
    endSteps(false);
}

void PublicationDownloader::noSpaceForIssue() {
    Log::warn(kTag, QStringLiteral("Not enough space for %1").arg(pub->name()));
    // Handlers of stopped() and outOfSpace() may delete this downloader, so the issue is held here
    // for the removal at the end.
    auto keep = pub;
    QPointer<PublicationDownloader> self(this);
    endSteps(true);
    // Reported before the files go: their removal takes the issue out of the queue.
    if (self) emit outOfSpace();
    keep->deleteFromDevice();
}

void PublicationDownloader::endSteps(bool reset) {
    // Set first, so that anything called back during the clean-up below finds the download ended.
    // It is not reset here, so an ended downloader does not start again.
    m_ended = true;
    m_progressWatch.stop();
    m_groupInFlight = false;
    m_startPhase = false;
    // A finished issue keeps its queued previews; a stopped one drops them.
    if (reset) SwfWorkerManager::instance()->stopWorker();
    if (downloadManifestLoader) {
        downloadManifestLoader->stop();
        downloadManifestLoader->deleteLater();
        downloadManifestLoader = nullptr;
    }
    stopGroup();
    groupsInfo.clear();
    // Makes resume() return instead of taking the empty job list for a download not yet begun.
    m_groupsDropped = true;
    if (reset) {
        pub->setStatus(QString());
        pub->setPercentDownloaded(0);
    }
    // Comes last because a handler may delete this object; no member is used after it.
    emit stopped();
}

void PublicationDownloader::logMemory() const {
    // A debug line: read only when the logging rules ask for it.
    if (!Log::category(READER_LOG_CATEGORY).isDebugEnabled()) return;
    // This file exists on Linux only; elsewhere the open fails and nothing is logged.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) {
            // Skips the 8 characters of "RssAnon:" and takes the number before the unit: "RssAnon:
            // 20480 kB" gives 20480, logged as 20 MB.
            const qint64 kb = line.mid(8).trimmed().split(' ').value(0).toLongLong();
            Log::debug(kTag, QStringLiteral("Private memory: %1 MB").arg(kb / 1024));
            return;
        }
    }
}
