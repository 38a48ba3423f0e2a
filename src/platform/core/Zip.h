#pragma once
// Zip archives through libzip: reading entries in archive order, writing
// archives, and unpacking an archive into a folder safely.
//
// Entries are streamed: no call holds a whole archive or entry in memory
// unless it asks for the bytes (ZipReader::readEntry, bounded by maxBytes).
//
// One rule (resolveZipEntry) decides whether an entry name is safe and where
// it goes; one unpack loop (unzipToFolder) serves every caller. It resolves
// each entry against the canonical target folder and skips (and logs with the
// tag "[Zip]") every entry that is not a plain relative name inside it:
// absolute names ("/x", "\\x"), drive letters ("C:x"), ".." segments,
// backslashes used as separators (unless the names are the publisher's),
// symbolic links and other special entries. An entry whose size would exceed
// the free space of the target volume ends the unpack. Files are written to a
// temporary name and renamed into place when complete, so no half entry is
// left under its own name. What an unpack writes is the user's alone: files
// 0600, the folders it creates 0700.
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
    bool stored = true;  // kept uncompressed (its size is its compressed size)
    QDateTime modified;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // checkConsistency: also refuse archives whose central directory and
    // local headers disagree (libzip's consistency check).
    bool open(const QString& path, bool checkConsistency = false);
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
    // Whether the last failed extract() failed writing to its device (rather
    // than reading the archive).
    bool lastFailureWasWrite() const { return m_writeFailed; }

private:
    bool fail(const QString& text);
    zip* m_zip = nullptr;
    QByteArray m_buffer;  // backing store of openBytes
    QString m_error;
    bool m_writeFailed = false;
};

// How entry names are read.
enum class ZipNames {
    // Plain relative names with "/" separators; a leading separator or any
    // backslash refuses the entry.
    Strict,
    // The publisher's issue archives: "\" and "/" both separate folders, and
    // one leading separator (the storage root) is dropped.
    Publisher,
};

struct ZipEntryTarget {
    QString destination;  // absolute, cleaned path; empty when refused
    QString refusal;      // why the entry is refused; empty when accepted
    bool ok() const { return refusal.isEmpty(); }
};

// The entry name as a relative path with "/" separators (a folder entry keeps
// its trailing "/"); empty, with the reason in refusal, when the name is
// unsafe in itself: empty, NUL, absolute, a drive or volume prefix, a ".."
// segment, or (Strict) a backslash.
QString normaliseZipEntryName(const QString& name, ZipNames names = ZipNames::Strict,
                              QString* refusal = nullptr);

// Where an entry may be written: the normalised name resolved from root must
// lie strictly inside allowedFolder (root itself or a folder below it; both
// absolute, pass canonical paths). Folder entries are refused.
ZipEntryTarget resolveZipEntry(const QString& name, const QString& root, const QString& allowedFolder,
                               ZipNames names = ZipNames::Strict);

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
    // Measures the free space of the target volume instead of the system call.
    std::function<qint64(const QString& folder)> freeSpace;
    // Fail before writing anything when all entries together do not fit.
    bool requireTotalSpace = false;
    ZipNames names = ZipNames::Strict;
    // Entries must land inside this folder (the target folder or below it);
    // empty: the target folder.
    QString allowedFolder;
    // Entries (by normalised name) written after all others.
    std::function<bool(const QString& name)> writeLast;
    // More entries than this fail the unpack as too large (-1: no bound).
    qint64 maxEntries = -1;
    // A compressed entry that unpacks to more than maxRatio times its
    // compressed size plus ratioAllowance fails the unpack as too large,
    // before anything is written (-1: no bound).
    qint64 maxRatio = -1;
    qint64 ratioAllowance = 0;
    // All entries together may unpack to at most this many bytes (their
    // declared sizes, which extract() holds them to); more fails the unpack
    // as too large before anything is written (-1: no bound).
    qint64 maxTotalBytes = -1;
    // Open with libzip's consistency check.
    bool checkConsistency = false;
};

struct UnzipResult {
    enum class Failure { None, Damaged, OutOfSpace, TooLarge, WriteFailed, Cancelled };
    bool ok = false;          // archive read, every acceptable entry written
    Failure failure = Failure::None;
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

// The size rules of an unpack, on the entry list alone: a compressed entry
// may unpack to at most maxRatio times its compressed size plus
// ratioAllowance (maxRatio < 0: no bound), all entries together to at most
// maxTotalBytes (< 0: no bound). Empty when the entries keep within them,
// else why not.
QString zipSizeRefusal(const QList<ZipEntry>& entries, qint64 maxRatio, qint64 ratioAllowance,
                       qint64 maxTotalBytes);

// Whether an entry name is a safe relative path (the rules above, without the
// free-space check). Exposed for tests and for callers that read entries themselves.
bool isSafeZipEntryName(const QString& name);
