#pragma once

#include "pagemovie/SwfRenderer.h"

#include <QObject>
#include <QTimer>

// Plays a movie's timeline at its frame rate (movie markups). The player
// only counts ticks; whoever shows the movie draws it with renderOptions()
// when frameChanged() is emitted. Scripts are not run, so timelines loop.
class SwfPlayer : public QObject {
    Q_OBJECT
public:
    explicit SwfPlayer(QObject* parent = nullptr);

    void setMovie(SwfMoviePtr movie);
    SwfMoviePtr movie() const { return m_movie; }

    void play();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    // Back to the first frame.
    void rewind();

    int time() const { return m_time; }
    int currentFrame() const;
    // Interval between frames in milliseconds.
    int frameInterval() const;
    SwfRenderOptions renderOptions(SwfQuality quality = SwfQuality::Best) const;

signals:
    void frameChanged(int frame);

private:
    void tick();

    SwfMoviePtr m_movie;
    QTimer m_timer;
    int m_time = 0;
};
