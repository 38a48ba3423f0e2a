/*
 * Gathers the issue folders worth moving, then starts one copier per issue from a single timer
 * callback and counts them down until all have ended. hasPubsToMove() has to run first, because
 * movePubs() works only through the list it gathered. Each copier ends in a success or a failure
 * handler, and both reach countDown(), which sends complete at zero. deleteOldStorageDirectory()
 * spares only what the skipped and failed lists name, so it belongs after complete; earlier it
 * would delete folders still being copied.
 */
#include "readerlibrary/utils/migration/PubMover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/migration/RecursiveCopier.h"

namespace {
const QString TAG = QStringLiteral("PubMover");

// Resolves symbolic links so that two spellings of one folder compare equal. canonicalFilePath()
// is empty for a path that does not exist, hence the fallback to the absolute path.
QString nativeClean(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? fi.absoluteFilePath() : canonical);
}

// Removes everything below dir except the paths in keep (absolute, cleaned);
// a folder holding something kept stays. Symbolic links are removed, not followed.
bool removeExcept(const QString& dir, const QStringList& keep) {
    bool keptSomething = false;
    // Hidden and system entries are listed too, since one left behind would make the rmdir of its
    // folder fail.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                          QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const QString path = QDir::cleanPath(e.absoluteFilePath());
        if (keep.contains(path)) {
            keptSomething = true;
            continue;
        }
        // isDir() is also true for a link to a folder, so the link test is what sends such an
        // entry to QFile::remove() instead of into the folder it points to.
        if (e.isDir() && !e.isSymLink()) {
            if (removeExcept(path, keep))
                keptSomething = true;
            else
                QDir().rmdir(path);
        } else {
            QFile::remove(path);
        }
    }
    return keptSomething;
}
}  // namespace

QString PubMover::defaultOldStorageFolder() {
    return QDir::home().filePath(QStringLiteral("Library/Preferences/") + AP::i()->appID +
                                 QStringLiteral("/Local Store"));
}

PubMover::PubMover(const QString& oldStorageFolder, const QString& currentStorageFolder, QObject* parent,
                   int copyRetries)
    : QObject(parent),
      m_old(oldStorageFolder),
      m_current(currentStorageFolder.isEmpty() ? Runtime::storageDirectory() : currentStorageFolder),
      m_copyRetries(copyRetries) {
    // Settled once, at construction; both the scan and the deletion rely on it.
    m_pathsDiffer = nativeClean(m_old) != nativeClean(m_current);
}

bool PubMover::isGuidName(const QString& name) {
    static const QRegularExpression guid(
        QStringLiteral("^[A-Za-z0-9]{8}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{12}$"));
    return guid.match(name).hasMatch();
}

QString PubMover::linkedFolder() {
    // Anything reached through a link lies elsewhere: its files are not the
    // old installation's to move or delete.
    for (const QString& folder : {QFileInfo(m_old).absolutePath(), QFileInfo(m_old).absoluteFilePath()}) {
        if (QFileInfo(folder).isSymLink()) {
            // The flag also limits the log: the scan and the deletion both come here, so the
            // warning is written once, while linkedOldFolder is sent on each call that finds a
            // link.
            if (!oldFolderIsLink)
                Log::warn(TAG, folder + QStringLiteral(" is a symbolic link; nothing is moved through it"));
            oldFolderIsLink = true;
            emit linkedOldFolder(folder);
            return folder;
        }
    }
    return {};
}

bool PubMover::hasPubsToMove() {
    m_olderPubs.clear();
    m_skipped.clear();
    const QDir old(m_old);
    // The order of the tests matters: linkedFolder() logs and emits, so it is asked only when
    // there is an old folder distinct from the current one.
    if (m_pathsDiffer && old.exists() && linkedFolder().isEmpty()) {
        for (const QFileInfo& e : old.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (e.isSymLink() || !isGuidName(e.fileName())) continue;
            if (QFileInfo::exists(old.filePath(e.fileName() + QStringLiteral(".zip")))) {
                // Remembered so that deleteOldStorageDirectory() spares both the folder and its
                // archive.
                m_skipped.append(e.fileName());
                pubWasSkipped = true;
                continue;
            }
            m_olderPubs.append(e.fileName());
        }
    }
    totalPubsToMove = unsigned(m_olderPubs.size());
    return m_pathsDiffer && !m_olderPubs.isEmpty();
}

void PubMover::movePubs() {
    // The counter gets the full number before any issue starts. An empty folder is finished at
    // once inside moveOne(), and without this it could reach zero while others wait. Three issues
    // with one empty count 3, 2, 1, 0.
    setPubsToMove(unsigned(m_olderPubs.size()));
    moving = true;
    m_completed = false;
    QTimer::singleShot(START_DELAY_MS, this, [this] {
        if (m_olderPubs.isEmpty()) {
            // The counter is already zero here, so this only sends complete; a caller waiting for
            // it gets its answer even with nothing to move.
            countDown();
            return;
        }
        for (const QString& guid : m_olderPubs) moveOne(guid);
    });
}

void PubMover::moveOne(const QString& guid) {
    const QString from = QDir(m_old).filePath(guid);
    const QDir source(from);
    if (source.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        QDir().rmdir(from);
        countDown();
        return;
    }
    const QString to = QDir(m_current).filePath(guid);
    // The copier creates folders only for files it copies, so this gives an issue whose tree holds
    // no files its folder too.
    QDir().mkpath(to);
    auto* copier = new RecursiveCopier(from, to, this, m_copyRetries);
    connect(copier, &RecursiveCopier::complete, this, [this, copier, from] {
        Log::info(TAG, copier->pubGuid() + QStringLiteral(" has finished copying"));
        // The copier is still emitting this signal, so it must outlive the handler; deleteLater()
        // frees it from the event loop.
        copier->deleteLater();
        QDir(from).removeRecursively();
        countDown();
    });
    connect(copier, &RecursiveCopier::failed, this,
            [this, copier, guid](const QString& file, const QString& error) {
                Log::error(TAG, guid + QStringLiteral(" stays in the old storage folder: ") + file +
                                    QStringLiteral(": ") + error);
                copier->deleteLater();
                // Recorded before countDown(), so a slot on complete sees the whole list and can
                // delete the old folder without losing this issue. Files already copied stay at
                // the target.
                failedPubs.append(guid);
                emit pubFailed(guid, error);
                countDown();
            });
}

void PubMover::setPubsToMove(unsigned n) {
    if (n == m_pubsToMove) return;
    m_pubsToMove = n;
    emit pubsToMoveChange(n);
}

void PubMover::countDown() {
    // The counter is unsigned; without the test a call at zero would wrap to a huge number.
    if (m_pubsToMove > 0) setPubsToMove(m_pubsToMove - 1);
    if (m_pubsToMove == 0 && !m_completed) {
        m_completed = true;
        emit complete();
    }
}

void PubMover::deleteOldStorageDirectory() {
    const QString appFolder = QFileInfo(m_old).absolutePath();
    const QString link = linkedFolder();
    if (link == appFolder) {
        // Only the link itself is the old installation's.
        if (!QFile::remove(appFolder)) Log::warn(TAG, QStringLiteral("Cannot remove the link ") + appFolder);
        return;
    }
    // Here the old storage folder itself is the link.
    if (!link.isEmpty()) return;
    if (!QFileInfo(appFolder).isDir()) return;
    // The added slash keeps a mere name prefix from matching: for /a/reader, /a/reader/Store
    // matches but /a/reader2 does not.
    if (!m_pathsDiffer || nativeClean(m_current).startsWith(nativeClean(appFolder) + QLatin1Char('/'))) {
        Log::warn(TAG, QStringLiteral("The old storage folder holds the current one; it is not deleted"));
        return;
    }
    QStringList keep;
    const QDir old(m_old);
    for (const QString& guid : m_skipped + failedPubs) {
        // removeExcept() compares plain strings, so these paths need the same absolute, cleaned
        // form it builds.
        keep.append(QDir::cleanPath(QFileInfo(old.filePath(guid)).absoluteFilePath()));
        keep.append(
            QDir::cleanPath(QFileInfo(old.filePath(guid + QStringLiteral(".zip"))).absoluteFilePath()));
    }
    if (!removeExcept(appFolder, keep)) QDir().rmdir(appFolder);
}
