/*
 * Copies, moves, deletes and lists files and measures free space, each as a synchronous function
 * plus a wrapper that runs it through AsyncRelay and hands the result to a callback. Copy and move
 * share withReplacedDestination, which checks both paths, sets an existing destination aside, runs
 * the operation passed to it and then drops or restores the old content according to the result.
 * Inside, failures travel upwards as a FileResult, and the first one ends the operation. No state
 * is kept between calls.
 */
#include "platform/core/FileOps.h"
#include "platform/core/AsyncRelay.h"
#include "platform/core/Log.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QThreadPool>
#include <memory>

namespace {
template <typename R>
void runAsync(std::function<R()> work, QObject* context, std::function<void(const R&)> done) {
    AsyncRelay::run(context, [work = std::move(work), done = std::move(done)](AsyncRelay& relay) {
        R result = work();
        // The completion owns copies of done and result, because result is a local of the worker
        // and is gone by the time a later callback runs. An empty done is allowed.
        relay.finish([done, result] {
            if (done) done(result);
        });
    });
}

FileResult failure(const QString& path, const QString& text) { return FileResult{false, text, path}; }
FileResult success(const QString& path) { return FileResult{true, {}, path}; }

// isDir() follows links, so the link test has to come with it: a link to a folder is removed as a
// link, and the folder it points to keeps its content.
bool removeAny(const QString& path) {
    QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// QFileInfo::exists() is false for a link whose target is missing. Such a link still occupies its
// name, so it counts as existing here.
bool exists(const QString& path) {
    QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// Works depth first and stops at the first failure, leaving what was already copied for the caller
// to remove. The failed result names the entry that could not be copied, which may lie deep below
// the folder first asked for.
FileResult copyTree(const QString& from, const QString& to) {
    QFileInfo src(from);
    if (!src.isDir()) {
        QFile f(from);
        // QFile::copy() refuses an existing target, so the name must have been freed before, as
        // withReplacedDestination does.
        if (!f.copy(to)) return failure(from, QStringLiteral("Cannot copy %1 to %2: %3").arg(from, to, f.errorString()));
        // The copy takes the original's permissions; it is the user's alone.
        if (!QFile::setPermissions(to, FileOps::PRIVATE_FILE))
            return failure(from, QStringLiteral("Cannot make %1 private").arg(to));
        return success(from);
    }
    // Comes before the loop so that an empty folder is copied too and each entry finds its parent
    // in place.
    if (!FileOps::makePrivatePath(to))
        return failure(from, QStringLiteral("Cannot create folder %1").arg(to));
    // Hidden entries must be listed: a move across file systems deletes the source after this
    // copy, and a dot file left out would be lost.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink()) continue;  // links are not followed out of the tree
        FileResult r = copyTree(fi.filePath(), QDir(to).filePath(fi.fileName()));
        if (!r.ok) return r;
    }
    return success(from);
}

// The destination's old content is moved aside first and put back when the
// operation fails, so a failed overwrite loses nothing.
FileResult withReplacedDestination(const QString& from, const QString& to, bool overwrite,
                                   const std::function<FileResult()>& op) {
    if (!exists(from)) return failure(from, QStringLiteral("%1 does not exist").arg(from));
    // Without this test an overwriting call would rename the source itself aside and then find
    // nothing to copy.
    if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
        return failure(from, QStringLiteral("%1 is its own destination").arg(from));
    // The added slash limits the match to whole folder names: from /a/b, the target /a/b/c is
    // refused while /a/bc is accepted. A folder copied into itself would meet its own output
    // again.
    if (QFileInfo(to).absoluteFilePath().startsWith(QFileInfo(from).absoluteFilePath() + QLatin1Char('/')))
        return failure(from, QStringLiteral("Cannot put %1 inside itself").arg(from));
    QString aside;
    if (exists(to)) {
        if (!overwrite) return failure(from, QStringLiteral("%1 already exists").arg(to));
        // The old content stays in the same folder, so setting it aside is a plain rename: /d/x
        // becomes /d/x.replaced-4711 in process 4711. A leftover of that name goes first, because
        // QFile::rename() does not overwrite.
        aside = to + QStringLiteral(".replaced-") + QString::number(QCoreApplication::applicationPid());
        removeAny(aside);
        if (!QFile::rename(to, aside)) return failure(from, QStringLiteral("Cannot replace %1").arg(to));
    }
    FileOps::makePrivatePath(QFileInfo(to).absolutePath());
    FileResult r = op();
    if (!aside.isEmpty()) {
        if (r.ok) {
            removeAny(aside);
        } else {
            // What the failed operation left behind must go before the old content can get its
            // name back.
            removeAny(to);
            QFile::rename(aside, to);
        }
    }
    return r;
}
}  // namespace

// Climbs to the nearest existing folder and creates downwards from there: with only /a present,
// /a/b/c makes /a/b first, then /a/b/c. A file or a dangling link in the way gives false.
bool FileOps::makePrivatePath(const QString& path) {
    const QFileInfo fi(path);
    if (fi.isDir()) return true;
    if (fi.exists() || fi.isSymLink()) return false;
    const QString absolute = fi.absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    // The root is its own parent, which ends the recursion.
    if (parent != absolute && !makePrivatePath(parent)) return false;
    // Made by someone else in the meantime counts too.
    return QDir().mkdir(absolute, PRIVATE_FOLDER) || QFileInfo(absolute).isDir();
}

FileResult FileOps::copyNow(const QString& from, const QString& to, bool overwrite) {
    return withReplacedDestination(from, to, overwrite, [&] {
        FileResult r = copyTree(from, to);
        // withReplacedDestination clears the target only when it had set something aside; this
        // covers a target that was free before.
        if (!r.ok) removeAny(to);  // no half copy
        return r;
    });
}

FileResult FileOps::moveNow(const QString& from, const QString& to, bool overwrite) {
    return withReplacedDestination(from, to, overwrite, [&] {
        if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink()) {
            // A rename within one file system is tried first, as it moves the whole tree in one
            // step without copying.
            if (QDir().rename(from, to)) return success(from);
            FileResult r = copyTree(from, to);  // another file system
            if (!r.ok) {
                removeAny(to);
                return r;
            }
            if (!QDir(from).removeRecursively())
                return failure(from, QStringLiteral("Moved %1 but cannot remove the original").arg(from));
            return success(from);
        }
        // Files and links need no fallback here, since QFile::rename() itself copies and removes
        // when a plain rename is impossible.
        QFile f(from);
        if (!f.rename(to)) return failure(from, QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, f.errorString()));
        return success(from);
    });
}

FileResult FileOps::removeNow(const QString& path) {
    if (!exists(path)) return failure(path, QStringLiteral("%1 does not exist").arg(path));
    // A recursive delete that fails may already have removed part of the folder.
    if (!removeAny(path)) return failure(path, QStringLiteral("Cannot delete %1").arg(path));
    return success(path);
}

FileListResult FileOps::listNow(const QString& dir) {
    FileListResult r;
    r.path = dir;
    QFileInfo fi(dir);
    if (!fi.isDir()) {
        r.error = QStringLiteral("%1 is not a folder").arg(dir);
        return r;
    }
    const QFileInfoList infos =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& i : infos)
        r.entries.append(FileEntry{i.fileName(), i.absoluteFilePath(), i.isDir(), i.size(), i.lastModified()});
    // An empty folder is a success with no entries; only a path that is not a folder fails.
    r.ok = true;
    return r;
}

qint64 FileOps::freeSpaceNow(const QString& path) {
    QFileInfo fi(path);
    QString existing = fi.absoluteFilePath();
    // QStorageInfo needs an existing path, so missing parts are dropped from the end: with only
    // /data present, /data/new/book becomes /data/new and then /data. The root, being its own
    // parent, stops the loop.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing) break;
        existing = parent;
    }
    QStorageInfo info(existing);
    if (!info.isValid() || !info.isReady()) return -1;
    return info.bytesAvailable();
}

void FileOps::copy(const QString& from, const QString& to, QObject* context, Done done, bool overwrite) {
    // The lambda copies the paths, so the caller's strings may be gone when the work starts.
    runAsync<FileResult>([=] { return copyNow(from, to, overwrite); }, context, std::move(done));
}

void FileOps::move(const QString& from, const QString& to, QObject* context, Done done, bool overwrite) {
    runAsync<FileResult>([=] { return moveNow(from, to, overwrite); }, context, std::move(done));
}

void FileOps::remove(const QString& path, QObject* context, Done done) {
    runAsync<FileResult>([=] { return removeNow(path); }, context, std::move(done));
}

void FileOps::list(const QString& dir, QObject* context, std::function<void(const FileListResult&)> done) {
    runAsync<FileListResult>([=] { return listNow(dir); }, context, std::move(done));
}

void FileOps::freeSpace(const QString& path, QObject* context, std::function<void(const FreeSpaceResult&)> done) {
    runAsync<FreeSpaceResult>(
        [=] {
            FreeSpaceResult r;
            r.bytesAvailable = freeSpaceNow(path);
            // A full volume with 0 bytes left is still a valid answer; only the -1 of freeSpaceNow
            // is an error.
            r.ok = r.bytesAvailable >= 0;
            if (!r.ok) r.error = QStringLiteral("Cannot query free space for %1").arg(path);
            return r;
        },
        context, std::move(done));
}
