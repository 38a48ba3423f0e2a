#pragma once
// The viewer's queue of videos that start by themselves (its context owns it): pages add their
// autoplay videos while they place their markups and then ask the queue to
// play; the head plays, and the next one starts when the head ends (its
// stream reached its end, or its player went by itself, as a full-screen
// video does when the reader leaves full screen).
// The queue does not own the players (their pages do): a player deleted
// while queued is dropped, and when it was the head, the next one starts.
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class MarkupComponentBase;

class AutoplayManager : public QObject {
    Q_OBJECT
public:
    explicit AutoplayManager(QObject* parent = nullptr) : QObject(parent) {}

    // Appends a player; adding never starts it.
    void addVideo(MarkupComponentBase* video);
    // Starts the head unless one is playing.
    void playAutoplayVideos();
    // Disposes every listed player in order, empties the list, clears playing.
    void clearVideos();

    bool playing() const { return m_playing; }
    QList<MarkupComponentBase*> videos() const;

private:
    void startHead();
    void headEnded();
    void forget(QObject* gone);
    void disconnectHead();

    QList<QPointer<MarkupComponentBase>> m_videos;
    bool m_playing = false;
    QMetaObject::Connection m_headStopped;
};
