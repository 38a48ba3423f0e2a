/*
 * Unpacks one downloaded zip on a pool thread and tells a delegate how it went. The job first
 * judges the whole archive by its directory (entry count, unpack ratio, free space), and only then
 * writes entries one at a time through writeEntry(). Reports travel back as queued calls, so the
 * delegate is called from this object's thread, not from the pool. The shared cancel flag stops
 * the job, and m_done lets at most one final report through. Neither is reset by unzip(), so each
 * run wants a fresh object.
 */
#include "readerlibrary/pubstore/download/GroupUnzipper.h"
#include "readerlibrary/pubstore/download/FreeSpace.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/pubstore/download/ZipEntryPath.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
#include <sys/stat.h>
#include <zip.h>

namespace {
const QString kTag = QStringLiteral("GroupUnzipper");
// Bytes read per step; the cancel flag is looked at once per step, so this also bounds the work
// done after a cancel.
constexpr qint64 kReadBuffer = 256 * 1024;

QString zipErrorText(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    // The text belongs to `err`, so it is copied before zip_error_fini() frees it.
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// Archive-level damage is reported with the phrase the downloader looks for.
QString damaged(const QString& detail) {
    return GroupUnzipper::NOT_A_ZIP + QStringLiteral(": ") + detail;
}

// Entries made on Unix keep their file mode in the upper 16 bits of the external attributes:
// 0xA1FF0000 gives 0xA1FF, masked 0xA000, which is S_IFLNK. Unreadable attributes count as "not a
// link".
bool isLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct Archive {
    zip_t* zip = nullptr;
    // Releases the handle on every return of the job; zip_discard() closes without writing
    // anything back to the archive.
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

// Streams one entry into its destination; returns an error text or "".
QString writeEntry(zip_t* zip, zip_uint64_t index, quint64 declaredSize, const QString& destination,
                   const std::atomic_bool& cancelled, DownloadError* kind) {
    *kind = DownloadError::WriteFailed;
    // The kind starts as WriteFailed, so only the failures on the archive's side have to change
    // it. On success it keeps that value, which is why the caller looks at the error text first.
    if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
        return QStringLiteral("Cannot create the folder of %1").arg(destination);
    if (QFileInfo(destination).isDir()) return QStringLiteral("%1 is a folder").arg(destination);
    // QSaveFile writes to a temporary file and renames it in commit(), so a half-written entry
    // never shows under its final name and an earlier file survives a failure.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write %1: %2").arg(destination, out.errorString());
    zip_file_t* in = zip_fopen_index(zip, index, 0);
    if (!in) {
        *kind = DownloadError::DamagedArchive;
        return damaged(QString::fromUtf8(zip_strerror(zip)));
    }
    QByteArray buffer(kReadBuffer, Qt::Uninitialized);
    QString error;
    quint64 written = 0;
    for (;;) {
        if (cancelled) {
            // This text is not reported: the job tests the flag again before it looks at the
            // error.
            error = QStringLiteral("cancelled");
            break;
        }
        const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
        if (n < 0) {
            error = damaged(QString::fromUtf8(zip_file_strerror(in)));
            *kind = DownloadError::DamagedArchive;
            break;
        }
        if (n == 0) break;
        // The free-space check counted the declared size; never write more.
        written += quint64(n);
        // Tested before the write: with 300000 bytes declared and 262144 read, the next step may
        // bring 37856 bytes at most.
        if (written > declaredSize) {
            error = damaged(QStringLiteral("entry larger than declared"));
            *kind = DownloadError::DamagedArchive;
            break;
        }
        if (out.write(buffer.constData(), n) != n) {
            error = QStringLiteral("Cannot write %1: %2").arg(destination, out.errorString());
            break;
        }
    }
    zip_fclose(in);
    // A stream that ends early gives no read error by itself, so the byte count has to match
    // exactly.
    if (error.isEmpty() && written != declaredSize) {
        error = damaged(QStringLiteral("entry shorter than declared"));
        *kind = DownloadError::DamagedArchive;
    }
    if (!error.isEmpty()) {
        out.cancelWriting();
        return error;
    }
    // Buffered data may reach the disk only here, so a write error can still turn up at this
    // point.
    if (!out.commit()) return QStringLiteral("Cannot write %1: %2").arg(destination, out.errorString());
    return {};
}
}  // namespace

GroupUnzipper::GroupUnzipper(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {}

GroupUnzipper::~GroupUnzipper() {
    // The flag must be set before the wait, or the destructor would block until the whole archive
    // is unpacked.
    m_shared->cancelled = true;
    m_job.waitForFinished();
}

void GroupUnzipper::cancel() {
    m_shared->cancelled = true;
    // Silences reports that are already queued as well. Files written so far stay on the device.
    m_done = true;
}

void GroupUnzipper::unzip(const QString& archiveFile) {
    _zipFile = archiveFile;
    const QString root = QFileInfo(Runtime::storageDirectory()).canonicalFilePath();
    QString allowed = m_issueFolder.isEmpty() ? root : QFileInfo(m_issueFolder).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist yet; its cleaned absolute path
    // is used instead.
    if (allowed.isEmpty()) allowed = QDir::cleanPath(QDir(m_issueFolder).absolutePath());
    auto shared = m_shared;
    // Runs on a pool thread; `this` outlives it (the destructor waits), and
    // the queued reports are dropped if it has gone by the time they arrive.
    m_job = QtConcurrent::run([this, shared, archiveFile, root, allowed] {
        // Queued calls arrive in the order they were posted, so each onEntryWritten() runs before
        // the onFinished() that ends the run.
        auto post = [this](auto fn) { QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection); };
        auto failAs = [&](DownloadError kind, const QString& text) { post([this, kind, text] { onFinished(kind, text); }); };
        auto fail = [&](const QString& text) { failAs(DownloadError::DamagedArchive, text); };

        QFileInfo info(archiveFile);
        if (!info.exists()) return fail(QStringLiteral("File not found: %1").arg(archiveFile));
        // 22 bytes is the length of a zip's end record without a comment, and so of an empty
        // archive; nothing shorter can be a zip.
        if (info.size() < 22) return fail(TOO_SHORT + QStringLiteral(": ") + archiveFile);
        int code = 0;
        Archive archive;
        archive.zip = zip_open(QFile::encodeName(archiveFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!archive.zip) return fail(damaged(zipErrorText(code)));

        const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
        if (count > MAX_ENTRIES) {
            const QString text = QStringLiteral("%1 holds %2 entries, more than the %3 of any group")
                                     .arg(archiveFile).arg(count).arg(MAX_ENTRIES);
            Log::warn(kTag, text);
            return failAs(DownloadError::TooLarge, text);
        }
        quint64 total = 0;
        QList<quint64> sizes;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            // The size is required, because both the space check and the limit in writeEntry()
            // rest on it.
            if (zip_stat_index(archive.zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return fail(damaged(QString::fromUtf8(zip_strerror(archive.zip))));
            // Deflated data never unpacks to more than MAX_RATIO times its size
            // in a real issue; a bomb is refused before anything is written.
            if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD) &&
                st.comp_method != ZIP_CM_STORE &&
                st.size > quint64(RATIO_ALLOWANCE) + st.comp_size * quint64(MAX_RATIO)) {
                // The allowance spares tiny entries: 10 packed bytes may unpack to RATIO_ALLOWANCE
                // + 10 * MAX_RATIO. Stored entries are exempt, and one offender refuses the whole
                // archive.
                const QString text = QStringLiteral("Entry %1 unpacks to %2 bytes from %3")
                                         .arg(QString::fromUtf8(st.name)).arg(st.size).arg(st.comp_size);
                Log::warn(kTag, text);
                return failAs(DownloadError::TooLarge, text);
            }
            // One size is appended per entry, so the list can be read by zip index later.
            sizes.append(st.size);
            // The sum stops at the maximum instead of wrapping: at 5 below the maximum, adding 10
            // would wrap to 4 and pass the space check.
            total = st.size > std::numeric_limits<quint64>::max() - total ? std::numeric_limits<quint64>::max()
                                                                          : total + st.size;
        }
        const qint64 free = FreeSpace::bytesAvailable(root);
        // A negative answer skips the check. The total includes entries that are skipped later, so
        // it may ask for more than is needed.
        if (free >= 0 && total > quint64(free)) return failAs(DownloadError::OutOfSpace, OUT_OF_SPACE);

        // Page movies go last: a group whose movies are all on the device is
        // taken as complete by a later run, so its other files must be there.
        QList<zip_int64_t> order;
        QList<zip_int64_t> movies;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(archive.zip, i, ZIP_FL_ENC_GUESS);
            (raw && ZipEntryPath::isPageMovie(QString::fromUtf8(raw).replace(QLatin1Char('\\'), QLatin1Char('/')))
                 ? movies : order).append(i);
        }
        // Entries a.swf, b.xml, c.swf are thus written in the order 1, 0, 2.
        order += movies;

        for (zip_int64_t i : order) {
            if (shared->cancelled) return;
            const char* rawName = zip_get_name(archive.zip, i, ZIP_FL_ENC_GUESS);
            // A missing name becomes an empty one, which resolve() refuses.
            const QString name = rawName ? QString::fromUtf8(rawName) : QString();
            if (isLink(archive.zip, i)) {
                Log::warn(kTag, QStringLiteral("Skipped link entry %1").arg(name));
                continue;
            }
            // Folders are created by writeEntry() when a file needs them, so an empty folder in
            // the archive is not created.
            if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) continue;   // folder entry
            const ZipEntryPath::Resolved dest = ZipEntryPath::resolve(name, root, allowed);
            // A refused name costs only its own entry; the rest is still unpacked and the run can
            // end as a success.
            if (!dest.ok()) {
                Log::warn(kTag, QStringLiteral("Skipped entry %1: %2").arg(name, dest.refusal));
                continue;
            }
            DownloadError kind = DownloadError::None;
            const QString error = writeEntry(archive.zip, i, sizes.at(i), dest.destination, shared->cancelled, &kind);
            // A cancelled run ends without a report, so this test comes before the error's.
            if (shared->cancelled) return;
            if (!error.isEmpty()) return failAs(kind, error);
            if (ZipEntryPath::isPageMovie(dest.destination)) {
                const QString path = QDir::toNativeSeparators(dest.destination);
                // Posted after the commit, so the movie is complete on disk when the delegate
                // hears of it.
                post([this, path] { onEntryWritten(path); });
            }
        }
        post([this] { onFinished(DownloadError::None, QString()); });
    });
}

void GroupUnzipper::onEntryWritten(const QString& path) {
    if (m_done || !delegate) return;
    delegate->swfUnzipped(path);
}

void GroupUnzipper::onFinished(DownloadError kind, const QString& error) {
    if (m_done) return;
    // Set before the delegate is called, so that nothing it does in answer can bring a second
    // final report.
    m_done = true;
    if (kind != DownloadError::None) Log::warn(kTag, QStringLiteral("Unzip of %1 failed: %2").arg(_zipFile, error));
    if (!delegate) return;
    if (kind == DownloadError::None)
        delegate->onComplete();
    else
        delegate->onUnzipFailure(kind, error);
}
