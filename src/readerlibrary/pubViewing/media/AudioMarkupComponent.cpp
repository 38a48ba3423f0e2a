/*
 * Connects one page's round button to the music player, which other controls may drive too.
 * onMarkupSet() has to resolve the sound file first, because play() does nothing without it.
 * Playing starts a timer that copies the player's position to the button, and the end of the sound
 * either stops that timer or starts the sound again. Callbacks are registered under this object,
 * and the destructor takes them back if the player still exists.
 */
#include "readerlibrary/pubViewing/media/AudioMarkupComponent.h"

#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/media/CircularProgressBar.h"
#include "readerlibrary/pubViewing/media/CueFile.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"

#include <QGraphicsProxyWidget>
#include <QTimer>

AudioMarkupComponent::AudioMarkupComponent(PageComponent* page, MusicPlayer& player, QGraphicsItem* parent)
    : MarkupComponentBase(page, parent), m_player(&player) {
    // Created without a parent because the proxy accepts only a top-level widget and then takes
    // ownership of it.
    m_button = new CircularProgressBar;
    m_button->setAttribute(Qt::WA_TranslucentBackground);
    m_button->setPaused(!m_player->isPlaying());
    m_proxy = new QGraphicsProxyWidget(this);
    m_proxy->setWidget(m_button);
    m_progress = new QTimer(this);
    m_progress->setInterval(40);
    connect(m_progress, &QTimer::timeout, this, &AudioMarkupComponent::followProgress);
    connect(m_button, &CircularProgressBar::clicked, this, [this] { handleClick({}); });
    // The glyph follows the player's callbacks, not the click, so it stays right when something
    // else starts or pauses the sound.
    m_player->playing.add([this] { m_button->setPaused(false); }, this);
    m_player->paused.add([this] { m_button->setPaused(true); }, this);
}

AudioMarkupComponent::~AudioMarkupComponent() {
    if (!m_player) return;
    m_player->playing.removeAll(this);
    m_player->paused.removeAll(this);
    m_player->soundComplete.removeAll(this);
}

void AudioMarkupComponent::place() {
    const QSizeF s = size();
    // The button is a centred square with a side of at least 24. A markup of 100 by 40 gets a side
    // of 40 at (30, 0); one of 10 by 10 gets 24 at (-7, -7), overlapping its edges evenly.
    const double side = std::max(24.0, std::min(s.width(), s.height()));
    m_proxy->setGeometry(QRectF((s.width() - side) / 2, (s.height() - side) / 2, side, side));
}

void AudioMarkupComponent::onMarkupSet() {
    place();
    const auto& markup = markupModel();
    if (!markup || !markup->asset || !m_player) return;
    m_audioFile = IssuePaths::resolveInside(pubFolder(), markup->asset->value);
    if (m_audioFile.isEmpty()) return;  // a name leading out of the issue folder plays nothing
    m_player->loadSound(m_audioFile, markup->asset->name, markup->page.lock());
}

bool AudioMarkupComponent::handleClick(const QPointF&) {
    if (!m_player) return true;
    if (m_player->isPlaying())
        pause();
    else
        play();
    return true;
}

void AudioMarkupComponent::play() {
    if (!m_player || m_audioFile.isEmpty() || disposed()) return;
    const auto& markup = markupModel();
    m_player->play();
    // Resuming after a pause comes through here again, so the old callback is removed first. With
    // two of them, a looping sound would be started by the first and paused by the second.
    m_player->soundComplete.removeAll(this);
    m_player->soundComplete.addOnce([this] { onSoundComplete(); }, this);
    // The list lives in the player, so cues left by an earlier sound are cleared even when this
    // markup has none.
    m_player->pageTurnList.clear();
    if (markup && !markup->autoPageTurningFileName.isEmpty()) {
        m_player->pageTurnList = CueFile::read(pubFolder(), markup->autoPageTurningFileName);
        const auto page = markup->page.lock();
        m_player->pageTurnPageOffset = page ? page->pageInSection : 0;
    }
    m_progress->start();
}

void AudioMarkupComponent::pause() {
    if (m_player) m_player->pause();
    m_progress->stop();
}

void AudioMarkupComponent::followProgress() {
    if (!m_player) return;
    const qint64 length = m_player->soundLength();
    // A length of 0 leaves the button as it is and avoids a division by zero; position 30 of 120
    // gives 25.
    if (length > 0) m_button->setPercent(double(m_player->channelPosition()) / double(length) * 100.0);
}

void AudioMarkupComponent::onSoundComplete() {
    m_button->setPercent(0);
    const auto& markup = markupModel();
    if (markup && markup->looping && !disposed()) {
        // handleClick() toggles, so this restarts the sound only if the player already reports
        // itself stopped when it signals completion.
        handleClick({});  // from the start again (the player saved 0 at the end), cues reloaded
        return;
    }
    m_progress->stop();
}

void AudioMarkupComponent::dispose() {
    m_progress->stop();
    if (!m_player) return;
    // Removed before the player is disposed, so that ending the sound here cannot set off the
    // loop.
    m_player->soundComplete.removeAll(this);
    // Without continuous play the sound ends with its page.
    if (!viewerContext() || !viewerContext()->flags().continuousPlayEnabled) m_player->dispose();
}
