#pragma once
// The viewer's audio bar, shown while a sound is loaded: the sound's name,
// play/pause, skip back 15 s, a progress bar that seeks when dragged, and
// the time remaining ("-2:30"). Taps on the bar go no further.
#include <QPointer>
#include <QWidget>

class BXProgressBar;
class MusicPlayer;
class QLabel;
class QPushButton;

class AudioBar : public QWidget {
    Q_OBJECT
public:
    explicit AudioBar(MusicPlayer* player, QWidget* parent = nullptr);
    ~AudioBar() override;

    QString currentPlayPauseCode() const;
    QString timeRemaining() const;
    double progress() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refreshPlayPause();
    void onSeconds(double elapsed, double duration);
    void seekTo(int x);

    QPointer<MusicPlayer> m_player;
    QWidget* m_background;
    QLabel* m_audioName;
    QPushButton* m_playPauseBtn;
    QPushButton* m_skipBackBtn;
    QWidget* m_progressContainer;
    BXProgressBar* m_progressBar;
    QLabel* m_timeRemaining;
    bool m_dragging = false;
    bool m_musicPlayerWasPlaying = false;
};
