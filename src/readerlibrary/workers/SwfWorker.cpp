/*
 * Runs each job as a chain in which any step can end it: the path is checked, the file read and
 * parsed, and the one parsed movie drawn for the preview and, where needed, again for the
 * thumbnail. writeJpeg() returns trouble as text, and onMessage() turns that into the error
 * answer. A message without a path gets no answer at all.
 */
#include "readerlibrary/workers/SwfWorker.h"
#include "pagemovie/SwfParser.h"
#include "readerlibrary/workers/Workers.h"
#include "pagemovie/SwfRenderer.h"
#include "platform/core/FileOps.h"
#include "readerlibrary/models/IssueFileNames.h"
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QtMath>
#include <algorithm>

namespace {
QVariantMap errorAnswer(const QString& payload, const QString& swfPath) {
    return {{QStringLiteral("event"), QStringLiteral("error")},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("swfPath"), swfPath}};
}

// Draws the movie at `scale` into an opaque JPEG at `path`; "" or an error text.
QString writeJpeg(const SwfMovie& movie, double scale, const QString& path, int quality) {
    const QSizeF page = movie.frameSize();
    // Cut down to whole pixels. A scale of 0, as from a page without size or from missing screen
    // values, ends in the error below.
    const qint64 w = qint64(page.width() * scale);
    const qint64 h = qint64(page.height() * scale);
    if (w <= 0 || h <= 0) return QStringLiteral("page has no size");
    // Tested before drawing, so that an oversized image is never allocated; 8192 x 8192 is just
    // within the bound.
    if (w * h > SwfWorker::MAX_IMAGE_PIXELS) return QStringLiteral("page too large to draw");
    SwfRenderOptions options;
    options.quality = SwfQuality::Best;
    QImage image = SwfRenderer::renderScaled(movie, scale, Qt::black, options);
    if (image.isNull()) return QStringLiteral("page could not be drawn");
    image = image.convertToFormat(QImage::Format_RGB32);
    // QSaveFile puts the data under the final name only on commit(), so a failed write leaves no
    // half-written image there. The permissions are set before any image data is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(FileOps::PRIVATE_FILE) ||
        !image.save(&file, "JPEG", quality) || !file.commit())
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}
}  // namespace

double SwfWorker::previewScale(const QSizeF& page, int deviceWidth, int deviceHeight) {
    if (page.width() <= 0 || page.height() <= 0) return 0;
    // On a landscape screen the longer side serves as the portrait height and only the height is
    // fitted: 1920 x 1080 with a 600 x 800 page gives 1920 / 800 = 2.4. Held upright, the smaller
    // of 2.4 and 1080 / 600 = 1.8 is taken.
    if (deviceWidth > deviceHeight) return deviceWidth / page.height();
    return std::min(deviceHeight / page.height(), deviceWidth / page.width());
}

double SwfWorker::thumbnailScale(const QSizeF& page, double deviceDpiScaling) {
    if (page.height() <= 0) return 0;
    return 254.0 * deviceDpiScaling / page.height();
}

void SwfWorker::onMessage(const QVariantMap& message, WorkerContext& ctx) {
    const QString swfPath = Workers::messageText(message);
    if (swfPath.isEmpty()) return;
    if (!QFileInfo(swfPath).isFile()) {
        ctx.send(errorAnswer(QStringLiteral("swf file not found"), swfPath));
        return;
    }
    const int deviceWidth = ctx.sharedValue(QStringLiteral("width")).toInt();
    const int deviceHeight = ctx.sharedValue(QStringLiteral("height")).toInt();
    const double deviceDpiScaling = ctx.sharedValue(QStringLiteral("deviceDpiScaling")).toDouble();

    SwfLoadResult loaded;
    {
        // The inner block closes the file before the drawing starts.
        QFile file(swfPath);
        if (!file.open(QIODevice::ReadOnly)) {
            ctx.send(errorAnswer(file.errorString(), swfPath));
            return;
        }
        // Checked before readAll(), which would load the whole file into memory.
        if (file.size() > MAX_MOVIE_BYTES) {
            ctx.send(errorAnswer(QStringLiteral("swf file too large"), swfPath));
            return;
        }
        loaded = SwfParser::parse(file.readAll());
    }
    if (!loaded.ok()) {
        ctx.send(errorAnswer(loaded.error, swfPath));
        return;
    }
    const SwfMovie& movie = *loaded.movie;
    const QString previewPath = IssueFileNames::previewFileName(swfPath);
    QString error = writeJpeg(movie, previewScale(movie.frameSize(), deviceWidth, deviceHeight), previewPath, 35);
    // Skipped when the preview failed, so the first error is the one reported. The quality of -1
    // selects Qt's default.
    if (error.isEmpty() && deviceDpiScaling > 1)
        error = writeJpeg(movie, thumbnailScale(movie.frameSize(), deviceDpiScaling),
                          IssueFileNames::thumbnailFileName(swfPath), -1);
    // The reference movie points to the object given up here and must not be used below.
    loaded.movie.reset();
    if (!error.isEmpty()) {
        // A failed job leaves no file behind.
        QFile::remove(previewPath);
        ctx.send(errorAnswer(error, swfPath));
        return;
    }
    ctx.send({{QStringLiteral("event"), QStringLiteral("complete")},
              {QStringLiteral("previewFilename"), QFileInfo(previewPath).fileName()},
              {QStringLiteral("swfPath"), swfPath}});
}
