#pragma once
// The music callout of the navigation bar: the issue's tracks ("Page 12:
// Anthem", a list as tall as its rows), the current sound's song and artist
// (without tags: the sound's name and the name), rewind / play-pause /
// forward (held: 1 s per 100 ms), a seek bar with a knob and "1:05 / 3:30".
// Choosing a track turns the viewer to its page (itemClicked) and plays it
// from the start. While it lives, the callout relays the player's state as
// musicPlayerChangedisPlaying, so the navigation bar can colour its button;
// the bar keeps only its last callout (see NavBar wiring), so relays of
// earlier callouts never pile up.
#include "platform/ui/Callout.h"
#include "readerlibrary/pubViewing/issue/Publication.h"

#include <QList>
#include <QPointer>

class MusicPlayer;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class MusicPlayerCallout : public Callout {
    Q_OBJECT
public:
    static inline const QString MUSICPLAYERSTATECHANGEDEVENT = QStringLiteral("musicPlayerChangedisPlaying");

    MusicPlayerCallout(MusicPlayer* player, PublicationPtr pub, const QList<MusicEntry>& musicList,
                       QWidget* parent = nullptr);
    ~MusicPlayerCallout() override;

    bool musicPlaying() const { return m_musicPlaying; }
    QListWidget* musicTracks() const { return m_tracks; }
    QString timeText() const;
    QString artistText() const;
    QString songText() const;
    // Plays the track of that row: its page is shown, then it plays from 0:00.
    void playTrack(int row);

signals:
    void musicPlayerChangedisPlaying(bool playing);
    void itemClicked(PageModelPtr page);

protected:
    void opened() override;
    void closing() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void redraw();
    void startHold(int stepMs);
    void placeSeekBar();

    QPointer<MusicPlayer> m_player;
    PublicationPtr m_pub;
    QList<MusicEntry> m_musicList;
    QListWidget* m_tracks;
    QLabel* m_artistLbl;
    QLabel* m_songLbl;
    QPushButton* m_rewindBtn;
    QPushButton* m_playPauseBtn;
    QPushButton* m_forwardBtn;
    QWidget* m_progressGroup;
    QWidget* m_progressBackground;
    QWidget* m_progressForeground;
    QWidget* m_progressPosition;
    QLabel* m_timeLbl;
    QTimer* m_holdTimer;
    int m_holdStep = 0;
    double m_elapsed = 0;
    double m_duration = 0;
    bool m_musicPlaying = false;
    bool m_seeking = false;
    bool m_musicPlayerWasPlaying = false;
    QObject m_redrawContext;
    QObject m_relayContext;
};
