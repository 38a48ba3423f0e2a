/*
 * Drives one MediaStream and keeps the flags, times and stored positions that go with it.
 * loadSound opens a file; a play asked for before the stream reports it loaded is remembered and
 * served by that handler. Playback starts from the stored position, so seek, skipBack and a start
 * from the beginning work by writing the store, which the next start reads. While a sound plays, a
 * timer refreshes the progress and looks up cues. The flags change through setters that dispatch a
 * signal on a real change.
 */
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/issue/PageAnalytics.h"

#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/media/MediaStream.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/pubViewing/issue/Section.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {
const QString TAG = QStringLiteral("MusicPlayer");

}  // namespace

MusicPlayer::MusicPlayer(QObject* parent, LocalStore* store) : QObject(parent), m_store(store) {
    if (!this->store()->contains(POSITIONS_KEY)) this->store()->setValue(POSITIONS_KEY, QVariantMap{});
    m_sound = new MediaStream(this);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(REFRESH_UI_RATE);
    connect(m_progressTimer, &QTimer::timeout, this, &MusicPlayer::tick);
    connect(m_sound, &MediaStream::loaded, this, [this] {
        stop();
        // Set before startPlayback, which would otherwise just note the request again.
        setIsSoundLoaded(true);
        updateProgressFields();
        if (m_playWhenLoaded) {
            m_playWhenLoaded = false;  // served once; later loads do not play by themselves
            startPlayback();
        }
    });
    connect(m_sound, &MediaStream::tagsReady, this, [this] {
        if (m_tagsTaken) return;
        m_tagsTaken = true;
        if (!m_sound->title().isEmpty()) setSoundName(m_sound->title());
    });
    connect(m_sound, &MediaStream::failed, this, [this](const QString& text) {
        Log::warn(TAG, QStringLiteral("sound could not be loaded: ") + text);
        setIsPlaying(false);
        m_progressTimer->stop();
    });
    connect(m_sound, &MediaStream::ended, this, &MusicPlayer::onEnd);
}

// The stream is a child, destroyed after this object's own members, so its signals are cut off
// while the player is still whole.
MusicPlayer::~MusicPlayer() { m_sound->disconnect(this); }

// The named store is looked up each time: the player may outlive a store
// that is dropped and reloaded.
LocalStore* MusicPlayer::store() const { return m_store ? m_store : LocalStore::named(STORE_NAME); }

QString MusicPlayer::positionKey() const { return QUrl::fromLocalFile(m_currentFile).toString(); }

qint64 MusicPlayer::savedPosition() const {
    if (m_currentFile.isEmpty()) return 0;
    return store()->value(POSITIONS_KEY).toMap().value(positionKey(), 0).toLongLong();
}

void MusicPlayer::setSavedPosition(qint64 ms) {
    if (m_currentFile.isEmpty()) return;
    // The map is a copy, so the changed one has to be put back.
    QVariantMap map = store()->value(POSITIONS_KEY).toMap();
    map.insert(positionKey(), std::max<qint64>(0, ms));
    store()->setValue(POSITIONS_KEY, map);
}

void MusicPlayer::flushPositions() {
    if (!store()->flush()) Log::warn(TAG, QStringLiteral("the resume positions could not be written"));
}

qint64 MusicPlayer::channelPosition() const { return m_sound->position(); }

qint64 MusicPlayer::soundLength() const { return m_sound->duration(); }

qint64 MusicPlayer::playDuration() const {
    // Finished stretches plus the running one: 30 s stored and 5 s on the clock give 35 s.
    return m_playDuration + (m_stretch.isValid() ? m_stretch.elapsed() : 0);
}

void MusicPlayer::setIsPlaying(bool v) {
    if (v == m_isPlaying) return;
    m_isPlaying = v;
    if (v) {
        m_stretch.start();
    } else if (m_stretch.isValid()) {
        m_playDuration += m_stretch.elapsed();
        // Ended here, so that playDuration does not count the same stretch twice.
        m_stretch.invalidate();
        Log::info(TAG, QStringLiteral("played %1 s of %2").arg(m_playDuration / 1000.0).arg(m_soundName));
    }
    if (v)
        playing.dispatch();
    else
        paused.dispatch();
}

void MusicPlayer::setIsSoundLoaded(bool v) {
    if (v == m_isSoundLoaded) return;
    m_isSoundLoaded = v;
    if (v)
        soundLoaded.dispatch();
    else
        soundUnloaded.dispatch();
}

void MusicPlayer::setSoundName(const QString& name) {
    if (name == m_soundName) return;
    m_soundName = name;
    soundNameChanged.dispatch();
}

void MusicPlayer::reportPlayTime() {
    AnalyticsEvent::audioPlayed(analyticsPageOf(m_page.get()), m_soundName, m_playDuration);
}

void MusicPlayer::dispose() {
    // Stopping first closes the running stretch, so the report has the full play time; the
    // position needs m_currentFile as its key and is stored before that is cleared.
    stop();
    if (m_currentFile.isEmpty()) return;
    reportPlayTime();
    setSavedPosition(channelPosition());
    flushPositions();
    m_currentFile.clear();
    m_page.reset();
}

void MusicPlayer::loadSound(const QString& file, const QString& name, const PageModelPtr& page) {
    if (!m_currentFile.isEmpty() && file == m_currentFile) return;
    if (!m_currentFile.isEmpty() && !m_soundName.isEmpty()) {
        stop();
        reportPlayTime();
    }
    stop();
    // Cleared before the new file opens, so that its loading counts as a change and soundLoaded
    // goes out again.
    setIsSoundLoaded(false);
    m_currentFile = file;
    setSoundName(name);
    m_page = page;
    m_playDuration = 0;
    m_tagsTaken = false;
    m_secondsElapsed = 0;
    m_duration = 0;
    m_sound->open(QUrl::fromLocalFile(file));
}

void MusicPlayer::play(bool fromStart) {
    if (fromStart) setSavedPosition(0);
    if (!m_isPlaying) startPlayback();
}

void MusicPlayer::pause() {
    setSavedPosition(channelPosition());
    stop();
    flushPositions();
}

// Unlike pause, this stores no position: a play after a bare stop starts from the last one stored.
void MusicPlayer::stop() {
    m_sound->pause();
    m_progressTimer->stop();
    setIsPlaying(false);
}

void MusicPlayer::seek(double seconds) {
    stop();
    // 12.3456 s is stored as 12346 ms.
    setSavedPosition(qint64(std::llround(seconds * 1000)));
}

void MusicPlayer::updateProgressFields() {
    m_duration = soundLength() / 1000.0;
    m_secondsElapsed = channelPosition() / 1000.0;
    secondsChanged.dispatch(m_secondsElapsed, m_duration);
}

void MusicPlayer::skipBack() {
    const qint64 from = channelPosition();
    // play ignores a running sound, so it is stopped first; from 40000 ms it resumes at 25000,
    // from 10000 at 0.
    stop();
    setSavedPosition(std::max<qint64>(from - 15000, 0));
    play();
}

void MusicPlayer::startPlayback() {
    if (!m_isSoundLoaded) {
        m_playWhenLoaded = true;
        return;
    }
    m_sound->seek(savedPosition());
    m_sound->play();
    updateProgressFields();
    m_progressTimer->start();
    setIsPlaying(true);
}

void MusicPlayer::tick() {
    updateProgressFields();
    if (pageTurnList.isEmpty()) return;
    const qint64 second = channelPosition() / 1000;
    // About ten ticks fall in one second; the comparison lets a cue act on the first of them.
    if (second == m_prevSecond || second <= 0) return;
    m_prevSecond = second;
    // At 20350 ms the second is 20; a cue {20, 1} with a page offset of 4 asks for page 5.
    if (const auto to = CueFile::pageFor(pageTurnList, second)) gotoPage.dispatch(*to + pageTurnPageOffset);
}

void MusicPlayer::onEnd() {
    m_progressTimer->stop();
    // The next play then begins at the start instead of at the end.
    setSavedPosition(0);
    m_sound->seek(0);
    setIsPlaying(false);
    flushPositions();
    updateProgressFields();
    soundComplete.dispatch();
}
