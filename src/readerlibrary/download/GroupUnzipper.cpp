#include "readerlibrary/download/GroupUnzipper.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/download/FreeSpace.h"
#include "readerlibrary/download/ZipEntryPath.h"

namespace {
const QString kTag = QStringLiteral("GroupUnzipper");

// Archive-level damage is reported with the phrase of a damaged archive.
QString damaged(const QString& detail) { return GroupUnzipper::NOT_A_ZIP + QStringLiteral(": ") + detail; }

DownloadError errorOf(UnzipResult::Failure failure) {
    switch (failure) {
        case UnzipResult::Failure::None:
            return DownloadError::None;
        case UnzipResult::Failure::Damaged:
            return DownloadError::DamagedArchive;
        case UnzipResult::Failure::OutOfSpace:
            return DownloadError::OutOfSpace;
        case UnzipResult::Failure::TooLarge:
            return DownloadError::TooLarge;
        case UnzipResult::Failure::WriteFailed:
            return DownloadError::WriteFailed;
        case UnzipResult::Failure::Cancelled:
            return DownloadError::None;
    }
    return DownloadError::DamagedArchive;
}
}  // namespace

GroupUnzipper::GroupUnzipper(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {}

GroupUnzipper::~GroupUnzipper() {
    m_shared->cancelled = true;
    m_job.waitForFinished();
}

void GroupUnzipper::stop() {
    m_shared->cancelled = true;
    m_done = true;
}

void GroupUnzipper::start(const QString& archiveFile) {
    _zipFile = archiveFile;
    const QString root = QFileInfo(Runtime::storageDirectory()).canonicalFilePath();
    QString allowed = m_issueFolder.isEmpty() ? root : QFileInfo(m_issueFolder).canonicalFilePath();
    if (allowed.isEmpty()) allowed = QDir::cleanPath(QDir(m_issueFolder).absolutePath());
    auto shared = m_shared;
    auto budget = m_budget;
    // Runs on a pool thread; `this` outlives it (the destructor waits), and
    // a delivery is dropped if it has gone by the time the delivery runs.
    m_job = QtConcurrent::run([this, shared, budget, archiveFile, root, allowed] {
        auto failAs = [&](DownloadError kind, const QString& text) {
            report(this, *shared, [&](Inbox& in) { in.result = Result{kind, text}; });
        };

        QFileInfo info(archiveFile);
        if (!info.exists())
            return failAs(DownloadError::DamagedArchive,
                          QStringLiteral("File not found: %1").arg(archiveFile));
        if (info.size() < 22)
            return failAs(DownloadError::DamagedArchive, TOO_SHORT + QStringLiteral(": ") + archiveFile);

        UnzipOptions options;
        options.names = ZipNames::Publisher;
        options.allowedFolder = allowed;
        options.checkConsistency = true;
        options.cancel = &shared->cancelled;
        options.freeSpace = [](const QString& folder) { return FreeSpace::bytesAvailable(folder); };
        options.requireTotalSpace = true;
        options.maxEntries = MAX_ENTRIES;
        options.maxRatio = MAX_RATIO;
        options.ratioAllowance = RATIO_ALLOWANCE;
        options.maxTotalBytes =
            UnpackLimits::forArchive(info.size(), budget ? budget->remaining() : UnpackLimits::maxIssueBytes());
        // Page movies go last: a group whose movies are all on the device is
        // taken as complete by a later run, so its other files must be there.
        options.writeLast = [](const QString& name) { return ZipEntryPath::isPageMovie(name); };
        options.onProgress = [&](qint64 done, qint64 total) {
            const double share = total > 0 ? double(done) / double(total) : 1.0;
            report(this, *shared, [share](Inbox& in) { in.progress = share; });
        };
        options.onFileWritten = [&](const QString& path) {
            if (!ZipEntryPath::isPageMovie(path)) return;
            const QString native = QDir::toNativeSeparators(path);
            report(this, *shared, [&native](Inbox& in) { in.pageMovies.append(native); });
        };
        const UnzipResult result = unzipToFolder(archiveFile, root, options);
        if (shared->cancelled) return;
        if (!result.ok) {
            const DownloadError kind = errorOf(result.failure);
            if (kind == DownloadError::OutOfSpace) return failAs(kind, OUT_OF_SPACE);
            return failAs(kind, kind == DownloadError::DamagedArchive ? damaged(result.error) : result.error);
        }
        // Only a complete unpack counts: a damaged archive tried again
        // writes the same files once more.
        if (budget) budget->spend(result.bytesWritten);
        failAs(DownloadError::None, QString());
    });
}

void GroupUnzipper::report(GroupUnzipper* self, Shared& shared, const std::function<void(Inbox&)>& change) {
    QMutexLocker lock(&shared.mutex);
    change(shared.inbox);
    if (std::exchange(shared.inbox.deliveryAsked, true)) return;
    QMetaObject::invokeMethod(self, &GroupUnzipper::deliverReports, Qt::QueuedConnection);
}

void GroupUnzipper::deliverReports() {
    // Page movies in the order they were written, the result only once the
    // inbox holds no page movie any more. A turn ends after a few
    // milliseconds and the rest follows on a timer, so that other events and
    // timers of this thread run in between.
    constexpr qsizetype STEP = 32;
    QElapsedTimer spent;
    spent.start();
    for (;;) {
        QStringList movies;
        std::optional<double> progress;
        std::optional<Result> result;
        {
            QMutexLocker lock(&m_shared->mutex);
            Inbox& in = m_shared->inbox;
            const qsizetype n = std::min(STEP, in.pageMovies.size());
            movies = in.pageMovies.mid(0, n);
            in.pageMovies.remove(0, n);
            progress = std::exchange(in.progress, std::nullopt);
            if (in.pageMovies.isEmpty()) {
                result = std::exchange(in.result, std::nullopt);
                if (movies.isEmpty()) in.deliveryAsked = false;  // the next report asks again
            }
        }
        if (m_done) return;
        if (progress) m_progress = *progress;
        for (const QString& movie : std::as_const(movies)) {
            emit swfUnzipped(movie);
            if (m_done) return;  // stopped by a receiver
        }
        if (result) return onFinished(result->kind, result->text);
        if (movies.isEmpty()) return;
        if (spent.elapsed() >= REPORT_SLICE_MS) {
            QTimer::singleShot(1, this, &GroupUnzipper::deliverReports);
            return;
        }
    }
}

void GroupUnzipper::onFinished(DownloadError kind, const QString& error) {
    if (m_done) return;
    m_done = true;
    m_error = kind;
    m_errorText = error;
    if (kind != DownloadError::None)
        Log::warn(kTag, QStringLiteral("Unzip of %1 failed: %2").arg(_zipFile, error));
    else
        m_progress = 1;
    emit finished(kind, error);
}
