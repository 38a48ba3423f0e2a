/*
 * Loads a GIF's bytes and plays them through a QMovie that reads from a buffer held in memory.
 * Setting a source only schedules a commit for the next event loop turn; the commit starts the
 * load, whose answer goes to play(). Each new frame asks for a repaint, which draws the current
 * pixmap over the whole widget.
 */
#include "readerlibrary/components/AnimatedGif.h"
#include "platform/core/Log.h"
#include "readerlibrary/utils/BinaryLoad.h"
#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QTimer>

AnimatedGif::AnimatedGif(QWidget* parent) : QWidget(parent) {}
AnimatedGif::~AnimatedGif() = default;

void AnimatedGif::setSource(const QString& source) {
    if (source == m_source) return;
    m_source = source;
    // Several changes within one turn share the pending commit, which reads m_source when it runs,
    // so only the last one is loaded.
    if (m_commitPending) return;
    m_commitPending = true;
    QTimer::singleShot(0, this, &AnimatedGif::commitSource);
}

void AnimatedGif::commitSource() {
    m_commitPending = false;
    if (m_load) m_load->cancel();
    // If load 1 answers after load 2 has begun, its captured 1 no longer equals 2 and the answer
    // is ignored.
    const quint64 generation = ++m_generation;
    m_load = BinaryLoad::start(m_source, this, [this, generation](bool ok, const QByteArray& bytes, const QString& error) {
        if (generation != m_generation) return;  // a newer source was set
        if (!ok) {
            Log::info(QStringLiteral("AnimatedGif"), QStringLiteral("download failed: ") + error);
            return;
        }
        play(bytes);
    });
    update();
}

void AnimatedGif::play(const QByteArray& bytes) {
    auto* buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto* player = new QMovie(buffer, QByteArray("gif"), this);
    // Checked before the old player is deleted, so undecodable bytes leave the previous GIF
    // playing.
    if (!player->isValid()) {
        Log::info(QStringLiteral("AnimatedGif"), QStringLiteral("decode error: ") + player->lastErrorString());
        delete player;
        delete buffer;
        return;
    }
    connect(player, &QMovie::error, this, [player](QImageReader::ImageReaderError) {
        Log::info(QStringLiteral("AnimatedGif"), QStringLiteral("decode error: ") + player->lastErrorString());
    });
    connect(player, &QMovie::frameChanged, this, [this] { update(); });
    // The player goes before its buffer because it reads from it.
    delete m_player;
    delete m_buffer;
    m_player = player;
    m_buffer = buffer;
    m_player->start();
    update();
}

void AnimatedGif::paintEvent(QPaintEvent*) {
    if (!m_player) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawPixmap(rect(), m_player->currentPixmap());
}

void AnimatedGif::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) emit clicked();
}
