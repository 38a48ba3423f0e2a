/*
 * Plays queued videos one at a time: startHead() starts the first, and its stopped signal or its
 * destruction removes it and starts the next. m_playing and m_headStopped always describe the
 * head, so they change together.
 */
#include "readerlibrary/pubViewing/markup/AutoplayManager.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

void AutoplayManager::addVideo(MarkupComponentBase* video) {
    if (!video) return;
    m_videos.append(video);
    // A player added twice is listed twice but connected once.
    connect(video, &QObject::destroyed, this, &AutoplayManager::forget, Qt::UniqueConnection);
}

QList<MarkupComponentBase*> AutoplayManager::videos() const {
    QList<MarkupComponentBase*> out;
    for (const auto& v : m_videos)
        if (v) out.append(v.data());
    return out;
}

void AutoplayManager::playAutoplayVideos() { startHead(); }

void AutoplayManager::startHead() {
    if (m_playing) return;
    while (!m_videos.isEmpty() && !m_videos.first()) m_videos.removeFirst();
    if (m_videos.isEmpty()) return;
    MarkupComponentBase* head = m_videos.first();
    if (head->markupModel()) head->markupModel()->playedOnce = true;
    disconnectHead();
    // Connected and marked as playing before play(), so a player that stops inside that call is
    // still handled by headEnded().
    m_headStopped = connect(head, &MarkupComponentBase::stopped, this, &AutoplayManager::headEnded);
    m_playing = true;
    head->play();
}

void AutoplayManager::headEnded() {
    // Cut first, so a repeated signal from the finished player cannot remove the next one.
    disconnectHead();
    m_playing = false;
    if (!m_videos.isEmpty()) m_videos.removeFirst();
    startHead();
}

void AutoplayManager::forget(QObject* gone) {
    // A QPointer is already null while destroyed() runs: find the entry by
    // the cleared pointers, the head first.
    const bool wasHead = m_playing && !m_videos.isEmpty() && !m_videos.first();
    Q_UNUSED(gone);
    if (wasHead) {
        disconnectHead();
        m_playing = false;
        m_videos.removeFirst();
    }
    m_videos.removeIf([](const QPointer<MarkupComponentBase>& v) { return !v; });
    if (wasHead) startHead();
}

void AutoplayManager::clearVideos() {
    disconnectHead();
    // The list is emptied before releasing, so signals raised by release() find no head to advance
    // from.
    const auto listed = m_videos;
    m_videos.clear();
    m_playing = false;
    for (const auto& v : listed)
        if (v) v->release();
}

void AutoplayManager::disconnectHead() {
    if (m_headStopped) disconnect(m_headStopped);
    m_headStopped = {};
}
