/*
 * Takes an archive path from a message, unpacks the archive into one folder and answers with maps
 * that share three keys. The target folder is resolved once in started, which has to run before
 * the first message because onMessage passes the stored path straight to the unpacker. Page movies
 * are announced from a callback during unpacking, so their answers go out ahead of the closing
 * "complete" or "error".
 */
#include "readerlibrary/workers/UnzipWorker.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/core/Log.h"
#include "platform/core/Zip.h"
#include "readerlibrary/workers/Workers.h"

namespace {
const QString kTag = QStringLiteral("UnzipWorker");

// A page movie: the text after the file name's last "." is exactly "swf".
bool isPageMovie(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The comparison is case-sensitive: "a/page.swf" matches, "a/page.SWF" does not.
    return dot >= 0 && name.mid(dot + 1) == QLatin1String("swf");
}

QVariantMap answer(const QString& event, const QString& payload, const QString& filePath) {
    return {{QStringLiteral("event"), event}, {QStringLiteral("payload"), payload},
            {QStringLiteral("filePath"), filePath}};
}
}  // namespace

void UnzipWorker::started(WorkerContext& ctx) {
    const QString target = ctx.sharedValue(QStringLiteral("pathToLocalStorage")).toString();
    const QString canonical = QFileInfo(target).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist yet, so the cleaned absolute
    // path stands in for it.
    m_target = canonical.isEmpty() ? QDir::cleanPath(QDir(target).absolutePath()) : canonical;
}

void UnzipWorker::onMessage(const QVariantMap& message, WorkerContext& ctx) {
    const QString archivePath = Workers::messageText(message);
    if (archivePath.isEmpty()) return;
    if (!QFileInfo(archivePath).isFile()) {
        ctx.send(answer(QStringLiteral("error"), QStringLiteral("file not found"), archivePath));
        return;
    }
    // The shared unpack: the publisher's entry names, every entry inside the
    // target folder.
    UnzipOptions options;
    options.names = ZipNames::Publisher;
    options.onFileWritten = [&](const QString& path) {
        if (isPageMovie(path))
            ctx.send(answer(QStringLiteral("swfUnzipped"), QStringLiteral("swf unzipped"),
                            QDir::toNativeSeparators(path)));
    };
    const UnzipResult result = unzipToFolder(archivePath, m_target, options);
    if (!result.ok) {
        ctx.send(answer(QStringLiteral("error"), result.error, archivePath));
        return;
    }
    // Reached only after a successful unpack; the error return above leaves the archive on disk.
    QFile::remove(archivePath);
    ctx.send(answer(QStringLiteral("complete"), QStringLiteral("unzip complete"), archivePath));
}
