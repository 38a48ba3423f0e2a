#pragma once
// Worker program that draws one page movie per message into its JPEG preview
// (fitted to the portrait screen, quality 35) and, when the DPI scaling is
// above 1, into its page thumbnail (254 x scaling pixels high). It reads the
// shared values "width", "height" and "deviceDpiScaling" for every job and
// answers each job with one map: "event" "complete" with "previewFilename",
// or "error" with "payload"; "swfPath" is always the job's text unchanged.
#include "platform/core/Worker.h"
#include <QSize>
#include <QSizeF>

class SwfWorker : public WorkerBody {
public:
    void onMessage(const QVariantMap& message, WorkerContext& ctx) override;

    // Scale of the preview for a page of `page` size on a portrait screen.
    static double previewScale(const QSizeF& page, int deviceWidth, int deviceHeight);
    // Scale of the page thumbnail.
    static double thumbnailScale(const QSizeF& page, double deviceDpiScaling);

    // Upper bound of a page movie file read by the worker.
    static constexpr qint64 MAX_MOVIE_BYTES = 256 * 1024 * 1024;
    // Upper bound of the pixels of one drawn image.
    static constexpr qint64 MAX_IMAGE_PIXELS = 64 * 1024 * 1024;
};
