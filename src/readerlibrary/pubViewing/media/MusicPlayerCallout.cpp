/*
 * Builds the music callout and keeps it in step with the player. A chosen row goes through
 * playTrack, which announces the page, loads the sound and starts it; the buttons and the seek bar
 * call the player directly. What the player does comes back as signals that end in redraw. Two
 * keys separate the handlers: those under m_relayContext stay for the callout's whole life, while
 * opened adds the redrawing ones under m_redrawContext and closing takes them off. The elapsed
 * time and duration are the callout's own copies, which a drag on the bar may set ahead of the
 * player.
 */
#include "readerlibrary/pubViewing/media/MusicPlayerCallout.h"

#include "platform/media/MediaStream.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/PlayerButton.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

#include <QBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {
// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
}  // namespace

namespace {
const QChar PLAY(0xF04B), PAUSE(0xF04C), BACKWARD(0xF04A), FORWARD(0xF04E);
constexpr int GAP = 20, FONT_SIZE = 24, SEEK_HEIGHT = 5, BUTTONS_WIDTH = 260, LIST_HEIGHT = 250;
// The knob's size in pixels. Half of it stays free at each end of the seek bar, so the knob does
// not run over the edge at the start or the end of the sound.
constexpr int KNOB = 14;


// The callout takes its size from its content's size hint: the content
// asks for its fixed width.
class CalloutContent : public QWidget {
public:
    QSize sizeHint() const override { return {minimumWidth(), QWidget::sizeHint().height()}; }
};
}  // namespace

MusicPlayerCallout::MusicPlayerCallout(MusicPlayer* player, PublicationPtr pub,
                                       const QList<MusicEntry>& musicList, QWidget* parent)
    : Callout(parent), m_player(player), m_pub(std::move(pub)), m_musicList(musicList) {
    setObjectName(QStringLiteral("MusicPlayerCallout"));
    setClosesOnPressOutside(true);
    setDeleteOnClose(false);  // the navigation bar keeps its last callout
    auto* content = new CalloutContent;
    content->setObjectName(QStringLiteral("musicContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(GAP, GAP, GAP, GAP);
    col->setSpacing(10);

    m_tracks = new QListWidget(content);
    m_tracks->setObjectName(QStringLiteral("musicTracks"));
    m_tracks->setStyleSheet(
        QStringLiteral("QListWidget{background:#2f3338;color:white;border:none;font-size:15px;}"
                       "QListWidget::item{padding:8px;border-bottom:1px solid #3c4147;}"
                       "QListWidget::item:selected{background:#1f6fb2;}"));
    for (const MusicEntry& e : m_musicList) {
        QString label = e.page.isEmpty()
                            ? localized(QStringLiteral("publication.music.notOnPage"), tr("%@ (not on a page)"))
                            : localized(QStringLiteral("publication.music.onPage"), tr("Page %@: %@"));
        // The page's name, then the sound's: each "%@" in its turn.
        for (const QString& part : e.page.isEmpty() ? QStringList{e.name} : QStringList{e.displayName, e.name}) {
            // "Page %@: %@" with "12" and "Anthem" becomes "Page 12: Anthem"; a text with too few
            // placeholders drops the parts left over.
            const qsizetype at = label.indexOf(QLatin1String("%@"));
            if (at >= 0) label.replace(at, 2, part);
        }
        m_tracks->addItem(label);
    }
    // As tall as its rows, up to the list height: a short list leaves no empty box.
    m_tracks->ensurePolished();
    int rowsHeight = 2 * m_tracks->frameWidth();
    for (int i = 0; i < m_tracks->count(); ++i) rowsHeight += m_tracks->sizeHintForRow(i);
    // Without a frame, three rows of 36 give 108, while ten rows would need 360 and are held to
    // 250; the list then scrolls.
    m_tracks->setFixedHeight(std::min(LIST_HEIGHT, rowsHeight));
    m_tracks->setVisible(m_tracks->count() > 0);
    col->addWidget(m_tracks);

    // The current sound: its song over its artist; without tags the
    // sound's own name over the issue's name.
    m_songLbl = new QLabel(content);
    m_songLbl->setObjectName(QStringLiteral("songLbl"));
    m_songLbl->setStyleSheet(QStringLiteral("color:white;font-size:16px;font-weight:bold;"));
    m_artistLbl = new QLabel(content);
    m_artistLbl->setObjectName(QStringLiteral("artistLbl"));
    m_artistLbl->setStyleSheet(QStringLiteral("color:#c9d1db;font-size:14px;"));
    for (QLabel* l : {m_songLbl, m_artistLbl}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        col->addWidget(l);
    }

    auto* buttons = new QWidget(content);
    buttons->setObjectName(QStringLiteral("buttonGroup"));
    buttons->setFixedWidth(BUTTONS_WIDTH);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_rewindBtn = PlayerButton::make(buttons, QStringLiteral("rewindBtn"), QString(BACKWARD), FONT_SIZE, 6);
    m_playPauseBtn = PlayerButton::make(buttons, QStringLiteral("playPauseBtn"), QString(PLAY), FONT_SIZE, 6);
    m_forwardBtn = PlayerButton::make(buttons, QStringLiteral("forwardBtn"), QString(FORWARD), FONT_SIZE, 6);
    row->addWidget(m_rewindBtn);
    row->addWidget(m_playPauseBtn);
    row->addWidget(m_forwardBtn);
    col->addWidget(buttons, 0, Qt::AlignHCenter);

    m_progressGroup = new QWidget(content);
    m_progressGroup->setObjectName(QStringLiteral("progressGroup"));
    m_progressGroup->setFixedHeight(KNOB + 8);
    m_progressGroup->setCursor(Qt::PointingHandCursor);
    m_progressBackground = new QWidget(m_progressGroup);
    m_progressBackground->setObjectName(QStringLiteral("progressBackground"));
    m_progressForeground = new QWidget(m_progressGroup);
    m_progressForeground->setObjectName(QStringLiteral("progressForeground"));
    m_progressPosition = new QWidget(m_progressGroup);
    m_progressPosition->setObjectName(QStringLiteral("progressPosition"));
    for (QWidget* w : {m_progressBackground, m_progressForeground, m_progressPosition}) {
        w->setAttribute(Qt::WA_StyledBackground);
        // A press on the knob or the fill falls through to the group, whose event filter does the
        // seeking in the group's own coordinates.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_progressBackground->setStyleSheet(QStringLiteral("background:#5b626b;border-radius:2px;"));
    m_progressForeground->setStyleSheet(QStringLiteral("background:#2d9cdb;border-radius:2px;"));
    m_progressPosition->setStyleSheet(QStringLiteral("background:white;border-radius:%1px;").arg(KNOB / 2));
    m_progressGroup->installEventFilter(this);
    col->addWidget(m_progressGroup);

    m_timeLbl = new QLabel(QStringLiteral("0:00 / 0:00"), content);
    m_timeLbl->setObjectName(QStringLiteral("timeLbl"));
    m_timeLbl->setAlignment(Qt::AlignCenter);
    m_timeLbl->setStyleSheet(QStringLiteral("color:white;font-size:14px;"));
    col->addWidget(m_timeLbl);
    content->setFixedWidth(360);
    setContent(content);

    m_holdTimer = new QTimer(this);
    m_holdTimer->setInterval(100);
    // While a button is held, each tick moves the stored position by one second, so half a second
    // of holding shifts it by about five. The sound is stopped meanwhile and the next play starts
    // from the stored position; setSavedPosition holds a rewind at 0.
    connect(m_holdTimer, &QTimer::timeout, this, [this] {
        m_player->stop();
        m_player->setSavedPosition(m_player->savedPosition() + m_holdStep);
    });
    for (auto [button, step] : {std::pair{m_rewindBtn, -1000}, std::pair{m_forwardBtn, 1000}}) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const int s = step;
        connect(button, &QPushButton::pressed, this, [this, s] { startHold(s); });
        connect(button, &QPushButton::released, m_holdTimer, &QTimer::stop);
    }
    connect(m_playPauseBtn, &QPushButton::clicked, this, [this] {
        // The button's text doubles as its state: redraw sets it from isPlaying, so any text but
        // PLAY means that the sound is playing.
        if (m_playPauseBtn->text() != QString(PLAY)) {
            m_player->pause();
        } else if (m_player->currentFile().isEmpty() && m_tracks->count() > 0) {
            // No sound loaded yet: play starts the chosen track, or the first.
            const int row = std::max(0, m_tracks->currentRow());
            // setCurrentRow starts the track through currentRowChanged, but that signal stays
            // silent when the row is already current, so then playTrack is called directly. With
            // nothing chosen currentRow is -1, row becomes 0 and the second branch runs.
            if (m_tracks->currentRow() == row)
                playTrack(row);
            else
                m_tracks->setCurrentRow(row);
        } else {
            m_player->play();
        }
    });
    // Reacts to a change of row, whether made by tap, by keyboard or by the play button's handler.
    connect(m_tracks, &QListWidget::currentRowChanged, this, [this](int row) { playTrack(row); });

    // The relay lives with the callout object, also while it is closed.
    m_player->playing.add(
        [this] {
            m_musicPlaying = true;
            emit musicPlayerChangedisPlaying(true);
        },
        &m_relayContext);
    m_player->paused.add(
        [this] {
            m_musicPlaying = false;
            emit musicPlayerChangedisPlaying(false);
        },
        &m_relayContext);
    // The relay reports changes from here on; a sound that was already playing has to be read
    // once.
    m_musicPlaying = m_player->isPlaying();
    redraw();
}

MusicPlayerCallout::~MusicPlayerCallout() {
    // The handlers capture this object, so any left behind would call into it after its end.
    // Removal goes by key and covers both sets, including the one-time handler that playTrack
    // adds.
    if (!m_player) return;
    m_player->playing.removeAll(&m_relayContext);
    m_player->paused.removeAll(&m_relayContext);
    m_player->playing.removeAll(&m_redrawContext);
    m_player->paused.removeAll(&m_redrawContext);
    m_player->secondsChanged.removeAll(&m_redrawContext);
    m_player->soundComplete.removeAll(&m_redrawContext);
}

void MusicPlayerCallout::opened() {
    m_player->playing.add([this] { redraw(); }, &m_redrawContext);
    m_player->paused.add([this] { redraw(); }, &m_redrawContext);
    m_player->secondsChanged.add(
        [this](double e, double d) {
            m_elapsed = e;
            m_duration = d;
            redraw();
        },
        &m_redrawContext);
    // Comes after the handler above is added: it dispatches secondsChanged at once, which fills
    // the times even when the sound is paused and no timer runs.
    m_player->updateProgressFields();
    redraw();
}

void MusicPlayerCallout::closing() {
    // A button still held while the callout closes must not go on moving the position.
    m_holdTimer->stop();
    if (!m_player) return;
    m_player->playing.removeAll(&m_redrawContext);
    m_player->paused.removeAll(&m_redrawContext);
    m_player->secondsChanged.removeAll(&m_redrawContext);
}

QString MusicPlayerCallout::timeText() const { return m_timeLbl->text(); }
QString MusicPlayerCallout::artistText() const { return m_artistLbl->text(); }
QString MusicPlayerCallout::songText() const { return m_songLbl->text(); }

void MusicPlayerCallout::redraw() {
    MediaStream* s = m_player->sound();
    QString artist = s->artist();
    // The title comes first, then the track number, then the name the sound was loaded under, the
    // last one just for a loaded sound.
    QString song = s->title().isEmpty() ? s->trackNumber() : s->title();
    if (song.isEmpty() && m_player->isSoundLoaded()) song = m_player->soundName();
    if (artist.isEmpty() && m_pub) artist = m_pub->name();
    m_artistLbl->setText(artist);
    m_songLbl->setText(song);
    // Compared before setVisible changes the flags. isHidden gives each label's own flag, so the
    // result is the same while the callout is closed.
    const bool linesChange =
        m_artistLbl->isHidden() != artist.isEmpty() || m_songLbl->isHidden() != song.isEmpty();
    m_artistLbl->setVisible(!artist.isEmpty());
    m_songLbl->setVisible(!song.isEmpty());
    // A line that comes or goes while the callout is open changes its height:
    // it takes its new size at once, or its lines would be squeezed together.
    if (linesChange && isOpen()) updatePosition();
    m_playPauseBtn->setText(QString(m_player->isPlaying() ? PAUSE : PLAY));
    m_timeLbl->setText(C::secondsToString(m_elapsed) + QStringLiteral(" / ") +
                       C::secondsToString(m_duration));
    placeSeekBar();
}

// The usable track is the group's width less one knob. At a width of 320 it is 306, and 30 s of
// 120 s fill 76 pixels from x 7 to 83; the knob then lies at x 76, with its centre on 83.
void MusicPlayerCallout::placeSeekBar() {
    const int w = m_progressGroup->width() - KNOB;
    const int y = (m_progressGroup->height() - SEEK_HEIGHT) / 2;
    m_progressBackground->setGeometry(KNOB / 2, y, std::max(0, w), SEEK_HEIGHT);
    // A duration of 0, as before a sound is loaded, gives an empty bar instead of a division by
    // zero; the clamp keeps the fill inside the track.
    const int fill = m_duration > 0 ? int(std::clamp(m_elapsed / m_duration, 0.0, 1.0) * w) : 0;
    m_progressForeground->setGeometry(KNOB / 2, y, fill, SEEK_HEIGHT);
    // The knob's centre sits on the end of the fill.
    m_progressPosition->setGeometry(KNOB / 2 + fill - KNOB / 2, (m_progressGroup->height() - KNOB) / 2, KNOB,
                                    KNOB);
}

void MusicPlayerCallout::startHold(int stepMs) {
    m_holdStep = stepMs;
    // The steps add to the stored position, which lags behind while a sound plays, so the hold
    // first sets it to where the sound really is.
    m_player->setSavedPosition(m_player->channelPosition());
    m_holdTimer->start();
}

void MusicPlayerCallout::playTrack(int row) {
    // The list reports row -1 when no row is current.
    if (row < 0 || row >= m_musicList.size() || !m_pub) return;
    const MusicEntry& e = m_musicList[row];
    bool ok = false;
    const int pageInPub = e.page.toInt(&ok);
    if (!ok) return;
    PageModelPtr page;
    for (const auto& section : m_pub->sections) {
        for (const auto& p : section->pages)
            if (p->pageInPub == pageInPub) {
                page = p;
                break;
            }
        // The inner break leaves just the loop over the pages, so the search through the sections
        // needs its own.
        if (page) break;
    }
    if (!page) return;
    // Sent before the file is resolved, so the viewer turns to the page even if no sound can be
    // loaded.
    emit itemClicked(page);
    const QString file =
        e.filePath.isEmpty() ? IssuePaths::resolveInside(m_pub->pubFolder, e.file) : e.filePath;
    if (file.isEmpty()) return;
    // The load has to come before play(true), which stores 0 under the current file's key and
    // would otherwise reset the previous sound. If loading is still under way, the player
    // remembers the request and starts when the sound is ready.
    m_player->loadSound(file, e.name, page);
    m_player->play(true);
    m_player->soundComplete.addOnce([this] { redraw(); }, &m_redrawContext);
}

bool MusicPlayerCallout::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_progressGroup) {
        auto* me = dynamic_cast<QMouseEvent*>(e);
        if (!me) {
            // The first layout and later changes of width arrive here, and the bar's parts are
            // placed by hand, not by a layout.
            if (e->type() == QEvent::Resize) placeSeekBar();
            return false;
        }
        // At least 1, because x is divided by it below.
        const double w = std::max(1, m_progressGroup->width() - KNOB);
        // Undoes the half-knob inset of placeSeekBar: at a width of 320 a press at 160 gives 153
        // of 306, half the sound, or 60 s of 120 s.
        const double x = std::clamp(me->position().x() - KNOB / 2.0, 0.0, w);
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                m_seeking = true;
                // Read before pause, which clears the flag; the release uses it to decide whether
                // to resume.
                m_musicPlayerWasPlaying = m_player->isPlaying();
                m_player->pause();
                m_player->seek(x / w * m_player->duration());
                // seek writes the stored position without dispatching secondsChanged, so the
                // callout's own time is set here for redraw to show.
                m_elapsed = x / w * m_player->duration();
                redraw();
                return true;
            case QEvent::MouseMove:
                if (!m_seeking) return false;
                m_player->seek(x / w * m_player->duration());
                m_elapsed = x / w * m_player->duration();
                redraw();
                return true;
            case QEvent::MouseButtonRelease:
                if (!m_seeking) return false;
                m_seeking = false;
                // Resumes from the position that the last seek stored; a sound that was paused
                // before the drag stays paused.
                if (m_musicPlayerWasPlaying) m_player->play();
                return true;
            default:
                return false;
        }
    }
    return Callout::eventFilter(watched, e);
}
