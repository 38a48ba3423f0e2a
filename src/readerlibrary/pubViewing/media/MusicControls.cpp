/*
 * Connects one MusicPlayer to the viewer around it: the player's signals show or hide the audio
 * bar, recolour the music button and turn pages, while a tap on that button opens a callout that
 * drives the same player. The handlers are registered with this object as their key, and the
 * destructor takes them off by that key before it ends the sound. The publication is fetched
 * through a callback at each use rather than kept.
 */
#include "readerlibrary/pubViewing/media/MusicControls.h"

#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/media/AudioBar.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/MusicPlayerCallout.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/utils/Colors.h"

#include <QEvent>
#include <QWidget>

MusicControls::MusicControls(QWidget* viewer, NavBar2* navbar, std::function<PublicationPtr()> publication,
                             std::function<void(const QString&)> gotoPage, MusicPlayer& player)
    : QObject(viewer),
      m_viewer(viewer),
      m_navbar(navbar),
      m_publication(std::move(publication)),
      m_gotoPage(std::move(gotoPage)),
      m_player(&player) {
    m_audioBar = new AudioBar(m_player, viewer);
    m_audioBar->hide();
    viewer->installEventFilter(this);
    connect(navbar, &NavBar2::musicListClicked, this, &MusicControls::openCallout);
    m_player->soundLoaded.add(
        [this] {
            placeAudioBar();
            m_audioBar->raise();
            // isHidden tells the bar's own flag, not whether the viewer is on screen, so the
            // signal goes out just on a real change.
            if (!m_audioBar->isHidden()) return;
            m_audioBar->show();
            emit audioBarShownChanged(true);
        },
        this);
    m_player->soundUnloaded.add(
        [this] {
            if (m_audioBar->isHidden()) return;
            m_audioBar->hide();
            emit audioBarShownChanged(false);
        },
        this);
    // A cue asks for a page of the section on screen.
    m_player->gotoPage.add(
        [this](int page) {
            const PublicationPtr pub = m_publication();
            if (!pub || !pub->currentSection()) return;
            // Section "news" and page 5 give "news:5".
            m_gotoPage(pub->currentSection()->name + QLatin1Char(':') + QString::number(page));
        },
        this);
    // Serves both signals: the player sets its playing flag before it dispatches, so isPlaying
    // already holds the new state here.
    auto colour = [this] {
        if (m_navbar && m_navbar->musicList)
            m_navbar->musicList->setColor(m_player->isPlaying() ? m_navbar->accentColor() : 0xFFFFFF);
    };
    m_player->playing.add(colour, this);
    m_player->paused.add(colour, this);
}

MusicControls::~MusicControls() {
    // dispose stops playback and can dispatch paused, so the handlers are removed first; one left
    // in place would run on an object being destroyed.
    if (!m_player) return;
    m_player->soundLoaded.removeAll(this);
    m_player->soundUnloaded.removeAll(this);
    m_player->gotoPage.removeAll(this);
    m_player->playing.removeAll(this);
    m_player->paused.removeAll(this);
    // The viewer's close ends the sound (and stores its position).
    m_player->dispose();
}

void MusicControls::openCallout(QWidget* anchor) {
    const PublicationPtr pub = m_publication();
    if (!pub) return;
    // A new tap makes a new callout; the previous one and its relay go.
    if (m_callout) m_callout->deleteLater();
    m_callout = new MusicPlayerCallout(m_player, pub, pub->musicList.value_or(QList<MusicEntry>{}), m_viewer);
    connect(m_callout, &MusicPlayerCallout::itemClicked, this, [this](const PageModelPtr& page) {
        // The page holds its section weakly; if the section is gone, no page turn follows.
        const auto section = page ? page->section.lock() : nullptr;
        if (section) m_gotoPage(section->name + QLatin1Char(':') + QString::number(page->pageInSection));
    });
    m_callout->openAnchored(anchor, true);
}

int MusicControls::audioBarRoom() const { return m_audioBar->isHidden() ? 0 : m_audioBar->sizeHint().height(); }

void MusicControls::placeAudioBar() {
    // With a viewer 800 high and a hint of 60 the bar starts at y 740.
    const int h = m_audioBar->sizeHint().height();
    m_audioBar->setGeometry(0, m_viewer->height() - h, m_viewer->width(), h);
}

bool MusicControls::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_viewer && e->type() == QEvent::Resize) placeAudioBar();
    return false;
}
