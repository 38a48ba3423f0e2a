#pragma once
// The sound of an audio markup on a page: a circular play/pause button with
// its progress over the markup's rectangle. Setting the record loads the
// sound into the music player (the file already loaded keeps playing);
// play() starts it from its saved position and reads the markup's page-turn
// cue file (inside the issue folder; a missing or malformed one gives no
// cues). A markup that loops plays again from the start when the sound ends.
// Disposing stops the player unless sounds play on across pages.
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

#include <QPointer>

class CircularProgressBar;
class MusicPlayer;
class QGraphicsProxyWidget;
class QTimer;

class AudioMarkupComponent : public MarkupComponentBase {
    Q_OBJECT
public:
    // A sound of `page` played by the viewer's `player`.
    AudioMarkupComponent(PageComponent* page, MusicPlayer& player, QGraphicsItem* parent = nullptr);
    ~AudioMarkupComponent() override;

    void onMarkupSet() override;
    bool handleClick(const QPointF&) override;
    void play() override;
    void pause();
    void dispose() override;

    QString audioFile() const { return m_audioFile; }
    CircularProgressBar* button() const { return m_button; }

private:
    void followProgress();
    void onSoundComplete();
    void place();

    QPointer<MusicPlayer> m_player;
    CircularProgressBar* m_button;
    QGraphicsProxyWidget* m_proxy;
    QTimer* m_progress;
    QString m_audioFile;
    int m_completeId = -1;
};
