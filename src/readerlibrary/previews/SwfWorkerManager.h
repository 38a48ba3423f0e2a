#pragma once
// The queue of page movies waiting for their previews, worked off one at a
// time by the page-preview worker (SwfWorker). A 250 ms timer drives the
// queue: it starts a worker when there is work, sends the head job, and ends
// the worker once the queue is empty. The worker runs as the helper program
// when it is installed (so that a page that hangs the renderer can be
// killed), else in-process on a thread of its own.
//
// A job that gets no answer within the watchdog time (10 s) is dropped and
// its worker killed; the other queued jobs go on with a new worker.
#include "platform/core/Signal.h"
#include "readerlibrary/previews/PreviewJobQueue.h"
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

class Timer;
class Worker;

class SwfWorkerManager : public QObject {
    Q_OBJECT
    // Only the manager can make one, so only instance() constructs it.
    class LockToken {
        friend class SwfWorkerManager;
        LockToken() = default;
    };

public:
    static SwfWorkerManager* instance();
    explicit SwfWorkerManager(LockToken);
    ~SwfWorkerManager() override;

    // Queues one page movie unless its preview exists; `toTop` puts (or moves)
    // it at the head of the queue.
    void addJob(const QString& pathToSwf, bool toTop = false);
    // Empties the queue and ends the worker.
    void stopWorker();

    // The file name of each preview just written.
    Signal<const QString&> pageProcessed;

    // The queued paths in order (a copy: for checks and tests).
    QStringList workerJobs() const { return m_workerJobs.toList(); }
    bool hasJob(const QString& path) const { return m_workerJobs.contains(path); }
    bool workingJob() const { return m_workingJob; }
    bool hasWorker() const { return m_worker != nullptr; }

    // Watchdog time for one job; tests shorten it.
    void setWatchdogMs(int ms);
    // Runs the helper program (true, the default when it is installed) or
    // the in-process worker.
    void setUseHelperProcess(bool use) { m_useHelper = use; }
    // The portrait size of the screen in pixels, which previews are drawn to
    // fit; the shell sets it from the screen. A worker already running keeps
    // the size it started with.
    void setPageSize(const QSize& portraitPixels) { m_pageSize = portraitPixels; }
    QSize pageSize() const { return m_pageSize; }

private:
    void onTick();
    void startWorker();
    void onMessage(const QVariantMap& message);
    void onWorkerFinished(Worker* worker, const QString& reason);
    void onWatchdog();
    void endWorker();

    PreviewJobQueue m_workerJobs;
    bool m_workingJob = false;
    QString m_jobInFlight;
    Worker* m_worker = nullptr;
    Timer* m_timer = nullptr;
    Timer* m_timeoutTimer = nullptr;
    bool m_useHelper = true;
    QSize m_pageSize;
};
