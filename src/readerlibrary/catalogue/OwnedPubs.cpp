/*
 * Keeps the list of issues on the device in step with the storage directory. A scan empties the
 * list, collects the guids of the marker files and sorts each into already owned, known to the
 * catalogue, or unknown; unknown ones are rebuilt from their folders. Folder imports join the list
 * only after their manifest has been checked. Downloads are not started here but requested through
 * the store's signal, and ownedPubsUpdated tells listeners that a scan or import has settled.
 * Automatic deletion and download work from the same stored progress fields that the scan repairs.
 */
#include "readerlibrary/catalogue/OwnedPubs.h"

#include "platform/core/AsyncRelay.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/ImportedIssueCheck.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IssueCompleteness.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/IssueStorage.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace {
const QString TAG = QStringLiteral("Pubstore");

bool isQueued(const PublicationModelPtr& pub) { return pub->isDownloading(); }

// The stored state of a download that did not finish ("download_error": a
// group failed for good; "set_aside": it made no progress for too long; both
// wait for a retry).
bool isUnfinished(const PublicationModel& pub) {
    const QString& status = pub.status();
    // The percentage decides when the status names no running state: an empty status at 40 percent
    // is unfinished, while the same status at 0 or 100 is not.
    const int percent = pub.percent_downloaded();
    return status == DownloadStatus::QUEUED || status == DownloadStatus::STARTING ||
           status == DownloadStatus::DOWNLOADING || status == DownloadStatus::PAUSED ||
           status == DownloadStatus::DOWNLOAD_ERROR || status == DownloadStatus::SET_ASIDE ||
           (status != DownloadStatus::COMPLETED && percent >= 1 && percent <= 99);
}
}  // namespace

OwnedPubs::OwnedPubs(Pubstore* store) : m_store(store), m_list(store, Pubstore::OWNED_PUBS_PROPERTY) {}

// Issues are compared by id, not by guid, and the one already in the list wins.
void OwnedPubs::addOwnedPub(const PublicationModelPtr& pub) {
    if (!pub) return;
    for (const auto& p : list())
        if (p->id() == pub->id()) return;
    // list() is read-only, so changes are made on a copy that is set back as a whole.
    QList<PublicationModelPtr> next = list();
    next.append(pub);
    setList(next);
}

void OwnedPubs::pubDeleted(const PublicationModelPtr& pub) {
    if (pub) removeGuid(pub->guid());
}

void OwnedPubs::removeGuid(const QString& guid) {
    QList<PublicationModelPtr> next = list();
    // Walking from the end keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = next.size() - 1; i >= 0; --i)
        if (next[i]->guid() == guid) next.removeAt(i);
    setList(next);
}

void OwnedPubs::searchForDownloadedPubs() {
    // The list stays empty until the listing arrives, apart from issues added in the meantime,
    // which onListing() recognises as owned.
    setList({});
    FileOps::list(Runtime::storageDirectory(), m_store, [this](const FileListResult& r) {
        if (!r.ok) Log::warn(TAG, QStringLiteral("searchForDownloadedPubs() could not list the storage: ") + r.error);
        QList<QString> guids;
        QHash<QString, qint64> markerTimes;
        for (const FileEntry& e : r.entries) {
            if (e.isDir) IssueStorage::removeLeftover(e.name);
            if (e.isDir || QFileInfo(e.name).suffix() != QLatin1String("xml")) continue;
            // The suffix test has just shown that the name ends in ".xml", so cutting four
            // characters turns "abc.xml" into "abc".
            const QString guid = e.name.chopped(4);
            // The guid becomes part of a folder path later, so unsuitable names are dropped before
            // anything is built from them.
            if (!IssueFileNames::isSafeGuid(guid)) continue;
            guids.append(guid);
            markerTimes.insert(guid, e.modified.toMSecsSinceEpoch());
        }
        onListing(guids, markerTimes);
    });
}

void OwnedPubs::onListing(const QList<QString>& markerGuids, const QHash<QString, qint64>& markerTimes) {
    QList<QString> left;
    QList<PublicationModelPtr> resume;
    // The walk runs backwards and unknown guids are prepended, so markers a, b, c leave `left` in
    // the order a, b, c.
    for (qsizetype i = markerGuids.size() - 1; i >= 0; --i) {
        const QString& guid = markerGuids[i];
        PublicationModelPtr owned;
        for (const auto& p : list())
            if (p->guid() == guid) owned = p;
        if (owned) {
            // An issue that is downloading right now keeps its flags; the download is still
            // changing its state.
            if (!isQueued(owned)) {
                owned->setIsReadyToView(true);
                owned->setNewEditionAvailable(false);
            }
            continue;
        }
        PublicationModelPtr known;
        for (const auto& p : m_store->allPubs())
            if (p->guid() == guid) {
                known = p;
                break;
            }
        if (!known) {
            left.prepend(guid);
            continue;
        }
        if (!isQueued(known)) {
            if (isUnfinished(*known)) {
                // The stored state says a download was under way; it resumes
                // after the next catalogue load. It is readable once it shows
                // progress (its first page movie came with it).
                if (known->percent_downloaded() > 0) known->setIsReadyToView(true);
                // Only a missing start time is filled in; a guid without a marker time reads as 0
                // and changes nothing.
                if (known->download_start_time() == 0 && markerTimes.value(guid) > 0)
                    known->setDownloadStartTime(markerTimes.value(guid));
            } else if (IssueCompleteness::isComplete(Runtime::storageDirectory(), guid)) {
                known->setIsReadyToView(true);
                // Without a stored start (another account's download, a lost
                // store) the marker file, written when the download started,
                // dates it; otherwise automatic deletion would take the issue
                // as older than any period at once.
                if (known->download_start_time() == 0 && markerTimes.value(guid) > 0)
                    known->setDownloadStartTime(markerTimes.value(guid));
                // The files are whole but the stored progress is 0, so the record is raised to
                // match: 0 becomes 100 with the completed status.
                if (known->percent_downloaded() == 0) {
                    known->setPercentDownloaded(100);
                    known->setStatus(DownloadStatus::COMPLETED);
                }
            } else {
                // Marked finished (or with no state at all) but not whole on
                // the device: a download cut off. It is not shown as complete
                // and goes back to the queue, which fetches what is missing.
                Log::info(TAG, QStringLiteral("%1 is not complete on the device; its download resumes")
                                   .arg(known->name()));
                known->setIsReadyToView(false);
                // With 0 percent and an empty status isUnfinished() is false, so a later scan that
                // finds the issue still like this checks its files again.
                known->setPercentDownloaded(0);
                known->setStatus(QString());
                if (known->hasSafeGuid()) resume.append(known);
            }
        }
        // An incomplete issue is listed as well, though not as ready to view.
        addOwnedPub(known);
    }

    // The requests wait until the loop has ended, so that receivers find the known issues already
    // listed.
    for (const auto& pub : resume) emit m_store->downloadRequested(pub);

    // Marker files without catalogue issue: issues made from their folders.
    auto pending = std::make_shared<int>(0);
    const QString storage = Runtime::storageDirectory();
    QPointer<Pubstore> store = m_store;
    // Counts down once per folder, also for one that yields no issue, so the notice goes out a
    // single time: with three folders, after the third answer.
    auto settle = [store, pending] {
        if (--*pending == 0 && store) store->ownedPubsUpdated.dispatch();
    };
    QStringList folders;
    for (const QString& guid : left) {
        const QString folder = IssueFileNames::issueFolder(storage, guid);
        if (QFileInfo(folder).isDir()) folders.append(folder);
    }
    // Without folders settle() would never run, so the notice is sent from here.
    if (folders.isEmpty()) {
        m_store->ownedPubsUpdated.dispatch();
        return;
    }
    *pending = int(folders.size());
    // The full count is set before the first call; a callback that ran at once would take 3 to 2
    // and not end the wait early.
    for (const QString& folder : folders) {
        PublicationModel::createFromFolder(folder, [store, settle](const PublicationModelPtr& pub) {
            if (pub && store) store->addOwnedPub(pub);
            settle();
        });
    }
}

void OwnedPubs::addImportedPub(const QString& folder) {
    FileOps::list(folder, m_store, [this, folder](const FileListResult& r) {
        if (!r.ok) {
            Log::warn(TAG, QStringLiteral("addImportedPub() could not list the folder: ") + r.error);
            return;
        }
        // The first file ending in "gzip" names the issue: "a.b.gzip" gives the guid "a.b". If
        // there is none, the guid stays empty and goes through the same test below.
        QString guid;
        for (const FileEntry& e : r.entries) {
            if (!e.isDir && QFileInfo(e.name).suffix() == QLatin1String("gzip")) {
                guid = QFileInfo(e.name).completeBaseName();
                break;
            }
        }
        if (!IssueFileNames::isSafeGuid(guid)) {
            Log::info(TAG, QStringLiteral("addImportedPub() found no issue manifest in the folder"));
            return;
        }
        const QString dir = QFileInfo(folder).absoluteFilePath();
        const PublicationModelPtr pub = importedPub(dir, guid);
        // Nothing of the folder is taken before its manifest has been read
        // and every chunk it names proved to lie inside the folder.
        const QString base = pub->baseURL();
        QPointer<Pubstore> store = m_store;
        // The check works on copied strings only; the issue and the list are touched in the finish
        // step, once the result is known.
        AsyncRelay::run(m_store, [this, store, pub, dir, guid, base](AsyncRelay& relay) {
            const ImportedIssueCheck::Result checked = ImportedIssueCheck::check(dir, guid, base);
            relay.finish([this, store, pub, dir, checked] {
                // The store may have been destroyed while the check ran, so this test comes before
                // any use of it or of the list.
                if (!store) return;
                if (!checked.ok) {
                    Log::warn(TAG, QStringLiteral("addImportedPub() refused %1: %2").arg(dir, checked.error));
                    emit store->importRefused(dir, RM::s(QStringLiteral("bookshelf.import.unreadable")));
                    return;
                }
                // The issue enters the list before the download is requested, so receivers of the
                // request can find it there.
                QList<PublicationModelPtr> next = list();
                next.append(pub);
                setList(next);
                store->watchIssue(pub.get());
                emit store->downloadRequested(pub);
                store->ownedPubsUpdated.dispatch();
            });
        });
    });
}

PublicationModelPtr OwnedPubs::importedPub(const QString& dir, const QString& guid) {
    auto pub = std::make_shared<PublicationModel>();
    pub->updateFromObj({
        {QStringLiteral("guid"), guid},
        {QStringLiteral("name"), QFileInfo(dir).fileName()},
        {QStringLiteral("id"), PublicationModel::randomId()},
        {QStringLiteral("issue_tag"), Pubstore::IMPORTED_PUB_TAG},
        {QStringLiteral("description"), PublicationModel::IMPORTED_DESCRIPTION},
        {QStringLiteral("url"), QUrl::fromPercentEncoding(
                                    QUrl::fromLocalFile(dir + QLatin1Char('/') + guid + QStringLiteral(".gzip")).toEncoded())},
        {QStringLiteral("periodical_id"), QStringLiteral("")},
        {QStringLiteral("percent_downloaded"), 1},
        {QStringLiteral("is_ready_to_view"), true},
        {QStringLiteral("download_start_time"), QDateTime::currentMSecsSinceEpoch()},
    });
    return pub;
}

int OwnedPubs::autoDeleteDays() {
    const QVariant v = LocalStore::named(QStringLiteral("rzstore"))->value(Pubstore::KEY_AUTO_DELETE);
    // Only true number types count; a stored text "30" or a boolean means no period.
    const QMetaType::Type t = QMetaType::Type(v.metaType().id());
    if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Double && t != QMetaType::UInt &&
        t != QMetaType::ULongLong)
        return 0;
    const double days = v.toDouble();
    // 7 passes, while 0, 7.5, 100001 and NaN all give 0. The upper limit also keeps the conversion
    // to int in range.
    if (!std::isfinite(days) || days < 1 || days != std::floor(days) || days > 100000) return 0;
    return int(days);
}

void OwnedPubs::checkAutoDelete() {
    Log::info(TAG, QStringLiteral("checking for deletion"));
    const int days = autoDeleteDays();
    if (days < 1) return;
    Log::info(TAG, QStringLiteral("deleting older than %1 days").arg(days));
    // The cast comes before the multiplication because 30 days are already 2,592,000,000 ms, more
    // than a 32-bit int holds.
    const qint64 threshold = QDateTime::currentMSecsSinceEpoch() - qint64(days) * 86'400'000;

    // The issue open in the viewer is never deleted; when the viewer is open
    // and its issue is not known, nothing is.
    const bool viewing = AP::i()->viewingPublication;
    const PublicationModelPtr open = viewing ? m_store->openPub() : nullptr;
    if (viewing && !open) {
        Log::info(TAG, QStringLiteral("an issue is open in the viewer; no automatic deletion now"));
        return;
    }
    int eligible = 0, favorites = 0, deleted = 0;
    // A copy is walked because deleting an issue can take it out of the list during the loop.
    const QList<PublicationModelPtr> snapshot = list();
    for (const auto& pub : snapshot) {
        // With a period of 7 days, an issue started 6 days ago stays, as does one exactly at the
        // threshold.
        if (!pub->is_ready_to_view() || pub->download_start_time() >= threshold) continue;
        ++eligible;
        if (pub->favorite()) {
            ++favorites;
            continue;
        }
        // The viewer may hold another object for the same issue, so id and guid are compared as
        // well. The open issue still counts as eligible: 5 eligible with 1 favourite and the open
        // one gives 3 deleted.
        if (open && (open == pub || (open->id() == pub->id() && open->guid() == pub->guid()))) continue;
        pub->deleteFromDevice();
        ++deleted;
    }
    Log::info(TAG, QStringLiteral("%1 pubs eligible for deletion").arg(eligible));
    Log::info(TAG, QStringLiteral("%1 favorite pubs skipped").arg(favorites));
    Log::info(TAG, QStringLiteral("%1 pubs deleted").arg(deleted));
}

void OwnedPubs::autoDownload() {
    if (!AP::i()->autoDownload) return;
    const PublicationModelPtr latest = m_store->getLatestPub();
    // Only an untouched issue is requested; one at 40 percent belongs to a download already begun,
    // and one at 100 is there.
    if (!latest || latest->percent_downloaded() != 0 || !latest->hasSafeGuid()) return;
    emit m_store->downloadRequested(latest);
}
