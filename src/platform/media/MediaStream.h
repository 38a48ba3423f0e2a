#pragma once
// One played media file (sound or video) on QtMultimedia: open a local file,
// play, pause, resume, seek, stop; notices of load, play start, pause,
// resume, end of media, metadata, position and errors. Video frames go to a
// VideoPicture when one is attached. The stream keeps its last position
// readable after it stops, so callers can resume from it.
//
//   auto* s = new MediaStream(this);
//   connect(s, &MediaStream::ended, this, [] { ... });
//   s->open(QUrl::fromLocalFile(path));
//   s->play();
//
// UI thread only.
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class VideoPicture;

class MediaStream : public QObject {
    Q_OBJECT
public:
    explicit MediaStream(QObject* parent = nullptr);
    ~MediaStream() override;

    // Starts loading the file; loaded() or failed() follows.
    void open(const QUrl& source);
    QUrl source() const { return m_source; }
    bool isLoaded() const { return m_loaded; }

    void play();
    void pause();
    // Pauses when playing, resumes when paused.
    void togglePause();
    // Pauses and seeks to 0.
    void stop();
    void seek(qint64 ms);
    // Releases the media; the stream plays nothing more until open() again.
    void release();

    bool isPlaying() const { return m_playing; }
    // Stream time in ms (the last one known while not playing).
    qint64 position() const;
    // Length in ms; 0 until known.
    qint64 duration() const;
    QSize videoSize() const { return m_videoSize; }

    // Tags of the media (ID3 for sounds); empty when absent.
    QString title() const;
    QString artist() const;
    QString trackNumber() const;

    void setVideoOutput(VideoPicture* picture);
    VideoPicture* videoOutput() const { return m_picture; }

    void setVolume(float volume);

signals:
    void loaded();
    // The first start of play after open() or after the end of media.
    void playStarted();
    void pausedNotice();
    void resumed();
    // Play reached the end of the media.
    void ended();
    void metaDataReady(const QSize& videoSize, qint64 durationMs);
    void tagsReady();
    void positionChanged(qint64 ms);
    void failed(const QString& text);

private:
    void onPlaybackState();
    void onStatus();
    void announceMetaData();
    // Announces the end once, whether the backend reported it or the end
    // watch found play standing still at the last position.
    void finishMedia();
    void watchForEnd(qint64 ms);
    // Asks the backend for the pending position while playing, once it can
    // seek (`streamReady`: it just said so).
    void applyPendingSeek(bool streamReady);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QTimer* m_endWatch = nullptr;
    VideoPicture* m_picture = nullptr;
    QUrl m_source;
    QSize m_videoSize;
    qint64 m_lastPosition = 0;
    qint64 m_pendingSeek = -1;
    int m_seekTries = 0;
    int m_noticesSinceSeek = 0;
    bool m_seeking = false;  // inside the backend's setPosition
    bool m_loaded = false;
    bool m_playing = false;
    bool m_started = false;
    bool m_metaAnnounced = false;
    bool m_tagsAnnounced = false;
    bool m_endAnnounced = false;
};
