/*
 * Deletes an issue in two steps, the marker file and then the folder, and clears away folders that
 * an earlier run left renamed. A renamed folder carries REMOVAL_PREFIX, which is how
 * removeLeftover recognises it. What done reports depends on the folder alone, since a marker that
 * cannot be removed is just logged.
 */
#include "readerlibrary/models/IssueStorage.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/models/IssueFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

void IssueStorage::removeIssueFiles(const QString& guid, QObject* context, std::function<void(bool)> done) {
    const QString storage = Runtime::storageDirectory();
    const QString marker = IssueFileNames::markerFile(storage, guid);
    const QString folder = IssueFileNames::issueFolder(storage, guid);
    if (marker.isEmpty() || folder.isEmpty()) {
        if (done) done(true);
        return;
    }
    if (QFileInfo::exists(marker) && !QFile::remove(marker))
        Log::warn(QStringLiteral("IssueStorage"), QStringLiteral("could not remove ") + marker);
    if (!QFileInfo(folder).isDir()) {
        if (done) done(true);
        return;
    }
    // The random part, padded to eight hexadecimal digits (42 gives 0000002a), keeps a second
    // removal of the same guid from meeting the first one's folder.
    const QString aside = storage + QLatin1Char('/') + REMOVAL_PREFIX + QStringLiteral("%1-%2")
                                        .arg(guid)
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // When the rename fails, the folder is removed under its own name.
    const QString target = QDir().rename(folder, aside) ? aside : folder;
    FileOps::remove(target, context, [done = std::move(done)](const FileResult& r) {
        if (!r.ok) Log::warn(QStringLiteral("IssueStorage"), QStringLiteral("could not remove a folder: ") + r.error);
        if (done) done(r.ok);
    });
}

void IssueStorage::removeLeftover(const QString& name) {
    // Without the separator test, a name with ".." in it could lead out of the storage directory.
    if (!name.startsWith(REMOVAL_PREFIX) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return;
    const QString path = Runtime::storageDirectory() + QLatin1Char('/') + name;
    if (!QFileInfo(path).isDir()) return;
    FileOps::remove(path, nullptr, [](const FileResult& r) {
        if (!r.ok) Log::warn(QStringLiteral("IssueStorage"), QStringLiteral("could not remove a folder: ") + r.error);
    });
}
