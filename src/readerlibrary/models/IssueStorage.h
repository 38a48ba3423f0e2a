#pragma once
// Removes an issue's files from the storage directory: the marker file
// "<guid>.xml" at once, the folder "<guid>/" by renaming it aside at once (so
// that a new download of the same guid never writes into a folder being
// removed) and removing it in the background. An unsafe guid touches nothing.
#include <QObject>
#include <QString>
#include <functional>

class IssueStorage {
public:
    // Folders renamed aside for removal start with this.
    static inline const QString REMOVAL_PREFIX = QStringLiteral(".deleting-");

    // done(true) once the folder is gone (at once, inside the call, when there
    // is no folder); done(false) when it could not be removed. The callback is
    // dropped when context is destroyed first.
    static void removeIssueFiles(const QString& guid, QObject* context, std::function<void(bool ok)> done);
    // Removes, in the background, a folder left aside by a removal that the
    // end of the process cut short. Any other name is left alone.
    static void removeLeftover(const QString& storageEntryName);
};
