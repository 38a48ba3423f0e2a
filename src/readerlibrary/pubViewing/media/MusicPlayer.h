#pragma once
// The viewer's sound player (its context owns it). Audio markups and the music callout
// load sounds into it and drive it; the audio bar shows its progress. It
// keeps a resume position per sound file in the local store "rzstore" (key
// "savedPosition": sound URL -> milliseconds, written to disk on every pause
// and on dispose, so positions survive a restart), reports each sound's play
// time to the usage analytics, and while a sound plays it applies the
// page-turn cues of the markup that started it by dispatching gotoPage.
//
//   MusicPlayer* mp = context.musicPlayer();
//   mp->gotoPage.add([](int page) { viewer->showPage(page); });
//   mp->loadSound(path, QStringLiteral("Anthem"), page);
//   mp->play();
//
// UI thread only.
#include "platform/core/Signal.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/media/CueFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class LocalStore;
class MediaStream;
class QTimer;

class MusicPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int REFRESH_UI_RATE = 100;
    static inline const QString STORE_NAME = QStringLiteral("rzstore");
    static inline const QString POSITIONS_KEY = QStringLiteral("savedPosition");

    // A player keeping its positions in `store` (default: "rzstore").
    explicit MusicPlayer(QObject* parent = nullptr, LocalStore* store = nullptr);
    ~MusicPlayer() override;

    bool isPlaying() const { return m_isPlaying; }
    bool isSoundLoaded() const { return m_isSoundLoaded; }
    double secondsElapsed() const { return m_secondsElapsed; }
    double duration() const { return m_duration; }
    // Resume position of the current file in ms; 0 without a file.
    qint64 savedPosition() const;
    // Does nothing without a current file; below 0 stores 0.
    void setSavedPosition(qint64 ms);
    // Position of the last playback in ms; stays readable after it stopped.
    qint64 channelPosition() const;
    // The sound (its tags and length).
    MediaStream* sound() const { return m_sound; }
    qint64 soundLength() const;
    QString soundName() const { return m_soundName; }
    QString currentFile() const { return m_currentFile; }
    PageModelPtr page() const { return m_page; }
    qint64 playDuration() const;

    // Stops, reports the play time, saves the position and forgets the file.
    void dispose();
    // Loads a sound; the file already current changes nothing.
    void loadSound(const QString& file, const QString& name, const PageModelPtr& page);
    void play(bool fromStart = false);
    void pause();
    void stop();
    // Stops and stores the position; the next play starts there.
    void seek(double seconds);
    void updateProgressFields();
    // 15 s back from where the channel played, then plays.
    void skipBack();

    QList<PageTurnCue> pageTurnList;
    int pageTurnPageOffset = 0;

    Signal<> soundComplete;
    Signal<> playing;
    Signal<> paused;
    Signal<> soundLoaded;
    Signal<> soundUnloaded;
    Signal<double, double> secondsChanged;
    Signal<int> gotoPage;
    Signal<> soundNameChanged;

private:
    void setIsPlaying(bool v);
    void setIsSoundLoaded(bool v);
    void setSoundName(const QString& name);
    void startPlayback();
    void onEnd();
    void tick();
    void reportPlayTime();
    void flushPositions();
    QString positionKey() const;
    LocalStore* store() const;

    LocalStore* m_store;  // null: the named store "rzstore"
    MediaStream* m_sound;
    QTimer* m_progressTimer;
    PageModelPtr m_page;
    QString m_currentFile;
    QString m_soundName;
    double m_secondsElapsed = 0;
    double m_duration = 0;
    qint64 m_playDuration = 0;
    qint64 m_prevSecond = 0;
    QElapsedTimer m_stretch;
    bool m_isPlaying = false;
    bool m_isSoundLoaded = false;
    bool m_playWhenLoaded = false;
    bool m_tagsTaken = false;
};
