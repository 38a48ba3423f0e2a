/*
 * Plays one video inside a widget with its own controls, creating the stream on the first play().
 * Stream signals drive setPlaying(), refreshProgress() and sizeVideo(), and placeControls() turns
 * the resulting state into positions on the control bar. Going full screen records the old place
 * in m_before and moves the player onto the window; leaving puts it back or disposes it. An event
 * filter handles keys, window changes and drags on the seek bar. dispose() ends the life of the
 * player, and m_disposed then blocks further use until Qt deletes it.
 */
#include "readerlibrary/pubViewing/media/Vid.h"

#include "platform/core/Log.h"
#include "platform/media/MediaStream.h"
#include "platform/media/VideoPicture.h"
#include "readerlibrary/pubViewing/media/PlayerButton.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace {
// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
}  // namespace

namespace {
const QString TAG = QStringLiteral("Vid");
constexpr int CONTROLS_HEIGHT = 44;
constexpr int FADE_MS = 250;
const QChar PLAY_GLYPH(0xF04B);
const QChar PAUSE_GLYPH(0xF04C);
const QChar EXPAND_GLYPH(0xF065);
const QChar COMPRESS_GLYPH(0xF066);

// The device's orientation: that of the screen the window is on (the
// window itself changes shape when it enters and leaves full screen).
bool isLandscape(const QWidget* stage) {
    const QScreen* screen = stage ? stage->screen() : nullptr;
    // Without a screen the widget's own shape decides; a null stage counts as portrait, and so
    // does a square.
    if (!screen) return stage && stage->width() > stage->height();
    return screen->geometry().width() > screen->geometry().height();
}
}  // namespace

Vid::Vid(AP& ap, QWidget* parent) : QWidget(parent), m_ap(&ap) {
    setObjectName(QStringLiteral("Vid"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);

    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("container"));
    // Clicks on the picture fall through to the player itself, whose mouseReleaseEvent() shows or
    // hides the controls.
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_embedControls = new QWidget(this);
    m_embedControls->setObjectName(QStringLiteral("embedControls"));
    m_embedControls->setAttribute(Qt::WA_StyledBackground);
    m_embedControls->setStyleSheet(QStringLiteral("#embedControls{background:rgba(0,0,0,150);}"));
    // The effect sits on the bar's parent widget, so one opacity value fades the buttons, the
    // label and the seek bar together. The fades animate this object.
    m_controlsOpacity = new QGraphicsOpacityEffect(m_embedControls);
    m_controlsOpacity->setOpacity(1);
    m_embedControls->setGraphicsEffect(m_controlsOpacity);

    m_playPauseBtn =
        PlayerButton::make(m_embedControls, QStringLiteral("playPauseBtn"), QString(PLAY_GLYPH), 20);
    m_fullScreenBtn =
        PlayerButton::make(m_embedControls, QStringLiteral("fullScreenBtn"), QString(EXPAND_GLYPH), 20);
    m_currentTimeLbl = new QLabel(m_currentTimeText, m_embedControls);
    m_currentTimeLbl->setObjectName(QStringLiteral("currentTimeLbl"));
    m_currentTimeLbl->setStyleSheet(QStringLiteral("color:white;background:transparent;font-size:14px;"));
    m_currentTimeLbl->setAlignment(Qt::AlignCenter);

    m_progressBarContainer = new QWidget(m_embedControls);
    m_progressBarContainer->setObjectName(QStringLiteral("progressBarContainer"));
    m_progressBarContainer->setCursor(Qt::PointingHandCursor);
    m_progressBg = new QWidget(m_progressBarContainer);
    m_progressBg->setObjectName(QStringLiteral("progressBg"));
    m_progressBg->setAttribute(Qt::WA_StyledBackground);
    // The track and its fill let presses through to m_progressBarContainer. The event filter
    // watches that widget, and seekToPointer() measures x against its width.
    m_progressBg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progressBg->setStyleSheet(QStringLiteral("background:rgba(255,255,255,90);border-radius:3px;"));
    m_progressFg = new QWidget(m_progressBg);
    m_progressFg->setObjectName(QStringLiteral("progressFg"));
    m_progressFg->setAttribute(Qt::WA_StyledBackground);
    m_progressFg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progressFg->setStyleSheet(QStringLiteral("background:#2d9cdb;border-radius:3px;"));
    m_progressBarContainer->installEventFilter(this);

    m_forceWatchGroup = new QWidget(this);
    m_forceWatchGroup->setObjectName(QStringLiteral("forceWatchGroup"));
    m_forceWatchGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fwLayout = new QHBoxLayout(m_forceWatchGroup);
    fwLayout->setContentsMargins(0, 0, 0, 0);
    m_forceWatchLbl = new QLabel(m_forceWatchGroup);
    m_forceWatchLbl->setObjectName(QStringLiteral("forceWatchLbl"));
    m_forceWatchLbl->setAlignment(Qt::AlignCenter);
    m_forceWatchLbl->setStyleSheet(QStringLiteral(
        "color:white;background:rgba(0,0,0,170);border-radius:6px;font-size:18px;padding:4px 10px;"));
    fwLayout->addWidget(m_forceWatchLbl);
    m_forceWatchGroup->hide();

    connect(m_playPauseBtn, &QPushButton::clicked, this, &Vid::togglePlayPause);
    connect(m_fullScreenBtn, &QPushButton::clicked, this, [this] {
        if (!sharedFullscreen())
            goFullscreen();
        else
            leaveFullscreen();
    });

    // The progress follows the picture's frames while playing; the timer
    // covers streams without a picture.
    m_frameTimer = new QTimer(this);
    // 40 ms gives about 25 refreshes a second; setPlaying() runs the timer only while the video
    // plays.
    m_frameTimer->setInterval(40);
    connect(m_frameTimer, &QTimer::timeout, this, &Vid::refreshProgress);

    // The player takes no keyboard focus, so it watches the whole application to see key presses
    // wherever the focus is.
    qApp->installEventFilter(this);
    placeControls();
}

// The shared state lives in AP, which a player left on the stage may outlive.
bool Vid::sharedFullscreen() const { return m_ap && m_ap->inFullscreenVideo.get(); }
void Vid::setSharedFullscreen(bool on) {
    if (m_ap) m_ap->inFullscreenVideo.set(on);
}

Vid::~Vid() {
    // The application object can already be gone when the player is destroyed during shutdown.
    if (qApp) qApp->removeEventFilter(this);
    if (m_fullscreen) {
        // Never leave the window in full screen behind a destroyed player.
        setSharedFullscreen(false);
        if (QWidget* st = m_before.parent ? m_before.parent->window() : nullptr)
            st->setWindowState(m_before.stageState);
    }
}

// Has to come before the first play(), because the stream opens m_videoSource once, when it is
// created.
void Vid::setVideoFile(const QString& path) {
    m_videoSource = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void Vid::setOptions(const Options& options) {
    m_options = options;
    // A full-screen markup does not cover the page before it goes full screen.
    if (m_options.fullscreen && !sharedFullscreen()) setBackgroundAlpha(0);
}

// The window that full screen acts on. While full screen it is found through the remembered
// parent, so m_fullscreen and m_before must still be set when this is called on the way out. If
// that parent has been deleted, the application window or the player's own window is used.
QWidget* Vid::stage() const {
    if (m_fullscreen && m_before.parent) return m_before.parent->window();
    if (QWidget* app = C::applicationWindow()) return app;
    return window();
}

// The first call builds the stream and the picture, connects them and opens the file; later calls
// only resume. The full-screen part below runs on both paths, so a full-screen markup goes there
// whenever no video holds the shared flag.
void Vid::play() {
    if (m_disposed) return;
    if (!m_stream) {
        m_stream = new MediaStream(this);
        connect(m_stream, &MediaStream::playStarted, this, [this] {
            Log::info(TAG, QStringLiteral("play start ") + m_videoSource.toString());
            setPlaying(true);
        });
        connect(m_stream, &MediaStream::pausedNotice, this, [this] {
            Log::info(TAG, QStringLiteral("pause"));
            setPlaying(false);
        });
        connect(m_stream, &MediaStream::resumed, this, [this] {
            Log::info(TAG, QStringLiteral("unpause"));
            setPlaying(true);
        });
        connect(m_stream, &MediaStream::ended, this, [this] {
            Log::info(TAG, QStringLiteral("play stop"));
            refreshProgress();
            setPlaying(false);
            // The window leaves full screen before the end is told: the next
            // video of the autoplay queue may go full screen at once.
            if (m_fullscreen && sharedFullscreen()) leaveFullscreen();
            // leaveFullscreen() may have disposed a full-screen markup's player just above.
            // Deletion is deferred to the event loop, so the signal can still be sent from here.
            emit stopped();
        });
        connect(m_stream, &MediaStream::failed, this,
                [this](const QString& text) { Log::warn(TAG, QStringLiteral("error: ") + text); });
        connect(m_stream, &MediaStream::metaDataReady, this, [this](const QSize&, qint64 ms) {
            // Whole seconds, rounded down: 59,900 ms becomes 59. Until this arrives the duration
            // is 0, and the progress stays at 0 percent.
            m_duration = int(ms / 1000);
            sizeVideo();
        });
        m_picture = new VideoPicture(m_container);
        m_picture->show();
        m_stream->setVideoOutput(m_picture);
        connect(m_picture, &VideoPicture::frameShown, this, [this] {
            // During a drag the pointer sets the bar and the time, so frames shown by seeking must
            // not overwrite them.
            if (m_playing && !m_seeking) refreshProgress();
        });
        // The video's size may not be known yet; the picture then fills the container until the
        // metadata brings the real proportions.
        sizeVideo();
        m_stream->open(m_videoSource);
        m_stream->play();
    } else {
        m_stream->play();
    }
    if (m_options.fullscreen && !sharedFullscreen()) {
        goFullscreen();
        // The countdown starts once per player: m_forceWatchTriggered keeps a later play() from
        // starting it again.
        if (m_options.forceWatchSeconds != 0 && !m_forceWatchTriggered) {
            m_forceWatchTriggered = true;
            m_forceWatchTime = m_options.forceWatchSeconds;
            m_forceWatchText = C::secondsToString(m_forceWatchTime);
            m_forceWatchLbl->setText(forceWatchNotice());
            emit forceWatchTextChanged(m_forceWatchText);
            setControlsInput(false);
            m_timer = new QTimer(this);
            m_timer->setInterval(1000);
            connect(m_timer, &QTimer::timeout, this, &Vid::countdownTick);
            m_timer->start();
            m_inForceWatch = true;
            m_forceWatchGroup->show();
            m_forceWatchGroup->raise();
            placeControls();
            emit inForceWatchChanged(true);
        }
    }
}

void Vid::pause() {
    if (m_stream) m_stream->pause();
}

void Vid::stop() {
    if (m_stream) m_stream->stop();
}

void Vid::togglePlayPause() {
    // Goes through play() rather than the stream, because before the first play there is no stream
    // to toggle.
    if (!m_playing)
        play();
    else if (m_stream)
        m_stream->togglePause();
}

// The stream's notices can repeat a state, so an unchanged value is dropped; otherwise a second
// "playing" would restart m_stretch and lose the time measured so far.
void Vid::setPlaying(bool v) {
    if (m_playing == v) return;
    m_playing = v;
    if (v) {
        m_stretch.start();
        m_frameTimer->start();
    } else {
        // Adds the finished stretch to the total, in milliseconds. Playing 4 s, pausing and
        // playing 3 s gives about 7000; the pause is not counted.
        if (m_stretch.isValid()) m_playDuration += m_stretch.elapsed();
        m_stretch.invalidate();
        m_frameTimer->stop();
    }
    updatePlayPauseGlyph();
    emit playingChanged(v);
}

// The stored total plus the stretch still running, so the value is right in the middle of play
// too.
qint64 Vid::playDuration() const { return m_playDuration + (m_stretch.isValid() ? m_stretch.elapsed() : 0); }

void Vid::updatePlayPauseGlyph() { m_playPauseBtn->setText(QString(m_playing ? PAUSE_GLYPH : PLAY_GLYPH)); }

void Vid::refreshProgress() {
    if (!m_stream || m_seeking) return;
    // Works in whole seconds and whole percent: position 65,400 ms of a 130 s video gives 65 s and
    // 50 percent, so the fill moves in steps of one percent.
    m_currentTime = int(m_stream->position() / 1000);
    m_percentComplete = m_duration > 0 ? int(double(m_currentTime) / m_duration * 100) : 0;
    m_fillPercent = m_percentComplete;
    setCurrentTimeText(C::secondsToString(m_currentTime, true));
    placeControls();
}

void Vid::setCurrentTimeText(const QString& text) {
    // Called on every frame, while the text changes about once a second; this check keeps the
    // signal to real changes.
    if (text == m_currentTimeText) return;
    m_currentTimeText = text;
    m_currentTimeLbl->setText(text);
    emit currentTimeTextChanged(text);
}

void Vid::sizeVideo() {
    m_container->setGeometry(rect());
    if (!m_picture) return;
    const QSize video = m_stream ? m_stream->videoSize() : QSize();
    if (video.isEmpty()) {
        m_picture->setGeometry(m_container->rect());
        return;
    }
    // The smaller scale fits the whole picture without cropping. A 1920x1080 video in a 400x300
    // player gets min(0.208, 0.278), so it is shown at 400x225 and starts 37 pixels from the top.
    const double scale = std::min(double(width()) / video.width(), double(height()) / video.height());
    m_ratio = scale;
    const QSize fitted(qRound(video.width() * scale), qRound(video.height() * scale));
    m_picture->setGeometry((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
}

// Lays out the bar, the fill and the countdown notice from the current size and state. It reads
// every control, so the constructor calls it only after all of them exist, and whatever changes
// the fill, the notice or the full-screen state calls it again.
void Vid::placeControls() {
    // A quarter of the height, held between 24 and 44: a player 300 high gets 44, one 120 high
    // gets 30, and one 60 high gets 24.
    const int h = std::min(CONTROLS_HEIGHT, std::max(24, height() / 4));
    m_embedControls->setGeometry(0, height() - h, width(), h);
    const int btn = h;
    const int timeW = 56;
    m_playPauseBtn->setGeometry(0, 0, btn, h);
    m_currentTimeLbl->setGeometry(btn, 0, timeW, h);
    m_fullScreenBtn->setGeometry(width() - btn, 0, btn, h);
    const int barX = btn + timeW + 4;
    // What the two buttons and the time leave over: at width 400 and bar height 44 the seek bar
    // starts at 104 and is 248 wide. A very narrow player still gets 10 pixels, which keeps the
    // width positive.
    const int barW = std::max(10, width() - barX - btn - 4);
    m_progressBarContainer->setGeometry(barX, 0, barW, h);
    m_progressBg->setGeometry(0, h / 2 - 3, barW, 6);
    m_progressFg->setGeometry(0, 0, int(std::round(barW * std::clamp(m_fillPercent, 0.0, 100.0) / 100.0)), 6);
    m_fullScreenBtn->setText(QString(m_fullscreen ? COMPRESS_GLYPH : EXPAND_GLYPH));
    // The notice's width depends on its text, so its place is worked out anew from the size hint,
    // keeping its right edge 16 pixels from the player's.
    const QSize fw = m_forceWatchGroup->sizeHint();
    m_forceWatchGroup->setGeometry(width() - fw.width() - 16, 16, fw.width(), fw.height());
    m_embedControls->raise();
    m_forceWatchGroup->raise();
}

void Vid::setBackgroundAlpha(qreal alpha) {
    m_backgroundAlpha = alpha;
    update();
}

void Vid::paintEvent(QPaintEvent*) {
    // At alpha 0 nothing is painted and the page shows through; at 1 this black fill forms the
    // bars beside a fitted picture.
    if (m_backgroundAlpha <= 0) return;
    QPainter p(this);
    QColor c(Qt::black);
    c.setAlphaF(m_backgroundAlpha);
    p.fillRect(rect(), c);
}

void Vid::resizeEvent(QResizeEvent*) {
    sizeVideo();
    placeControls();
}

bool Vid::controlsShown() const { return m_controlsShown; }

void Vid::setControlsInput(bool takesInput) {
    // Faded-out controls are still shown widgets with opacity 0. Letting the mouse through makes a
    // click on their area reach the player, which then brings them back.
    m_embedControls->setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput);
    // During the countdown nothing may leave full screen, whichever way a
    // press arrives.
    m_fullScreenBtn->setEnabled(!m_inForceWatch && !(m_timer && m_timer->isActive()));
}

void Vid::showEmbedControls() {
    m_controlsShown = true;
    if (m_fade) m_fade->stop();
    delete m_fade;
    // No start value is set, so the fade begins at the current opacity: a fade-out interrupted at
    // 0.4 turns round from 0.4 without a jump.
    m_fade = new QPropertyAnimation(m_controlsOpacity, "opacity", this);
    m_fade->setDuration(FADE_MS);
    m_fade->setEndValue(1.0);
    m_embedControls->show();
    // An animation stopped before its end does not send finished, so a fade-in cut short by
    // hideEmbedControls() cannot switch the input back on.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The controls take input from the end of the fade-in.
        if (!m_inForceWatch) setControlsInput(true);
    });
    m_fade->start();
}

void Vid::hideEmbedControls() {
    m_controlsShown = false;
    setControlsInput(false);  // from the start of the fade-out
    if (m_fade) m_fade->stop();
    delete m_fade;
    m_fade = new QPropertyAnimation(m_controlsOpacity, "opacity", this);
    m_fade->setDuration(FADE_MS);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

// The press has to be accepted, or Qt would offer it to the parent and the release that toggles
// the controls would not come here.
void Vid::mousePressEvent(QMouseEvent* e) { e->accept(); }

void Vid::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (m_disposed) return;
    // During the countdown a click can hide the controls but not bring them back.
    if (m_inForceWatch) {
        if (m_controlsShown) hideEmbedControls();
        return;
    }
    if (m_controlsShown)
        hideEmbedControls();
    else
        showEmbedControls();
}

QString Vid::forceWatchNotice() const {
    // The placeholder is filled in after the lookup, so m_forceWatchText must be updated before
    // this is called.
    return localized(QStringLiteral("publication.video.closeIn"), tr("You can close this video in %@")).replace(QStringLiteral("%@"), m_forceWatchText);
}

void Vid::countdownTick() {
    --m_forceWatchTime;
    m_forceWatchText = C::secondsToString(m_forceWatchTime);
    m_forceWatchLbl->setText(forceWatchNotice());
    // The new text can change the notice's width, so it is placed again on each tick.
    placeControls();
    emit forceWatchTextChanged(m_forceWatchText);
    if (m_forceWatchTime <= 0) {
        // The flag and the timer are cleared before setControlsInput(), which reads both to decide
        // whether the full-screen button is enabled. Input returns only if the controls are
        // visible at that moment.
        m_inForceWatch = false;
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
        m_forceWatchGroup->hide();
        setControlsInput(m_controlsShown);
        emit inForceWatchChanged(false);
    }
}

void Vid::goFullscreen() {
    if (m_fullscreen || m_disposed) return;
    // Fetched while m_fullscreen is still false, since stage() would otherwise look at m_before,
    // which is not filled in yet.
    QWidget* st = stage();
    setSharedFullscreen(true);
    m_before = {};
    m_before.parent = parentWidget();
    m_before.geometry = geometry();
    m_before.isPopUp = property("isPopUp").toBool();
    m_before.landscape = isLandscape(st);
    m_before.stageState = st->windowState();
    // Moving to another parent takes the player out of its layout, so its index is kept for the
    // way back; -1 means it was in no layout.
    if (parentWidget() && parentWidget()->layout())
        m_before.layoutIndex = parentWidget()->layout()->indexOf(this);
    m_fullscreen = true;
    if (!m_before.isPopUp && parentWidget() != st) {
        setParent(st);
        setProperty("isPopUp", true);
    }
    setGeometry(st->rect());
    // Qt hides a widget when its parent changes, so it has to be shown again.
    show();
    raise();
    st->installEventFilter(this);
    // The platform answers a change of the window's state later, and may
    // still deliver the answer to an earlier change (a video before this one
    // leaving full screen): until its answer to this request comes, such a
    // notice does not end this player's full screen.
    m_awaitingWindow = !(st->windowState() & Qt::WindowFullScreen);
    st->setWindowState(st->windowState() | Qt::WindowFullScreen);
    setBackgroundAlpha(1);
    sizeVideo();
    placeControls();
}

void Vid::leaveFullscreen() {
    if (!m_fullscreen) return;
    setSharedFullscreen(false);
    if (QWidget* st = stage()) st->setWindowState(m_before.stageState & ~Qt::WindowFullScreen);
    if (m_options.fullscreen) setBackgroundAlpha(0);
    // The window's state notice may come later or, on some platforms, not at
    // all: the player goes back to its place now.
    finishLeavingFullscreen();
}

void Vid::finishLeavingFullscreen() {
    // The window's state notice can already have run this while leaveFullscreen() was changing the
    // window; its own call afterwards then ends here.
    if (!m_fullscreen) return;
    QWidget* st = stage();
    setSharedFullscreen(false);
    if (st) st->removeEventFilter(this);
    m_fullscreen = false;
    // A copy, because the record is cleared before the player is moved back. The stage was looked
    // up above for the same reason.
    const BeforeFullscreen before = m_before;
    m_before = {};
    const bool landscapeNow = isLandscape(st);
    // A full-screen markup is not put back on its page, since its player is disposed further down.
    if (!before.isPopUp && !m_options.fullscreen && before.parent) {
        setParent(before.parent);
        // An invalid value removes the property, so the next goFullscreen() moves the player onto
        // the window again.
        setProperty("isPopUp", QVariant());
        if (before.layoutIndex >= 0)
            if (auto* box = qobject_cast<QBoxLayout*>(before.parent->layout()))
                box->insertWidget(before.layoutIndex, this);
        setGeometry(before.geometry);
        show();
    }
    placeControls();
    if (landscapeNow != before.landscape && st && st->windowState() == before.stageState) {
        // The device turned while the video was full screen: the page lays
        // itself out again for the new orientation.
        dispose();
        // The old and new sizes are equal; the event serves only to make the parent run its resize
        // handling. It is posted, so that happens after this call has returned to the event loop.
        if (before.parent)
            QApplication::postEvent(before.parent,
                                    new QResizeEvent(before.parent->size(), before.parent->size()));
        return;
    }
    if (m_options.fullscreen) {
        dispose();
        return;
    }
    sizeVideo();
}

bool Vid::eventFilter(QObject* watched, QEvent* e) {
    if (m_disposed) return false;
    // Both kinds are caught because Qt asks with ShortcutOverride before it sends a KeyPress.
    // Accepting it during the countdown keeps the key from firing a shortcut, and the key press
    // that follows is swallowed too.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (m_inForceWatch) {
            e->accept();
            return true;  // nothing closes the video before the countdown ends
        }
        if (m_fullscreen && e->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back)) {
            leaveFullscreen();
            return true;
        }
        return false;
    }
    if (m_fullscreen && watched == stage()) {
        if (e->type() == QEvent::WindowStateChange) {
            auto* st = static_cast<QWidget*>(watched);
            if (st->windowState() & Qt::WindowFullScreen) {
                // Only a spontaneous notice comes from the window system; one caused by
                // setWindowState() inside the program does not count as the platform's answer.
                if (e->spontaneous()) m_awaitingWindow = false;
                setSharedFullscreen(true);
            } else if (e->spontaneous() && m_awaitingWindow) {
                // A late notice of an earlier change: the window's answer to
                // this player's request is still to come.
            } else {
                finishLeavingFullscreen();
            }
        } else if (e->type() == QEvent::Resize && sharedFullscreen()) {
            // The window may reach its full size well after goFullscreen() placed the player, so
            // the player follows each resize.
            setGeometry(static_cast<QWidget*>(watched)->rect());
            sizeVideo();
            placeControls();
        }
        return false;
    }
    if (watched == m_progressBarContainer) {
        // The cast gives null for events that are not mouse events, which sends them to the
        // default branch; Leave is such an event and is tested there by its type.
        auto* me = dynamic_cast<QMouseEvent*>(e);
        switch (me ? e->type() : QEvent::None) {
            case QEvent::MouseButtonPress:
                startSeeking(me->position().toPoint());
                return true;
            case QEvent::MouseMove:
                if (!m_seeking) return false;
                // Only the horizontal position counts, so a drag may stray above or below the bar
                // without ending while the events still arrive here.
                if (me->position().x() < 0 || me->position().x() > m_progressBarContainer->width())
                    endSeeking();  // the pointer left the bar
                else
                    seekToPointer(int(me->position().x()));
                return true;
            case QEvent::MouseButtonRelease:
                if (m_seeking) endSeeking();
                return true;
            default:
                if (e->type() == QEvent::Leave && m_seeking) endSeeking();
                return false;
        }
    }
    return false;
}

void Vid::startSeeking(const QPoint& pos) {
    if (!m_stream) return;
    // Set before the pause and the first seek, so that refreshProgress() leaves the bar to the
    // pointer from then on. Without a stream the flag stays false and the moves that follow are
    // ignored.
    m_seeking = true;
    m_stream->pause();
    seekToPointer(pos.x());
}

void Vid::seekToPointer(int x) {
    if (!m_stream) return;
    const double w = m_progressBarContainer->width();
    const double p = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0.0;
    m_fillPercent = p * 100;
    // A pointer at 62 on a bar 248 wide gives 0.25; with a duration of 130 s that is 32.5, rounded
    // down to 32, and the stream seeks to 32,000 ms. The fill keeps the exact 25 percent.
    const int target = int(std::floor(m_duration * p));
    m_stream->seek(qint64(target) * 1000);
    m_currentTime = target;
    m_percentComplete = int(m_fillPercent);
    setCurrentTimeText(C::secondsToString(target, true));
    placeControls();
}

void Vid::endSeeking() {
    // A release is often followed by a Leave event; the second call stops here and does not start
    // the stream again.
    if (!m_seeking) return;
    m_seeking = false;
    if (m_stream) m_stream->play();  // also when it was paused before the drag
}

void Vid::dispose() {
    if (m_disposed) return;
    m_forceWatchTriggered = false;
    // This filter and the one on the window go before the window's state changes below. Otherwise
    // that change could come back through eventFilter() into finishLeavingFullscreen(), which may
    // call dispose() again while m_disposed is still false.
    qApp->removeEventFilter(this);
    if (m_fullscreen) {
        // A player disposed while full screen (a page turned by a music cue,
        // the issue closed) gives the window back in its normal display.
        QWidget* st = stage();
        setSharedFullscreen(false);
        if (st) {
            st->removeEventFilter(this);
            st->setWindowState(m_before.stageState & ~Qt::WindowFullScreen);
        }
        m_fullscreen = false;
    }
    // Set before any signal is sent below, so a receiver that calls play(), goFullscreen() or
    // dispose() in response has no effect.
    m_disposed = true;
    const qint64 position = m_stream ? m_stream->position() / 1000 : 0;
    // Closes the running stretch first, so the play time reported next includes it.
    setPlaying(false);
    if (m_options.forceWatchSeconds != 0)
        AnalyticsEvent::videoForceMarkup(m_markup, position, m_playDuration);
    else
        AnalyticsEvent::videoPlayed(m_markup, m_playDuration);
    if (m_stream) {
        m_stream->stop();
        m_stream->release();
    }
    // The picture is the stream's video output, so it goes only after the stream has been stopped
    // and released. The null pointer makes a later sizeVideo() return early.
    if (m_picture) {
        m_picture->clear();
        m_picture->deleteLater();
        m_picture = nullptr;
    }
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_inForceWatch = false;
    if (!parentWidget()) Log::info(TAG, QStringLiteral("disposed player had no parent"));
    hide();
    // Detached at once, so the former parent no longer holds the player while it waits for
    // deletion. It was hidden first, as a visible widget without a parent would be a window of its
    // own.
    setParent(nullptr);
    setBackgroundAlpha(0);
    deleteLater();
}
