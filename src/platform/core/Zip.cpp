/*
 * Reads, writes and unpacks zip archives through libzip. Unpacking first judges the whole entry
 * list by count, declared sizes and free space, and only then writes entry by entry, checking each
 * name and destination before a file is opened. Entries that may not be written are skipped and
 * recorded, while damage, lack of space or a failed write ends the run with the files written so
 * far left in place. The reader and the writer each hold one libzip handle and keep the text of
 * their last failure; what the writer adds reaches the disk only in its close().
 */
#include "platform/core/Zip.h"
#include <sys/stat.h>
#include <zip.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdlib>
#include <cstring>
#include <limits>
#include "platform/core/AsyncRelay.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"

namespace {
const QString kTag = QStringLiteral("Zip");
constexpr qint64 kChunk = 64 * 1024;

// Used when zip_open() fails, since there is then no archive handle to ask for a message. The text
// is copied before zip_error_fini() because the error object may own it.
QString libzipError(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// A name libzip cannot supply becomes an empty string, which normaliseZipEntryName() later
// refuses.
QString entryName(zip_t* z, zip_uint64_t index) {
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
    return raw ? QString::fromUtf8(raw) : QString();
}
}  // namespace

// ---------------------------------------------------------------- reader

ZipReader::~ZipReader() { close(); }

bool ZipReader::fail(const QString& text) {
    m_error = text;
    return false;
}

bool ZipReader::open(const QString& path, bool checkConsistency) {
    close();
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0),
                     &code);
    if (!m_zip) return fail(QStringLiteral("Cannot open zip archive %1: %2").arg(path, libzipError(code)));
    m_error.clear();
    return true;
}

bool ZipReader::openBytes(const QByteArray& bytes) {
    close();
    // Not even an end-of-archive record (libzip would take it for an empty archive).
    if (bytes.size() < 22) return fail(QStringLiteral("Cannot read zip archive: not a zip archive"));
    // libzip reads straight from this memory for as long as the archive is open, because the
    // source is created without ownership (the 0 argument). The member keeps the bytes alive, and
    // detach() gives it storage that no other QByteArray shares.
    m_buffer = bytes;
    m_buffer.detach();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(m_buffer.constData(), zip_uint64_t(m_buffer.size()), 0, &err);
    if (src) {
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
        // zip_open_from_source() takes over the source only when it succeeds; after a failure it
        // still belongs to this method.
        if (!m_zip) zip_source_free(src);
    }
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    if (!m_zip) {
        m_buffer.clear();
        return fail(QStringLiteral("Cannot read zip archive: %1").arg(text));
    }
    m_error.clear();
    return true;
}

void ZipReader::close() {
    // The archive goes before the buffer, since an archive opened by openBytes() still refers to
    // that memory.
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
    m_buffer.clear();
}

qint64 ZipReader::entryCount() const { return m_zip ? qint64(zip_get_num_entries(m_zip, 0)) : 0; }

// An entry whose data libzip cannot report is left out, so the list can be shorter than
// entryCount(); unzipToFolder() compares the two and treats a difference as damage. Each entry
// carries its archive index, so the list may be reordered and still be extracted correctly.
QList<ZipEntry> ZipReader::entries() const {
    QList<ZipEntry> out;
    const qint64 n = entryCount();
    for (qint64 i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0) continue;
        ZipEntry e;
        e.index = i;
        e.name = entryName(m_zip, zip_uint64_t(i));
        if (st.valid & ZIP_STAT_SIZE) e.size = qint64(st.size);
        if (st.valid & ZIP_STAT_COMP_SIZE) e.compressedSize = qint64(st.comp_size);
        if (st.valid & ZIP_STAT_MTIME) e.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) e.encrypted = st.encryption_method != ZIP_EM_NONE;
        if (st.valid & ZIP_STAT_COMP_METHOD) e.stored = st.comp_method == ZIP_CM_STORE;
        e.isDir = e.name.endsWith(QLatin1Char('/'));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits of the attributes. For
            // example, 0xA1FF0000 gives mode 0120777, whose type bits 0120000 mean a symbolic
            // link. Type bits of zero say nothing about the kind, so such an entry counts as a
            // regular file.
            const mode_t mode = mode_t(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK) e.isSymlink = true;
            else if (type == S_IFDIR) e.isDir = true;
            else if (type != 0 && type != S_IFREG) e.isSpecial = true;
        }
        out.append(e);
    }
    return out;
}

// Copies one entry to the device in chunks and compares the byte count with the size in the
// header, where there is one. On failure the device may already hold part of the data, so the
// caller has to throw it away, as unzipToFolder() does with cancelWriting().
bool ZipReader::extract(qint64 index, QIODevice* out) {
    // Reset on each call, so that lastFailureWasWrite() tells a failing device from a damaged
    // archive for this extraction alone.
    m_writeFailed = false;
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || index >= entryCount() || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return fail(QStringLiteral("No entry %1 in the archive").arg(index));
    const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) return fail(QStringLiteral("Cannot read entry %1: %2").arg(entryName(m_zip, index), QString::fromUtf8(zip_strerror(m_zip))));
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(f, chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0) {
            ok = fail(QStringLiteral("Cannot read entry %1: %2").arg(entryName(m_zip, index), QString::fromUtf8(zip_file_strerror(f))));
            break;
        }
        if (got == 0) break;
        total += got;
        // Checked before the write, so the surplus never reaches the device: with 100 bytes
        // declared and 64 KiB read, nothing of that chunk is written.
        if (declared >= 0 && total > declared) {  // the data must not outgrow its own header
            ok = fail(QStringLiteral("Entry %1 is larger than its header says").arg(entryName(m_zip, index)));
            break;
        }
        // A short write counts as a failure, because the rest of the chunk would otherwise be lost
        // silently.
        if (out->write(chunk.constData(), got) != got) {
            m_writeFailed = true;
            ok = fail(QStringLiteral("Cannot write entry %1: %2").arg(entryName(m_zip, index), out->errorString()));
            break;
        }
    }
    zip_fclose(f);
    if (ok && declared >= 0 && total != declared)
        ok = fail(QStringLiteral("Entry %1 is shorter than its header says").arg(entryName(m_zip, index)));
    return ok;
}

// The declared size is held against maxBytes before any data is unpacked, and extract() stops once
// the data exceeds a declared size, so a header that understates it cannot fill the memory. The
// output is assigned only after full success.
bool ZipReader::readEntry(qint64 index, QByteArray* out, qint64 maxBytes) {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || index >= entryCount() || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return fail(QStringLiteral("No entry %1 in the archive").arg(index));
    if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > maxBytes)
        return fail(QStringLiteral("Entry %1 is too large (%2 bytes)").arg(entryName(m_zip, index)).arg(qint64(st.size)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!extract(index, &buffer)) return false;
    *out = buffer.data();
    return true;
}

// ---------------------------------------------------------------- writer

ZipWriter::~ZipWriter() {
    // An archive that was not closed is discarded, so entries added since open() are not written.
    if (m_zip) zip_discard(m_zip);
}

bool ZipWriter::fail(const QString& text) {
    m_error = text;
    return false;
}

bool ZipWriter::open(const QString& path) {
    // Opening again without close() drops the earlier archive together with its pending entries.
    if (m_zip) zip_discard(m_zip);
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) return fail(QStringLiteral("Cannot create zip archive %1: %2").arg(path, libzipError(code)));
    return true;
}

bool ZipWriter::addFile(const QString& entryName, const QString& sourcePath) {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    // libzip reads the source file when the archive is closed, not here, so the file must stay in
    // place and unchanged until close(). Start 0 and length -1 select the whole file.
    zip_source_t* src = zip_source_file(m_zip, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!src) return fail(QStringLiteral("Cannot read %1: %2").arg(sourcePath, QString::fromUtf8(zip_strerror(m_zip))));
    // An entry of the same name is replaced rather than duplicated. The source passes to the
    // archive only on success and has to be freed here otherwise.
    if (zip_file_add(m_zip, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(src);
        return fail(QStringLiteral("Cannot add %1: %2").arg(entryName, QString::fromUtf8(zip_strerror(m_zip))));
    }
    return true;
}

namespace {
// Returns the index of the new entry, or -1. The bytes are copied because libzip reads them only
// at zip_close(), when the caller's array may be gone.
zip_int64_t addBuffer(zip_t* z, const QString& name, const QByteArray& bytes) {
    // libzip frees the copy when the archive is closed or discarded.
    void* copy = std::malloc(size_t(qMax<qsizetype>(bytes.size(), 1)));
    if (!copy) return -1;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
    if (!src) {
        // Without a source nobody else owns the copy. Once the source exists it owns the copy, so
        // the later failure path frees only the source.
        std::free(copy);
        return -1;
    }
    const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) zip_source_free(src);
    return index;
}
}  // namespace

bool ZipWriter::addBytes(const QString& entryName, const QByteArray& bytes) {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    if (addBuffer(m_zip, entryName, bytes) < 0)
        return fail(QStringLiteral("Cannot add %1: %2").arg(entryName, QString::fromUtf8(zip_strerror(m_zip))));
    return true;
}

bool ZipWriter::addDirectory(const QString& entryName) {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    // No overwrite flag is passed here, so adding a name that is already in the archive fails.
    // libzip appends the trailing slash if the name lacks one.
    if (zip_dir_add(m_zip, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        return fail(QStringLiteral("Cannot add folder %1: %2").arg(entryName, QString::fromUtf8(zip_strerror(m_zip))));
    return true;
}

bool ZipWriter::addSymlink(const QString& entryName, const QString& linkTarget) {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    // A link is stored as an entry whose content is the target path; only the mode set below, in
    // the upper 16 bits of the attributes, marks it as a link. ZipReader::entries() recognises it
    // by the same bits.
    const zip_int64_t index = addBuffer(m_zip, entryName, QFile::encodeName(linkTarget));
    if (index < 0 ||
        zip_file_set_external_attributes(m_zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16) < 0)
        return fail(QStringLiteral("Cannot add link %1: %2").arg(entryName, QString::fromUtf8(zip_strerror(m_zip))));
    return true;
}

bool ZipWriter::close() {
    if (!m_zip) return fail(QStringLiteral("No archive open"));
    if (zip_close(m_zip) < 0) {
        // A failed zip_close() leaves the archive allocated. Its message is copied first, as it
        // belongs to the handle that zip_discard() then frees.
        const QString text = QString::fromUtf8(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        return fail(QStringLiteral("Cannot write zip archive: %1").arg(text));
    }
    m_zip = nullptr;
    return true;
}

// ---------------------------------------------------------------- unzip

QString normaliseZipEntryName(const QString& entryName, ZipNames names, QString* refusal) {
    // An empty result always means refusal, so callers test for that and take the reason from the
    // optional out parameter.
    auto refuse = [&](const QString& why) {
        if (refusal) *refusal = why;
        return QString();
    };
    QString name = entryName;
    if (name.isEmpty()) return refuse(QStringLiteral("empty name"));
    if (name.contains(QChar(0))) return refuse(QStringLiteral("control character in name"));
    if (names == ZipNames::Publisher) {
        // Backslashes are turned before the other checks, so that "..\x" is caught as a '..'
        // segment below. One leading slash is forgiven: "\docs\a.txt" becomes "docs/a.txt", while
        // "//a" still starts with a slash and is refused as absolute.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
        if (name.isEmpty()) return refuse(QStringLiteral("empty name"));
    } else if (name.contains(QLatin1Char('\\'))) {
        return refuse(QStringLiteral("backslash in name"));
    }
    if (name.startsWith(QLatin1Char('/'))) return refuse(QStringLiteral("absolute path"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch()) return refuse(QStringLiteral("drive or volume prefix"));
    // Whole segments are compared, so "a..b" passes and "a/../b" does not, even though it would
    // stay inside the folder. A trailing slash is kept, because callers recognise folder entries
    // by it.
    const QStringList segments = name.split(QLatin1Char('/'));
    for (const QString& s : segments)
        if (s == QLatin1String("..")) return refuse(QStringLiteral("'..' segment"));
    return name;
}

bool isSafeZipEntryName(const QString& name) {
    return !normaliseZipEntryName(name, ZipNames::Strict).isEmpty();
}

namespace {
// Compares text only, so both paths must be absolute and cleaned beforehand. The added slash keeps
// "/data/app2/x" from counting as inside "/data/app"; a root of "/" already ends with one.
bool isInside(const QString& root, const QString& path) {
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

bool isStrictlyInside(const QString& folder, const QString& path) {
    return path != folder && isInside(folder, path);
}
}  // namespace

// Works out where an entry would go without following links on disk. Either the destination or the
// refusal is filled in. A name such as "." cleans to the root itself and is refused when the root
// is the allowed folder, since the target must lie strictly inside.
ZipEntryTarget resolveZipEntry(const QString& name, const QString& root, const QString& allowedFolder,
                               ZipNames names) {
    ZipEntryTarget t;
    const QString relative = normaliseZipEntryName(name, names, &t.refusal);
    if (relative.isEmpty()) return t;
    if (relative.endsWith(QLatin1Char('/'))) {
        t.refusal = QStringLiteral("folder entry");
        return t;
    }
    const QString destination = QDir::cleanPath(QDir(root).absolutePath() + QLatin1Char('/') + relative);
    if (!isStrictlyInside(QDir::cleanPath(QDir(allowedFolder).absolutePath()), destination)) {
        t.refusal = QStringLiteral("outside the target folder");
        return t;
    }
    t.destination = destination;
    return t;
}

QString zipSizeRefusal(const QList<ZipEntry>& entries, qint64 maxRatio, qint64 ratioAllowance,
                       qint64 maxTotalBytes) {
    qint64 total = 0;
    // The limit for compressed data is the allowance plus the compressed size times the ratio:
    // with allowance 1000, ratio 100 and 50 compressed bytes, 6000 bytes pass and 6001 do not. The
    // division beforehand detects a product that would overflow and skips the ratio test; qMax
    // keeps a ratio of 0 from dividing by zero. Stored entries are exempt, and a negative maxRatio
    // turns the test off.
    for (const ZipEntry& e : entries) {
        // Compressed data that unpacks far beyond any real file's ratio is a
        // bomb; nothing of the archive is written.
        if (maxRatio >= 0 && !e.stored && e.compressedSize >= 0 &&
            (e.compressedSize > (std::numeric_limits<qint64>::max() - ratioAllowance) / qMax<qint64>(1, maxRatio)
                 ? false
                 : e.size > ratioAllowance + e.compressedSize * maxRatio))
            return QStringLiteral("Entry %1 unpacks to %2 bytes from %3").arg(e.name).arg(e.size).arg(e.compressedSize);
        // A header size beyond the qint64 range turns negative in the cast and is refused here,
        // which also keeps the sums below from shrinking.
        if (e.size < 0) return QStringLiteral("Entry %1 declares no usable size").arg(e.name);
        // Subtracting instead of adding avoids overflow: with a limit of 100 and 70 already
        // counted, a size of 40 exceeds the remaining 30.
        if (maxTotalBytes >= 0 && e.size > maxTotalBytes - total)
            return QStringLiteral("The entries unpack to more than %1 bytes").arg(maxTotalBytes);
        total = e.size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                    : total + e.size;
    }
    return {};
}

namespace {
// Climbs to the nearest existing ancestor and compares its real location with the root, which must
// be canonical itself. If "a" under the root links to a folder elsewhere, "a/b" is refused.
bool resolvesInside(const QString& root, QString path) {
    while (!QFileInfo::exists(path)) {
        // exists() follows links and reports false for a dangling one, which would otherwise be
        // passed over as a folder yet to be created.
        if (QFileInfo(path).isSymLink()) return false;  // a dangling link
        const QString up = QFileInfo(path).absolutePath();
        if (up == path) return false;
        path = up;
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    return !real.isEmpty() && isInside(root, real);
}

// The result comes in by value with its lists and byte count intact, so the caller still learns
// what was written before the failure.
UnzipResult unzipFailed(UnzipResult r, UnzipResult::Failure failure, const QString& text) {
    r.ok = false;
    r.failure = failure;
    r.error = text;
    Log::warn(kTag, text);
    return r;
}

void skip(UnzipResult& r, const QString& name, const QString& why) {
    Log::warn(kTag, QStringLiteral("Skipped entry \"%1\": %2").arg(name, why));
    r.skipped.append(name);
}
}  // namespace

UnzipResult unzipToFolder(const QString& zipPath, const QString& folder, const UnzipOptions& options) {
    using F = UnzipResult::Failure;
    UnzipResult r;
    if (!FileOps::makePrivatePath(folder))
        return unzipFailed(r, F::WriteFailed, QStringLiteral("Cannot create folder %1").arg(folder));
    // Resolved only after the folder has been created, since canonicalFilePath() is empty for a
    // missing path. resolvesInside() needs this canonical form.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return unzipFailed(r, F::WriteFailed, QStringLiteral("Cannot resolve folder %1").arg(folder));
    QString allowed = root;
    if (!options.allowedFolder.isEmpty()) {
        allowed = QFileInfo(options.allowedFolder).canonicalFilePath();
        // The allowed folder may not exist yet; its cleaned absolute path then stands in for the
        // canonical one.
        if (allowed.isEmpty()) allowed = QDir::cleanPath(QDir(options.allowedFolder).absolutePath());
    }

    ZipReader reader;
    if (!reader.open(zipPath, options.checkConsistency))
        return unzipFailed(r, F::Damaged, reader.errorString());
    const QList<ZipEntry> listed = reader.entries();
    if (listed.size() != reader.entryCount())
        return unzipFailed(r, F::Damaged, QStringLiteral("Cannot read the entry list of %1").arg(zipPath));
    if (options.maxEntries >= 0 && listed.size() > options.maxEntries)
        return unzipFailed(r, F::TooLarge,
                           QStringLiteral("%1 holds %2 entries, more than %3")
                               .arg(zipPath)
                               .arg(listed.size())
                               .arg(options.maxEntries));
    if (const QString refusal =
            zipSizeRefusal(listed, options.maxRatio, options.ratioAllowance, options.maxTotalBytes);
        !refusal.isEmpty())
        return unzipFailed(r, F::TooLarge, refusal);
    // No size is negative after the check above. The sum stops at the largest qint64 instead of
    // overflowing, which can matter when maxTotalBytes is off.
    qint64 total = 0;
    for (const ZipEntry& e : listed)
        total = e.size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                    : total + e.size;

    // The fixed override wins over the callback, and the callback over asking the file system. A
    // negative value disables the space checks here and in the loop.
    qint64 free = options.freeSpaceOverride >= 0 ? options.freeSpaceOverride
                  : options.freeSpace            ? options.freeSpace(root)
                                                 : FileOps::freeSpaceNow(root);
    if (options.requireTotalSpace && free >= 0 && total > free)
        return unzipFailed(r, F::OutOfSpace,
                           QStringLiteral("Not enough free space for %1 (%2 bytes, %3 free)")
                               .arg(zipPath)
                               .arg(total)
                               .arg(free));

    // Both groups keep their archive order: if only b of a, b, c is to be written last, the order
    // becomes a, c, b. The callback receives the normalised name, which is empty for a refused
    // entry.
    QList<ZipEntry> entries;
    QList<ZipEntry> last;
    for (const ZipEntry& e : listed) {
        const bool late =
            options.writeLast && options.writeLast(normaliseZipEntryName(e.name, options.names));
        (late ? last : entries).append(e);
    }
    entries += last;

    qint64 done = 0;
    for (const ZipEntry& e : entries) {
        // Cancelling takes effect between entries; a file being unpacked is finished first.
        if (options.cancel && options.cancel->load())
            return unzipFailed(r, F::Cancelled, QStringLiteral("Unpacking %1 cancelled").arg(zipPath));
        if (options.onProgress) options.onProgress(done, entries.size());
        // Skipped entries count as done too, so the progress reaches the total at the end.
        ++done;

        QString why;
        QString relative = normaliseZipEntryName(e.name, options.names, &why);
        if (relative.isEmpty()) {
            skip(r, e.name, QStringLiteral("unsafe name (%1)").arg(why));
            continue;
        }
        // Links are never created, so no later entry can be led through one that this archive
        // brought along.
        if (e.isSymlink || e.isSpecial) {
            skip(r, e.name, e.isSymlink ? QStringLiteral("symbolic link") : QStringLiteral("not a regular file"));
            continue;
        }
        if (e.encrypted) {
            skip(r, e.name, QStringLiteral("encrypted entry"));
            continue;
        }
        // Determined before cleanPath(), which removes the trailing slash that may be the only
        // sign of a folder.
        const bool isDir = e.isDir || relative.endsWith(QLatin1Char('/'));
        relative = QDir::cleanPath(relative);
        if (options.stripTopFolder) {
            // "app/bin/x" becomes "bin/x". The top folder's own entry is passed over silently,
            // while a file beside it is reported as skipped.
            const int slash = relative.indexOf(QLatin1Char('/'));
            if (slash < 0) {
                if (!isDir) skip(r, e.name, QStringLiteral("outside the top folder"));
                continue;
            }
            relative = relative.mid(slash + 1);
        }
        if (relative.isEmpty() || relative == QLatin1String(".")) continue;
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + relative);
        if (!isStrictlyInside(allowed, target)) {
            // With "sub" under the root as the allowed folder, an entry "sub/" equals it and is
            // not strictly inside, yet it is no stray entry, so it is passed over without being
            // listed as skipped.
            if (isDir && isInside(target, allowed)) continue;  // a folder above the allowed one
            skip(r, e.name, QStringLiteral("outside the target folder"));
            continue;
        }
        // A folder entry is checked and created itself; for a file it is the folder that will hold
        // it.
        const QString parent = isDir ? target : QFileInfo(target).absolutePath();
        // A link already lying in the folder must not lead the entry out of
        // it: the nearest existing folder must resolve inside the root.
        if (!resolvesInside(root, parent)) {
            skip(r, e.name, QStringLiteral("its folder leads outside the target folder"));
            continue;
        }
        // Comes after the link check, since creating the path first could already make folders
        // outside the root.
        if (!FileOps::makePrivatePath(parent))
            return unzipFailed(r, F::WriteFailed, QStringLiteral("Cannot create folder %1").arg(parent));
        if (isDir) continue;
        const QFileInfo existing(target);
        // QSaveFile would write through a link to the file it points at. An existing regular file
        // is replaced.
        if (existing.isSymLink() || existing.isDir()) {
            skip(r, e.name, QStringLiteral("a link or folder of that name is in the way"));
            continue;
        }
        // Applies even when requireTotalSpace is off: files that fit are written, and the first
        // that does not ends the run and is listed as skipped.
        if (free >= 0 && e.size > free) {
            skip(r, e.name, QStringLiteral("not enough free space"));
            return unzipFailed(r, F::OutOfSpace,
                               QStringLiteral("Not enough free space for %1 (%2 bytes, %3 free)")
                                   .arg(e.name)
                                   .arg(e.size)
                                   .arg(free));
        }

        // The data goes to a temporary file that takes the target's name only in commit(), so a
        // failure leaves an earlier file untouched. Permissions are set before any content is
        // written.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(FileOps::PRIVATE_FILE))
            return unzipFailed(r, F::WriteFailed,
                               QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        if (!reader.extract(e.index, &out)) {
            out.cancelWriting();
            return unzipFailed(r, reader.lastFailureWasWrite() ? F::WriteFailed : F::Damaged,
                               reader.errorString());
        }
        if (!out.commit())
            return unzipFailed(r, F::WriteFailed,
                               QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        // The free space is counted down rather than queried again, so space used by other
        // programs meanwhile goes unnoticed.
        if (free >= 0) free -= e.size;
        r.bytesWritten += e.size;
        r.written.append(target);
        if (options.onFileWritten) options.onFileWritten(target);
    }
    if (options.onProgress) options.onProgress(done, entries.size());
    // Skipped entries do not make the result a failure; callers that need every entry must look at
    // the skipped list.
    r.ok = true;
    return r;
}

void unzipToFolderAsync(const QString& zipPath, const QString& folder, QObject* context,
                        std::function<void(const UnzipResult&)> done, std::function<void(const QString&)> onFileWritten,
                        bool stripTopFolder) {
    // Everything is captured by value, because the caller's arguments may be gone when the task
    // runs. Options other than stripTopFolder and the file callback keep their defaults.
    AsyncRelay::run(context, [=](AsyncRelay& relay) {
        UnzipOptions options;
        options.stripTopFolder = stripTopFolder;
        if (onFileWritten)
            options.onFileWritten = [&relay, onFileWritten](const QString& path) {
                // The relay is captured by reference, which holds because unzipToFolder() returns
                // before this task ends. The callback and path are copied into the posted call,
                // which may run later.
                relay.post([onFileWritten, path] { onFileWritten(path); });
            };
        const UnzipResult result = unzipToFolder(zipPath, folder, options);
        relay.finish([done, result] {
            if (done) done(result);
        });
    });
}
