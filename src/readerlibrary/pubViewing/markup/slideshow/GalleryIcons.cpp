/*
 * Draws each button picture as vector shapes on a clear pixmap and wraps it in an icon, so no
 * image files are needed. Every coordinate is a fraction of the requested size, so the shapes
 * scale with it.
 */
#include "readerlibrary/pubViewing/markup/slideshow/GalleryIcons.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon GalleryIcons::make(Kind kind, QColor colour, int size) {
    const qreal dpr = 2;
    QPixmap pm(int(size * dpr), int(size * dpr));
    // Set before the painter opens: a size of 26 gives 52 by 52 real pixels, while the drawing
    // below still counts from 0 to 26.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(colour, s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (kind) {
    case Kind::Thumbnails: {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Three gaps and two cells fill the side: at 26 the gap is 2.6, a cell 9.1, and the second
        // cell runs from 14.3 to 23.4.
        const qreal g = s * 0.1, c = (s - 3 * g) / 2;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) p.drawRoundedRect(QRectF(g + i * (c + g), g + j * (c + g), c, c), 2, 2);
        break;
    }
    case Kind::Caption: {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.7));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(s / 2, s * 0.31), s * 0.055, s * 0.055);
        break;
    }
    case Kind::Previous:
    case Kind::Next: {
        QPainterPath path;
        const bool next = kind == Kind::Next;
        path.moveTo(next ? s * 0.38 : s * 0.62, s * 0.2);
        path.lineTo(next ? s * 0.66 : s * 0.34, s * 0.5);
        path.lineTo(next ? s * 0.38 : s * 0.62, s * 0.8);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case Kind::Close:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    }
    p.end();
    return QIcon(pm);
}
