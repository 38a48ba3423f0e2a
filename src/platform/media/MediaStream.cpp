#include "platform/media/MediaStream.h"

#include "platform/media/VideoPicture.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>

namespace {
// How near the end a position counts as the end, and how long play may stand
// there before the stream is taken as ended. Under load the GStreamer backend
// sometimes reaches the last position after a seek and never posts its end
// of media, which left players "playing" a still picture for good.
constexpr qint64 END_MARGIN_MS = 60;
constexpr int END_STILL_MS = 1000;
// A pending position counts as reached within this distance; a backend that
// still reports other positions after this many notices is asked again, and
// after MAX_SEEK_TRIES the stream plays on from where it is.
constexpr qint64 SEEK_TOLERANCE_MS = 150;
constexpr int SEEK_NOTICES = 3;
constexpr int MAX_SEEK_TRIES = 6;
}  // namespace

MediaStream::MediaStream(QObject* parent) : QObject(parent) {
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_endWatch = new QTimer(this);
    m_endWatch->setSingleShot(true);
    m_endWatch->setInterval(END_STILL_MS);
    connect(m_endWatch, &QTimer::timeout, this, [this] {
        const qint64 length = m_player->duration();
        if (m_player->playbackState() == QMediaPlayer::PlayingState && length > 0 &&
            m_player->position() >= length - END_MARGIN_MS) {
            m_player->stop();
            finishMedia();
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaStream::onPlaybackState);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaStream::onStatus);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // A position asked for while stopped is applied once the stream
        // runs: the backend drops seeks made before its pipeline plays.
        // Until the stream stands there, the positions it reports are those
        // of the start and are not passed on.
        if (m_pendingSeek >= 0 && m_player->playbackState() == QMediaPlayer::PlayingState) {
            // The backend echoes a position while it is being asked for it;
            // only the positions of the running stream tell where it stands.
            if (m_seeking) return;
            if (qAbs(ms - m_pendingSeek) > SEEK_TOLERANCE_MS) {
                applyPendingSeek(false);
                return;
            }
            m_pendingSeek = -1;
        }
        if (m_player->playbackState() != QMediaPlayer::StoppedState) m_lastPosition = ms;
        watchForEnd(ms);
        emit positionChanged(ms);
    });
    // The pending position is asked for as soon as the stream can seek: when
    // it reports itself seekable, or has its first buffer.
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable) applyPendingSeek(true);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this] { announceMetaData(); });
    connect(m_player, &QMediaPlayer::metaDataChanged, this, [this] {
        announceMetaData();
        if (!m_tagsAnnounced && !m_player->metaData().isEmpty()) {
            m_tagsAnnounced = true;
            emit tagsReady();
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        emit failed(text.isEmpty() ? tr("The media file cannot be played.") : text);
    });
}

MediaStream::~MediaStream() {
    m_player->disconnect(this);
    m_player->stop();
}

void MediaStream::open(const QUrl& source) {
    m_source = source;
    m_loaded = false;
    m_started = false;
    m_metaAnnounced = false;
    m_tagsAnnounced = false;
    m_lastPosition = 0;
    m_pendingSeek = -1;
    m_seekTries = 0;
    m_noticesSinceSeek = 0;
    m_endAnnounced = false;
    m_endWatch->stop();
    m_videoSize = {};
    m_player->setSource(source);
}

void MediaStream::play() {
    if (m_source.isEmpty()) return;
    m_endAnnounced = false;
    m_player->play();
}

void MediaStream::pause() {
    if (m_player->playbackState() == QMediaPlayer::PlayingState) m_player->pause();
}

void MediaStream::togglePause() {
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void MediaStream::stop() {
    pause();
    seek(0);
}

void MediaStream::seek(qint64 ms) {
    if (ms < 0) ms = 0;
    m_endWatch->stop();
    m_lastPosition = ms;
    m_pendingSeek = m_player->playbackState() == QMediaPlayer::StoppedState ? ms : -1;
    m_seekTries = 0;
    m_noticesSinceSeek = 0;
    m_player->setPosition(ms);
}

void MediaStream::release() {
    m_endWatch->stop();
    m_player->stop();
    m_player->setVideoOutput(nullptr);
    m_player->setSource(QUrl());
    m_picture = nullptr;
    m_source.clear();
    m_loaded = false;
    m_playing = false;
}

qint64 MediaStream::position() const {
    return m_player->playbackState() == QMediaPlayer::StoppedState ? m_lastPosition : m_player->position();
}

qint64 MediaStream::duration() const { return m_player->duration(); }

QString MediaStream::title() const { return m_player->metaData().stringValue(QMediaMetaData::Title); }

QString MediaStream::artist() const {
    const QMediaMetaData md = m_player->metaData();
    QString a = md.stringValue(QMediaMetaData::ContributingArtist);
    if (a.isEmpty()) a = md.stringValue(QMediaMetaData::AlbumArtist);
    if (a.isEmpty()) a = md.stringValue(QMediaMetaData::Author);
    return a;
}

QString MediaStream::trackNumber() const {
    const QVariant v = m_player->metaData().value(QMediaMetaData::TrackNumber);
    return v.isValid() && v.toInt() > 0 ? QString::number(v.toInt()) : QString();
}

void MediaStream::setVideoOutput(VideoPicture* picture) {
    m_picture = picture;
    m_player->setVideoOutput(picture ? picture->sink() : nullptr);
    if (picture)
        connect(picture, &VideoPicture::frameShown, this, [this] {
            if (m_picture && m_videoSize.isEmpty() && !m_picture->frameSize().isEmpty()) {
                m_metaAnnounced = false;
                announceMetaData();
            }
        });
}

void MediaStream::setVolume(float volume) { m_audio->setVolume(volume); }

void MediaStream::announceMetaData() {
    QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (size.isEmpty() && m_picture) size = m_picture->frameSize();
    const qint64 length = m_player->duration();
    if (length <= 0) return;
    if (m_metaAnnounced && size == m_videoSize) return;
    m_videoSize = size;
    m_metaAnnounced = true;
    emit metaDataReady(m_videoSize, length);
}

void MediaStream::onPlaybackState() {
    const auto state = m_player->playbackState();
    if (state == QMediaPlayer::PlayingState) {
        m_playing = true;
        applyPendingSeek(true);
        if (!m_started) {
            m_started = true;
            emit playStarted();
        } else {
            emit resumed();
        }
    } else if (state == QMediaPlayer::PausedState) {
        if (m_playing) {
            m_playing = false;
            emit pausedNotice();
        }
    } else {
        // Stopped: the end of media (announced by ended()) or a release.
        m_playing = false;
    }
}

void MediaStream::onStatus() {
    switch (m_player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
            if (!m_loaded) {
                m_loaded = true;
                announceMetaData();
                emit loaded();
            }
            break;
        case QMediaPlayer::BufferedMedia:
            applyPendingSeek(true);
            break;
        case QMediaPlayer::EndOfMedia:
            finishMedia();
            break;
        case QMediaPlayer::InvalidMedia:
            emit failed(tr("The media file cannot be played."));
            break;
        default:
            break;
    }
}

void MediaStream::applyPendingSeek(bool streamReady) {
    if (m_pendingSeek < 0 || m_player->playbackState() != QMediaPlayer::PlayingState) return;
    if (!m_player->isSeekable()) return;  // asked for again once it is
    if (streamReady || m_seekTries == 0 || ++m_noticesSinceSeek >= SEEK_NOTICES) {
        if (m_seekTries >= MAX_SEEK_TRIES) {
            m_pendingSeek = -1;  // the backend does not move: play on from here
            return;
        }
        ++m_seekTries;
        m_noticesSinceSeek = 0;
        m_seeking = true;
        m_player->setPosition(m_pendingSeek);
        m_seeking = false;
    }
}

void MediaStream::watchForEnd(qint64 ms) {
    const qint64 length = m_player->duration();
    if (length > 0 && ms >= length - END_MARGIN_MS && m_player->playbackState() == QMediaPlayer::PlayingState)
        m_endWatch->start();
    else
        m_endWatch->stop();
}

void MediaStream::finishMedia() {
    m_endWatch->stop();
    m_playing = false;
    m_started = false;
    m_lastPosition = m_player->duration();
    if (m_endAnnounced) return;
    m_endAnnounced = true;
    emit ended();
}
