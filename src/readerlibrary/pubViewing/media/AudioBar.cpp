/*
 * Keeps a row of controls in step with a MusicPlayer. Player callbacks set the glyph, the name,
 * the time and the progress, while clicks and drags are turned into calls on the player. The bar
 * holds no playback state of its own beyond a drag in progress and whether the sound was playing
 * when that drag began. The callbacks are registered under this object and must be removed before
 * it dies.
 */
#include "readerlibrary/pubViewing/media/AudioBar.h"

#include "readerlibrary/components/BXProgressBar.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/PlayerButton.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
// The click handler compares the button's text with PLAY to choose between play() and pause(), so
// these glyphs carry state as well as looks.
const QChar PLAY(0xF04B);
const QChar PAUSE(0xF04C);
const QChar SKIP_BACK(0xF0E2);  // an anticlockwise arrow
// Used for the size hint only; the layout works from the actual height.
constexpr int BAR_HEIGHT = 48;
}  // namespace

AudioBar::AudioBar(MusicPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    setObjectName(QStringLiteral("AudioBar"));
    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_background->setStyleSheet(QStringLiteral("#background{background:rgba(20,24,30,230);}"));
    m_playPauseBtn = PlayerButton::make(this, QStringLiteral("playPauseBtn"), QString(PLAY), 20);
    m_skipBackBtn = PlayerButton::make(this, QStringLiteral("skipBackBtn"), QString(SKIP_BACK), 18);
    m_skipBackBtn->setToolTip(localized(QStringLiteral("publication.tip.skipBack"), tr("Back 15 seconds")));
    m_audioName = new QLabel(this);
    m_audioName->setObjectName(QStringLiteral("audioName"));
    m_audioName->setStyleSheet(QStringLiteral("color:white;background:transparent;font-size:14px;"));
    m_progressContainer = new QWidget(this);
    m_progressContainer->setObjectName(QStringLiteral("progressContainer"));
    m_progressContainer->setCursor(Qt::PointingHandCursor);
    // The container takes the mouse for the progress bar, which lets events through. That makes
    // the full height of the row draggable, although the visible bar is only 8 pixels high.
    m_progressContainer->installEventFilter(this);
    m_progressBar = new BXProgressBar(m_progressContainer);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setShowText(false);
    m_progressBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timeRemaining = new QLabel(QStringLiteral("-0:00"), this);
    m_timeRemaining->setObjectName(QStringLiteral("timeRemaining"));
    m_timeRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeRemaining->setStyleSheet(QStringLiteral("color:white;background:transparent;font-size:14px;"));

    connect(m_playPauseBtn, &QPushButton::clicked, this, [this] {
        if (currentPlayPauseCode() == QString(PLAY))
            m_player->play();
        else
            m_player->pause();
    });
    connect(m_skipBackBtn, &QPushButton::clicked, this, [this] { m_player->skipBack(); });
    m_player->playing.add([this] { refreshPlayPause(); }, this);
    m_player->paused.add([this] { refreshPlayPause(); }, this);
    m_player->secondsChanged.add([this](double e, double d) { onSeconds(e, d); }, this);
    m_player->soundNameChanged.add([this] { m_audioName->setText(m_player->soundName()); }, this);
    // The player may already have a sound loaded or playing when the bar is created, so its
    // present state is read once instead of waiting for the next callback.
    m_audioName->setText(m_player->soundName());
    refreshPlayPause();
    onSeconds(m_player->secondsElapsed(), m_player->duration());
}

AudioBar::~AudioBar() {
    // The guarded pointer is null if the player was destroyed first, and then there is nothing to
    // unregister from.
    if (!m_player) return;
    m_player->playing.removeAll(this);
    m_player->paused.removeAll(this);
    m_player->secondsChanged.removeAll(this);
    m_player->soundNameChanged.removeAll(this);
}

QSize AudioBar::sizeHint() const { return {480, BAR_HEIGHT}; }

QString AudioBar::currentPlayPauseCode() const { return m_playPauseBtn->text(); }
QString AudioBar::timeRemaining() const { return m_timeRemaining->text(); }
double AudioBar::progress() const { return m_progressBar->progress(); }

void AudioBar::refreshPlayPause() { m_playPauseBtn->setText(QString(m_player->isPlaying() ? PAUSE : PLAY)); }

void AudioBar::onSeconds(double elapsed, double duration) {
    // An elapsed time slightly past the end, such as 151 of 150 seconds, is held at zero
    // remaining.
    m_timeRemaining->setText(QStringLiteral("-") + C::secondsToString(std::max(0.0, duration - elapsed)));
    // During a drag the progress bar belongs to the finger, so playback ticks update only the
    // time. An unknown duration of 0 shows no progress and avoids a division by zero.
    if (!m_dragging) m_progressBar->setProgress(duration > 0 ? elapsed / duration : 0);
}

// Lays the row out from both ends and gives the progress bar what is left. At 800 by 48 the
// buttons start at 4 and 52, the name at 104 with width 180, and the time at 724. The progress bar
// then starts at 292 and is 420 wide, ending 12 pixels before the time. In a narrow row it keeps
// at least 20 pixels.
void AudioBar::resizeEvent(QResizeEvent*) {
    const int h = height();
    m_background->setGeometry(rect());
    m_playPauseBtn->setGeometry(4, 0, h, h);
    m_skipBackBtn->setGeometry(4 + h, 0, h, h);
    const int nameX = 8 + 2 * h;
    const int nameW = std::min(180, width() / 4);
    m_audioName->setGeometry(nameX, 0, nameW, h);
    const int timeW = 64;
    m_timeRemaining->setGeometry(width() - timeW - 12, 0, timeW, h);
    const int barX = nameX + nameW + 8;
    const int barW = std::max(20, width() - barX - timeW - 24);
    m_progressContainer->setGeometry(barX, 0, barW, h);
    m_progressBar->setGeometry(0, h / 2 - 4, barW, 8);
}

// Accepting the event keeps Qt from passing it on to the parent widget.
void AudioBar::mousePressEvent(QMouseEvent* e) { e->accept(); }
void AudioBar::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void AudioBar::seekTo(int x) {
    const double w = m_progressContainer->width();
    // A drag may leave the container while the button is held, so the position is clamped. In a
    // container 420 wide, x = 105 gives 0.25, which seeks to 50 seconds in a sound of 200.
    const double p = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0.0;
    // Set here directly because onSeconds() leaves the progress bar alone during a drag.
    m_progressBar->setProgress(p);
    m_player->seek(m_player->duration() * p);
}

bool AudioBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_progressContainer) return false;
    // The filter also sees resize, paint and other events; these fail the cast and go on to the
    // container.
    auto* me = dynamic_cast<QMouseEvent*>(e);
    if (!me) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            m_dragging = true;
            // Noted before any seek, so the release acts on how the sound stood before the drag.
            m_musicPlayerWasPlaying = m_player->isPlaying();
            return true;  // a press without a move does not seek
        case QEvent::MouseMove:
            if (m_dragging) seekTo(int(me->position().x()));
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                // Playback is resumed only if it was running at the press. The release does not
                // seek: the last move has already set the position.
                if (m_musicPlayerWasPlaying) m_player->play();
            }
            return true;
        default:
            return false;
    }
}
