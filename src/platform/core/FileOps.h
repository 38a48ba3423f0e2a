#pragma once
// Asynchronous file operations. Each call returns at once; the work runs on
// Qt's thread pool and the completion callback runs later on the thread that
// made the call (the UI thread), never inside the call itself. With a
// context object, the callback is dropped when the context is destroyed
// before the operation ends (the operation itself still finishes).
//
//   FileOps::copy(src, dst, this, [](const FileResult& r) {
//       if (!r.ok) Log::warn("Cache", r.error);
//   });
//
// Failures are reported, never thrown; error texts name the path concerned.
// Paths are local file paths. What the reader stores is its user's alone:
// folders these operations create are readable by the user only (0700), and
// so are the files they copy (0600).
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

struct FileResult {
    bool ok = false;
    QString error;   // empty when ok
    QString path;    // the source/target the call named
};

struct FileEntry {
    QString name;      // file name without folder
    QString path;      // absolute path
    bool isDir = false;
    qint64 size = 0;
    QDateTime modified;
};

struct FileListResult {
    bool ok = false;
    QString error;
    QString path;
    QList<FileEntry> entries;   // sorted by name; "." and ".." left out
};

struct FreeSpaceResult {
    bool ok = false;
    QString error;
    qint64 bytesAvailable = 0;
};

class FileOps {
public:
    using Done = std::function<void(const FileResult&)>;

    // Copies a file, or a folder with everything below it. With overwrite,
    // an existing destination is replaced; without, it is an error.
    static void copy(const QString& from, const QString& to, QObject* context, Done done, bool overwrite = false);
    // Moves (renames) a file or folder; across file systems it copies, then
    // removes the source. An existing destination is replaced when overwrite.
    static void move(const QString& from, const QString& to, QObject* context, Done done, bool overwrite = false);
    // Deletes a file, or a folder recursively. A path that does not exist is
    // an error ("does not exist").
    static void remove(const QString& path, QObject* context, Done done);
    // Lists a folder's direct entries (hidden files included).
    static void list(const QString& dir, QObject* context, std::function<void(const FileListResult&)> done);
    // Free bytes for a non-privileged user on the volume holding path (or its
    // nearest existing parent).
    static void freeSpace(const QString& path, QObject* context, std::function<void(const FreeSpaceResult&)> done);

    // Permissions of the folders and files the reader creates.
    static constexpr QFileDevice::Permissions PRIVATE_FOLDER =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions PRIVATE_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Creates a folder and its missing parents, each readable by the user
    // only; true when the folder exists afterwards. Existing folders keep
    // their permissions.
    static bool makePrivatePath(const QString& path);

    // The same queries, synchronously, for code already off the UI thread.
    static qint64 freeSpaceNow(const QString& path);   // -1 when unknown
    static FileResult copyNow(const QString& from, const QString& to, bool overwrite = false);
    static FileResult moveNow(const QString& from, const QString& to, bool overwrite = false);
    static FileResult removeNow(const QString& path);
    static FileListResult listNow(const QString& dir);
};
