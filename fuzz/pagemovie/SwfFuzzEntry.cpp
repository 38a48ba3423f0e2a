/*
 * Returns 0 whether or not the input loads, and looks at none of the three pictures it draws, so a
 * finding here is a crash or a sanitizer report.
 */
#include "SwfFuzzEntry.h"

#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfRenderer.h"

#include <QByteArray>
#include <QPainter>

int swfFuzzEntry(const uint8_t *data, size_t size)
{
    // Wraps the input without copying it, so the buffer must outlive this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const SwfLoadResult result = SwfLoader::loadBytes(bytes);
    if (!result.ok())
        return 0;
    const SwfMovie &movie = *result.movie;
    const QSizeF frame = movie.frameSize();
    SwfRenderOptions options;
    options.drawBackground = true;
    SwfRenderer::renderToImage(movie, QSize(48, 48), QRectF(QPointF(0, 0), frame), Qt::white, options);
    options.time = 3;
    options.quality = SwfQuality::Low;
    SwfRenderer::renderToImage(movie, QSize(32, 32), QRectF(QPointF(0, 0), frame), Qt::white, options);
    // A 16x zoom of the middle of the page.
    QImage window(40, 40, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    QPainter p(&window);
    // A 384 x 768 frame gives scale 1 and a window starting at its middle, (192, 384). The 1.0
    // keeps an empty frame from dividing by zero.
    const double scale = 16 * 48 / std::max(1.0, std::max(frame.width(), frame.height()));
    p.translate(-frame.width() * scale / 2, -frame.height() * scale / 2);
    SwfRenderer::render(p, movie, QTransform::fromScale(scale, scale),
                        QRectF(frame.width() * scale / 2, frame.height() * scale / 2, 40, 40));
    return 0;
}
