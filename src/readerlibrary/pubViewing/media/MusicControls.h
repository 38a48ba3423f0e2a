#pragma once
// The viewer's music controls: the music callout opened from the navigation
// bar's music button (a new tap replaces the previous callout, whose relay
// goes with it), the button drawn in the brand colour while music plays, the
// audio bar along the viewer's bottom edge while a sound is loaded (hidden
// again when the sound is unloaded; the viewer gives it its room below the
// pages), and the page turns that the player's cues ask for.
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/MusicPlayerCallout.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AudioBar;
class NavBar2;
class QWidget;

class MusicControls : public QObject {
    Q_OBJECT
public:
    // `gotoPage` turns the viewer to a "section:page" address.
    MusicControls(QWidget* viewer, NavBar2* navbar, std::function<PublicationPtr()> publication,
                  std::function<void(const QString&)> gotoPage, MusicPlayer& player);
    ~MusicControls() override;

    MusicPlayerCallout* callout() const { return m_callout; }
    AudioBar* audioBar() const { return m_audioBar; }
    void openCallout(QWidget* anchor);
    // The bar's height while it shows, else 0: the room the pages leave it.
    int audioBarRoom() const;

signals:
    // The audio bar was shown or hidden.
    void audioBarShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void placeAudioBar();
    QWidget* m_viewer;
    QPointer<NavBar2> m_navbar;
    std::function<PublicationPtr()> m_publication;
    std::function<void(const QString&)> m_gotoPage;
    QPointer<MusicPlayer> m_player;
    QPointer<MusicPlayerCallout> m_callout;
    AudioBar* m_audioBar;
};
