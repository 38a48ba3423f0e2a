#include "readerlibrary/workers/UnzipWorker.h"
#include "platform/core/Log.h"
#include "platform/core/Zip.h"
#include "readerlibrary/pubstore/download/ZipEntryPath.h"
#include "readerlibrary/workers/Workers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kTag = QStringLiteral("UnzipWorker");

QVariantMap answer(const QString& event, const QString& payload, const QString& filePath) {
    return {{QStringLiteral("event"), event}, {QStringLiteral("payload"), payload},
            {QStringLiteral("filePath"), filePath}};
}
}  // namespace

void UnzipWorker::started(WorkerContext& ctx) {
    const QString target = ctx.sharedValue(QStringLiteral("pathToLocalStorage")).toString();
    const QString canonical = QFileInfo(target).canonicalFilePath();
    m_target = canonical.isEmpty() ? QDir::cleanPath(QDir(target).absolutePath()) : canonical;
}

void UnzipWorker::onMessage(const QVariantMap& message, WorkerContext& ctx) {
    const QString archivePath = Workers::messageText(message);
    if (archivePath.isEmpty()) return;
    if (!QFileInfo(archivePath).isFile()) {
        ctx.send(answer(QStringLiteral("error"), QStringLiteral("file not found"), archivePath));
        return;
    }
    ZipReader reader;
    if (!reader.open(archivePath)) {
        ctx.send(answer(QStringLiteral("error"), reader.errorString(), archivePath));
        return;
    }
    for (const ZipEntry& entry : reader.entries()) {
        if (entry.isDir || entry.isSymlink || entry.isSpecial) continue;
        const ZipEntryPath::Resolved dest = ZipEntryPath::resolve(entry.name, m_target, m_target);
        if (!dest.ok()) {
            Log::warn(kTag, QStringLiteral("Skipped entry %1: %2").arg(entry.name, dest.refusal));
            continue;
        }
        QDir().mkpath(QFileInfo(dest.destination).absolutePath());
        QSaveFile out(dest.destination);
        QString error;
        if (!out.open(QIODevice::WriteOnly))
            error = out.errorString();
        else if (!reader.extract(entry.index, &out)) {
            error = reader.errorString();
            out.cancelWriting();
        }
        else if (!out.commit())
            error = out.errorString();
        if (!error.isEmpty()) {
            ctx.send(answer(QStringLiteral("error"), error, archivePath));
            return;
        }
        if (ZipEntryPath::isPageMovie(dest.destination))
            ctx.send(answer(QStringLiteral("swfUnzipped"), QStringLiteral("swf unzipped"),
                            QDir::toNativeSeparators(dest.destination)));
    }
    reader.close();
    QFile::remove(archivePath);
    ctx.send(answer(QStringLiteral("complete"), QStringLiteral("unzip complete"), archivePath));
}
