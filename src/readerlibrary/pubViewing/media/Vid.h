#pragma once
// The video player of a page's video markup: plays a video file of the issue
// inside the markup's rectangle or over the whole window, with fading
// controls over the picture (play/pause, seek bar, current time, full
// screen). A markup that asks for full screen goes there on play; with a
// forced-watch duration the controls are locked behind a countdown ("0:30",
// "0:29", ...) and every key press is swallowed until it ends. The player
// never loops; it reports its play time to the usage analytics when disposed.
//
//   auto* v = new Vid(*viewer->ap(), page);
//   v->setGeometry(markupRect);
//   v->setVideoFile(IssuePaths::resolveInside(pubFolder, asset->value));
//   connect(v, &Vid::stopped, queue, &AutoplayQueue::next);
//   v->play();
//
// UI thread only.
#include "readerlibrary/analytics/AnalyticsEvent.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

class MediaStream;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;
class VideoPicture;

class AP;
class Vid : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool fullscreen = false;    // the markup's Fullscreen flag
        int forceWatchSeconds = 0;  // ForceWatchDurationInSeconds; 0: none
    };

    // A player that tells `ap` while it is in full screen (the shell and
    // the page strip follow inFullscreenVideo).
    explicit Vid(AP& ap, QWidget* parent = nullptr);
    ~Vid() override;

    // Set-up by the page, before the first play.
    void setVideoFile(const QString& path);
    void setOptions(const Options& options);
    void setAnalyticsMarkup(const AnalyticsMarkup& markup) { m_markup = markup; }
    void setOriginalBounds(const QRect& r) { m_originalBounds = r; }
    QRect originalBounds() const { return m_originalBounds; }
    QUrl videoSource() const { return m_videoSource; }

    // Starts the stream on the first call, resumes it later; a full-screen
    // markup goes full screen (and starts its countdown once).
    void play();
    void pause();
    // Pauses and seeks to 0.
    void stop();
    // Ends the player: leaves full screen, reports the play time, releases
    // the stream and removes the player (deleted later). A disposed player
    // plays no more.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    void goFullscreen();
    void leaveFullscreen();
    bool isFullscreen() const { return m_fullscreen; }

    bool playing() const { return m_playing; }
    int duration() const { return m_duration; }
    int currentTime() const { return m_currentTime; }
    int percentComplete() const { return m_percentComplete; }
    QString currentTimeText() const { return m_currentTimeText; }
    int forceWatchTime() const { return m_forceWatchTime; }
    QString forceWatchText() const { return m_forceWatchText; }
    bool inForceWatch() const { return m_inForceWatch; }
    qint64 playDuration() const;
    double ratio() const { return m_ratio; }
    bool controlsShown() const;

    // Shows or hides the controls with a fade.
    void showEmbedControls();
    void hideEmbedControls();

    MediaStream* stream() const { return m_stream; }

signals:
    void playingChanged(bool playing);
    // The stream reached the end of play.
    void stopped();
    void currentTimeTextChanged(const QString& text);
    void forceWatchTextChanged(const QString& text);
    void inForceWatchChanged(bool running);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool sharedFullscreen() const;
    void setSharedFullscreen(bool on);
    QPointer<AP> m_ap;
    struct BeforeFullscreen {
        QPointer<QWidget> parent;
        QRect geometry;
        int layoutIndex = -1;
        bool isPopUp = false;
        bool landscape = false;
        Qt::WindowStates stageState;
    };

    QWidget* stage() const;
    void setPlaying(bool v);
    void refreshProgress();
    void setCurrentTimeText(const QString& text);
    void sizeVideo();
    void placeControls();
    void setBackgroundAlpha(qreal alpha);
    void setControlsInput(bool takesInput);
    void countdownTick();
    void finishLeavingFullscreen();
    void startSeeking(const QPoint& pos);
    void seekToPointer(int x);
    void endSeeking();
    void togglePlayPause();
    void updatePlayPauseGlyph();

    Options m_options;
    AnalyticsMarkup m_markup;
    QRect m_originalBounds;
    QUrl m_videoSource;
    MediaStream* m_stream = nullptr;
    VideoPicture* m_picture = nullptr;
    QWidget* m_container;
    QWidget* m_embedControls;
    QGraphicsOpacityEffect* m_controlsOpacity;
    QPropertyAnimation* m_fade = nullptr;
    QPushButton* m_playPauseBtn;
    QPushButton* m_fullScreenBtn;
    QLabel* m_currentTimeLbl;
    QWidget* m_progressBarContainer;
    QWidget* m_progressBg;
    QWidget* m_progressFg;
    QWidget* m_forceWatchGroup;
    QLabel* m_forceWatchLbl;
    QTimer* m_timer = nullptr;
    QTimer* m_frameTimer;
    BeforeFullscreen m_before;
    qreal m_backgroundAlpha = 1;
    double m_ratio = 1;
    double m_fillPercent = 0;
    bool m_playing = false;
    bool m_fullscreen = false;
    bool m_awaitingWindow = false;  // the platform has not answered our full-screen request yet
    bool m_inForceWatch = false;
    bool m_forceWatchTriggered = false;
    bool m_seeking = false;
    bool m_disposed = false;
    bool m_controlsShown = true;
    int m_duration = 0;
    int m_currentTime = 0;
    int m_percentComplete = 0;
    int m_forceWatchTime = 0;
    QString m_currentTimeText = QStringLiteral("0:00");
    QString m_forceWatchText;
    // The notice over a video that must be watched: the time left, in the reader's language.
    QString forceWatchNotice() const;
    qint64 m_playDuration = 0;
    QElapsedTimer m_stretch;
};
