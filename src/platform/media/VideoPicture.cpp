/*
 * The sink's frame signal drives everything: each valid frame is converted to an image and kept,
 * and the repaint it schedules draws that copy fitted and centred.
 */
#include "platform/media/VideoPicture.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoPicture::VideoPicture(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // An invalid frame is skipped, so the last picture stays up until clear().
        if (!frame.isValid()) return;
        m_frame = frame.toImage();
        update();
        emit frameShown();
    });
}

void VideoPicture::clear() {
    m_frame = QImage();
    update();
}

void VideoPicture::paintEvent(QPaintEvent*) {
    if (m_frame.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, m_frame);
}
