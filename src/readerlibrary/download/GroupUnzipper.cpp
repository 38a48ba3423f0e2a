#include "readerlibrary/download/GroupUnzipper.h"
#include <QDir>
#include <QFileInfo>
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
    // the queued reports are dropped if it has gone by the time they arrive.
    m_job = QtConcurrent::run([this, shared, budget, archiveFile, root, allowed] {
        auto post = [this](auto fn) { QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection); };
        auto failAs = [&](DownloadError kind, const QString& text) {
            post([this, kind, text] { onFinished(kind, text); });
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
        options.onProgress = [&post, this](qint64 done, qint64 total) {
            const double share = total > 0 ? double(done) / double(total) : 1.0;
            post([this, share] { m_progress = share; });
        };
        options.onFileWritten = [&post, this](const QString& path) {
            if (!ZipEntryPath::isPageMovie(path)) return;
            const QString native = QDir::toNativeSeparators(path);
            post([this, native] { onEntryWritten(native); });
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
        post([this] { onFinished(DownloadError::None, QString()); });
    });
}

void GroupUnzipper::onEntryWritten(const QString& path) {
    if (m_done) return;
    emit swfUnzipped(path);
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
