/*
 * Produces page previews by feeding queued paths, one at a time, to a single worker. A timer calls
 * onTick(), which starts the worker when needed and sends the head of the queue; a reply, the
 * worker's end or the watchdog then frees the slot for the next tick. m_workingJob, m_jobInFlight
 * and the watchdog timer change together, and the job stays queued until one of those outcomes or
 * stopWorker() removes it.
 */
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "platform/core/Log.h"
#include "platform/core/Timer.h"
#include "platform/core/Worker.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/workers/Workers.h"
#include <QFileInfo>

namespace {
const QString kTag = QStringLiteral("SwfWorkerManager");
SwfWorkerManager* g_instance = nullptr;
}  // namespace

SwfWorkerManager* SwfWorkerManager::instance() {
    if (!g_instance) g_instance = new SwfWorkerManager(LockToken{});
    return g_instance;
}

SwfWorkerManager::SwfWorkerManager(LockToken) {
    m_timer = new Timer(250, 0, this);
    m_timer->tick.add([this] { onTick(); }, this);
    m_timer->start();
    m_timeoutTimer = new Timer(10000, 1, this);
    m_timeoutTimer->complete.add([this] { onWatchdog(); }, this);
}

SwfWorkerManager::~SwfWorkerManager() {
    endWorker();
    if (g_instance == this) g_instance = nullptr;
}

void SwfWorkerManager::setWatchdogMs(int ms) { m_timeoutTimer->setDelay(ms); }

void SwfWorkerManager::addJob(const QString& pathToSwf, bool toTop) {
    QString path = pathToSwf;
    // The prefix is dropped so that a page given as URL and as plain path takes one place in the
    // queue.
    path.remove(QStringLiteral("file://"));
    if (QFileInfo::exists(IssueFileNames::previewFileName(path))) return;
    if (toTop) m_workerJobs.prepend(path);
    else m_workerJobs.append(path);
}

// Empties the queue too, whereas endWorker() alone keeps the waiting jobs for a new worker.
void SwfWorkerManager::stopWorker() {
    m_workerJobs.clear();
    endWorker();
}

void SwfWorkerManager::onTick() {
    if (m_workingJob) return;
    if (m_workerJobs.isEmpty()) {
        // An idle worker is ended at the first tick that finds the queue empty, and a later job
        // starts a new one.
        endWorker();
        return;
    }
    if (!m_worker) startWorker();
    m_workingJob = true;
    // Copied rather than looked up later: addJob() with toTop may put another path at the head
    // while this one is being worked on.
    m_jobInFlight = m_workerJobs.first();
    m_timeoutTimer->reset();
    m_timeoutTimer->start();
    m_worker->send(Workers::textMessage(m_jobInFlight));
}

void SwfWorkerManager::startWorker() {
    const QString helper = m_useHelper ? Workers::helperProgram() : QString();
    Worker* worker = helper.isEmpty() ? Worker::createInProcess(Workers::SwfWorker(), this)
                                      : Worker::createHelperProcess(helper, {}, this);
    worker->received.add([this](const QVariantMap& m) { onMessage(m); }, this);
    worker->finished.add([this, worker](const QString& reason) { onWorkerFinished(worker, reason); }, this);
    worker->setSharedValue(QStringLiteral("width"), m_pageSize.width());
    worker->setSharedValue(QStringLiteral("height"), m_pageSize.height());
    worker->setSharedValue(QStringLiteral("deviceDpiScaling"), C::APP_SCALE());
    // Set before start() because onWorkerFinished() ignores a worker that is not m_worker.
    m_worker = worker;
    worker->start();
}

void SwfWorkerManager::onMessage(const QVariantMap& message) {
    const QString event = message.value(QStringLiteral("event")).toString();
    const QString swfPath = message.value(QStringLiteral("swfPath")).toString();
    if (event == QLatin1String("error")) {
        Log::warn(kTag, QStringLiteral("Swf worker error: %1 %2")
                            .arg(message.value(QStringLiteral("payload")).toString(), swfPath));
    } else if (event == QLatin1String("complete")) {
        const QString preview = message.value(QStringLiteral("previewFilename")).toString();
        Log::info(kTag, QStringLiteral("Preview written: %1").arg(preview));
        pageProcessed.dispatch(preview);
    } else {
        Log::info(kTag, QStringLiteral("Swf worker message: %1").arg(event));
    }
    // Reached for errors and unknown events as well as "complete", so any message from the worker
    // frees the slot.
    m_workerJobs.remove(swfPath);
    m_workingJob = false;
    m_jobInFlight.clear();
    m_timeoutTimer->reset();
}

void SwfWorkerManager::onWorkerFinished(Worker* worker, const QString& reason) {
    if (worker != m_worker) return;
    // The worker died on its own (a helper that crashed on a page): the job
    // it held is dropped, the rest of the queue goes on with a new worker.
    Log::warn(kTag, QStringLiteral("Swf worker ended (%1) on %2").arg(reason.isEmpty() ? QStringLiteral("exit") : reason,
                                                                     m_jobInFlight));
    if (m_workingJob) m_workerJobs.remove(m_jobInFlight);
    m_worker = nullptr;
    m_workingJob = false;
    m_jobInFlight.clear();
    m_timeoutTimer->reset();
    worker->deleteLater();
}

void SwfWorkerManager::onWatchdog() {
    if (!m_workingJob) return;
    Log::warn(kTag, QStringLiteral("Swf worker did not answer for %1; dropped").arg(m_jobInFlight));
    // Removed before endWorker(), which clears m_jobInFlight; otherwise the next tick would send
    // the same page again.
    m_workerJobs.remove(m_jobInFlight);
    endWorker();
}

void SwfWorkerManager::endWorker() {
    m_timeoutTimer->reset();
    m_workingJob = false;
    m_jobInFlight.clear();
    if (!m_worker) return;
    Worker* worker = m_worker;
    m_worker = nullptr;
    // Listeners are detached before terminate(), so ending the worker on purpose is not handled as
    // a crash.
    worker->received.removeAll(this);
    worker->finished.removeAll(this);
    worker->terminate();
    worker->deleteLater();
}
