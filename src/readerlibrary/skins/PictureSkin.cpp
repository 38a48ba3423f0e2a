/*
 * Draws a picture centred in a box, shrunk if needed and tinted. creationComplete() picks the tint
 * from the host's inherited text colour; without a tint, drawPicture() paints the picture as it
 * is.
 */
#include "readerlibrary/skins/PictureSkin.h"
#include "platform/ui/Density.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "readerlibrary/skins/TextColor.h"
#include <QPainter>

void PictureSkin::creationComplete() {
    if (m_complete) return;
    m_complete = true;
    creationCompleted();
}

void PictureSkin::creationCompleted() { m_tint = C::getColorTransfromFromWhite(TextColor::of(host())); }

QSize PictureSkin::displaySize(const QImage& image) {
    // Pictures are drawn for the running density; the application's DPI
    // setting scales them like every other size.
    const double f = 160.0 / Density::applicationDpi();
    return QSize(qRound(image.width() * f), qRound(image.height() * f));
}

const QImage& PictureSkin::tinted(const QImage& image) {
    if (!m_tint || m_tint->isIdentity()) return image;
    // An equal cacheKey() means the same image contents, so the tinted copy is reused without
    // comparing pixels.
    if (image.cacheKey() != m_cachedKey || m_cached.isNull()) {
        m_cached = m_tint->apply(image);
        m_cachedKey = image.cacheKey();
    }
    return m_cached;
}

void PictureSkin::drawPicture(QPainter& p, MultiDpiImageSource* source, const QRect& box, double alpha) {
    if (source) drawPicture(p, source->imageFor(), box, alpha);
}

void PictureSkin::drawPicture(QPainter& p, const QImage* image, const QRect& box, double alpha) {
    if (!image || image->isNull()) return;
    QSize s = displaySize(*image);
    // Only shrinks: a 48x24 picture in a 24x24 box becomes 24x12, placed 6 down, while a 10x10 one
    // keeps its size.
    if (s.width() > box.width() || s.height() > box.height()) s.scale(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2,
                       s.width(), s.height());
    p.save();
    // Multiplied, so that the caller's opacity survives: 0.5 set by a pressed button times 1.0
    // stays 0.5.
    p.setOpacity(p.opacity() * alpha);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, tinted(*image));
    p.restore();
}
