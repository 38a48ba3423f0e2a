/*
 * Turns timer timeouts into a running tick count and derives the frame number from it on demand.
 * Frame signals go out on a tick and on rewind(), while setMovie() stops and resets silently, so
 * playback has to be started again with play().
 */
#include "pagemovie/SwfPlayer.h"

#include <cmath>

SwfPlayer::SwfPlayer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SwfPlayer::tick);
}

void SwfPlayer::setMovie(SwfMoviePtr movie) {
    stop();
    m_movie = std::move(movie);
    m_time = 0;
}

int SwfPlayer::frameInterval() const {
    // Rates outside 1..120 frames per second are damaged or meaningless here.
    const double rate = m_movie ? m_movie->frameRate() : 0;
    // 24 fps gives lround(41.67) = 42 ms and 300 fps is held to 120, or 8 ms. Without a movie, or
    // below 1 fps, 12 fps gives 83 ms.
    const double fps = rate >= 1 && rate <= 120 ? rate : (rate > 120 ? 120 : 12);
    return std::max(1, int(std::lround(1000.0 / fps)));
}

void SwfPlayer::play() {
    if (!m_movie || !m_movie->isAnimated()) return;
    m_timer.start(frameInterval());
}

void SwfPlayer::stop() { m_timer.stop(); }

void SwfPlayer::rewind() {
    m_time = 0;
    emit frameChanged(currentFrame());
}

int SwfPlayer::currentFrame() const {
    if (!m_movie || m_movie->timeline().frameCount() == 0) return 0;
    return m_time % m_movie->timeline().frameCount();
}

SwfRenderOptions SwfPlayer::renderOptions(SwfQuality quality) const {
    SwfRenderOptions o;
    o.quality = quality;
    o.time = m_time;
    return o;
}

void SwfPlayer::tick() {
    // Wraps long before overflow; every timeline loops within it.
    m_time = (m_time + 1) % (1 << 30);
    emit frameChanged(currentFrame());
}
