#pragma once
// Zip archives through libzip: reading entries in archive order, writing
// archives, and unpacking an archive into a folder safely.
//
// Entries are streamed: no call holds a whole archive or entry in memory
// unless it asks for the bytes (ZipReader::readEntry, bounded by maxBytes).
//
// unzipToFolder() resolves each entry against the canonical target folder and
// skips (and logs with the tag "[Zip]") every entry that is not a plain
// relative name inside it: absolute names ("/x", "\\x"), drive letters
// ("C:x"), ".." segments, backslashes used as separators, symbolic links and
// other special entries. An entry whose size would exceed the free space of
// the target volume is skipped as well. Files are written to a temporary
// name and renamed into place when complete, so no half entry is left under
// its own name.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QIODevice;
struct zip;

struct ZipEntry {
    qint64 index = -1;
    QString name;             // as stored (UTF-8 decoded), '/' separated
    qint64 size = 0;          // uncompressed
    qint64 compressedSize = 0;
    bool isDir = false;       // name ends with '/'
    bool isSymlink = false;   // a Unix symbolic link entry
    bool isSpecial = false;   // another non-regular Unix file type (device, fifo ...)
    bool encrypted = false;
    QDateTime modified;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool open(const QString& path);
    // Reads from an archive in memory (the bytes are copied).
    bool openBytes(const QByteArray& bytes);
    void close();
    bool isOpen() const { return m_zip != nullptr; }
    QString errorString() const { return m_error; }

    // Every entry in archive order.
    QList<ZipEntry> entries() const;
    qint64 entryCount() const;
    // Streams one entry's uncompressed bytes into out. Checks the CRC.
    bool extract(qint64 index, QIODevice* out);
    // One entry's bytes; fails when it is larger than maxBytes.
    bool readEntry(qint64 index, QByteArray* out, qint64 maxBytes = 64 * 1024 * 1024);

private:
    bool fail(const QString& text);
    zip* m_zip = nullptr;
    QByteArray m_buffer;  // backing store of openBytes
    QString m_error;
};

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();   // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates (or replaces) the archive at path; written on close().
    bool open(const QString& path);
    // Adds a file from disk (read while closing) or bytes (copied now).
    bool addFile(const QString& entryName, const QString& sourcePath);
    bool addBytes(const QString& entryName, const QByteArray& bytes);
    bool addDirectory(const QString& entryName);
    // Adds a symbolic link entry (for tests of hostile archives).
    bool addSymlink(const QString& entryName, const QString& linkTarget);
    bool close();
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& text);
    zip* m_zip = nullptr;
    QString m_error;
};

struct UnzipOptions {
    // Drops the first path segment of every entry ("issue/1/a.swf" -> "1/a.swf");
    // entries that have nothing below it are skipped.
    bool stripTopFolder = false;
    // Called after each file is in place, with its absolute path.
    std::function<void(const QString& path)> onFileWritten;
    // Called after each entry with the entries done and the total.
    std::function<void(qint64 done, qint64 total)> onProgress;
    // Set to true (from any thread) to stop after the current entry.
    std::atomic<bool>* cancel = nullptr;
    // When >= 0, used as the free space of the target volume (tests).
    qint64 freeSpaceOverride = -1;
};

struct UnzipResult {
    bool ok = false;          // archive read, every acceptable entry written
    QString error;            // why not ok
    QStringList written;      // absolute paths of the files written
    QStringList skipped;      // entry names refused by the safety rules
    qint64 bytesWritten = 0;
};

// Unpacks zipPath into folder (created if missing). Blocking; run it off the
// UI thread for big archives or use unzipToFolderAsync.
UnzipResult unzipToFolder(const QString& zipPath, const QString& folder, const UnzipOptions& options = {});

// Runs unzipToFolder on Qt's thread pool. The callbacks of options and done
// run on the calling (UI) thread, after this call has returned; nothing is
// delivered once context is destroyed.
void unzipToFolderAsync(const QString& zipPath, const QString& folder, QObject* context,
                        std::function<void(const UnzipResult&)> done,
                        std::function<void(const QString& path)> onFileWritten = {},
                        bool stripTopFolder = false);

// Whether an entry name is a safe relative path (the rules above, without the
// free-space check). Exposed for tests and for callers that read entries themselves.
bool isSafeZipEntryName(const QString& name);
