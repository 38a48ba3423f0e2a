/*
 * Runs a WorkerBody away from the UI thread, on a thread of this process or in a helper process,
 * behind the one Worker interface. Both kinds hold messages back until start(), pass them on in
 * order and end through endWith(), which reports the reason once. The in-process kind posts queued
 * calls between the UI object and a WorkerHost on the thread; the helper kind exchanges
 * length-prefixed CBOR frames over stdin and stdout, with runWorkerHelper() as the far end. Shared
 * values sit in one locked map in-process, and in a copy on each side with a helper.
 */
#include "platform/core/Worker.h"
#include "platform/core/Log.h"
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
const QString kTag = QStringLiteral("Worker");

// Frames on a helper's stdin/stdout: a 4-byte big-endian length, then a CBOR
// map {"t": "m", "v": message} or {"t": "s", "n": name, "v": value}.
QByteArray frame(const QCborMap& body) {
    // The length counts the payload only: {"t": "m", "v": {}} encodes to 8 bytes, so the header is
    // 00 00 00 08 and the frame is 12 bytes long.
    const QByteArray payload = body.toCborValue().toCbor();
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

QByteArray messageFrame(const QVariantMap& message) {
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("m"));
    m.insert(QStringLiteral("v"), QCborValue::fromVariant(message));
    return frame(m);
}

QByteArray sharedFrame(const QString& name, const QVariant& value) {
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("s"));
    m.insert(QStringLiteral("n"), name);
    m.insert(QStringLiteral("v"), QCborValue::fromVariant(value));
    return frame(m);
}

// Takes complete frames off the front of buffer. Returns false on a damaged
// frame (too long, not CBOR, not one of ours).
bool takeFrames(QByteArray& buffer, const std::function<void(const QCborMap&)>& handle) {
    while (buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        // Tested before waiting for the payload, so an oversized length is rejected at once
        // instead of being buffered towards.
        if (qint64(length) > Worker::maxFrameBytes()) return false;
        // An unfinished frame stays in buffer for the next read: a length of 10 needs 14 bytes, so
        // with 13 nothing is taken and the result is still true.
        if (buffer.size() < 4 + qsizetype(length)) return true;
        QCborParserError err;
        const QCborValue v = QCborValue::fromCbor(buffer.mid(4, length), &err);
        buffer.remove(0, 4 + length);
        if (err.error != QCborError::NoError || !v.isMap()) return false;
        const QCborMap m = v.toMap();
        const QString t = m.value(QStringLiteral("t")).toString();
        if (t != QLatin1String("m") && t != QLatin1String("s")) return false;
        handle(m);
    }
    return true;
}

// ------------------------------------------------------------ in-process

struct SharedValues {
    // Guards values, which the UI thread and the worker thread both use; mutable so that the const
    // get() can lock it.
    mutable QMutex mutex;
    QVariantMap values;
    QVariant get(const QString& n) const {
        QMutexLocker lock(&mutex);
        // The copy is made under the lock; an unknown name gives an invalid QVariant.
        return values.value(n);
    }
    void set(const QString& n, const QVariant& v) {
        QMutexLocker lock(&mutex);
        values.insert(n, v);
    }
};

class InProcessWorker;

// Lives on the worker thread and owns the body there.
class WorkerHost : public QObject, public WorkerContext {
public:
    WorkerHost(WorkerFactory factory, std::shared_ptr<SharedValues> shared, std::shared_ptr<std::atomic<bool>> stop,
               QObject* ui)
        : m_factory(std::move(factory)), m_shared(std::move(shared)), m_stop(std::move(stop)), m_ui(ui) {}

    // Posted to the worker thread ahead of any message, so the factory and started() run there and
    // not on the UI thread.
    void begin() {
        Log::guarded([&] {
            m_body = m_factory();
            if (m_body) m_body->started(*this);
        });
    }
    // Skips messages that were still queued when the stop flag went up, and all messages when
    // there is no body.
    void handle(const QVariantMap& message) {
        if (m_stop->load() || !m_body) return;
        Log::guarded([&] { m_body->onMessage(message, *this); });
    }
    // Destroys the body on the thread that created it, then ends that thread's event loop. The
    // thread's finished signal then leads to endWith().
    void end() {
        m_body.reset();
        QThread::currentThread()->quit();
    }

    void send(const QVariantMap& message) override;
    QVariant sharedValue(const QString& name) const override { return m_shared->get(name); }
    void setSharedValue(const QString& name, const QVariant& value) override { m_shared->set(name, value); }

private:
    WorkerFactory m_factory;
    std::unique_ptr<WorkerBody> m_body;
    std::shared_ptr<SharedValues> m_shared;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QObject* m_ui;  // the Worker; only posted to
};

class InProcessWorker : public Worker {
public:
    InProcessWorker(WorkerFactory factory, QObject* parent)
        : Worker(parent), m_shared(std::make_shared<SharedValues>()), m_stop(std::make_shared<std::atomic<bool>>(false)) {
        // The host gets no parent, because an object with a parent cannot be moved to another
        // thread.
        m_host = new WorkerHost(std::move(factory), m_shared, m_stop, this);
        m_host->moveToThread(m_thread);
        // The signal is raised on the worker thread and queued to this one, behind whatever the
        // body posted earlier, so those messages are delivered before the end is reported.
        connect(m_thread, &QThread::finished, this, [this] {
            delete m_host;
            m_host = nullptr;
            endWith({});
        });
    }
    // Raises the stop flag so that queued messages are skipped, posts end() and blocks for up to
    // kStopWaitMs while the body finishes its current call. No finished event is dispatched on
    // this path.
    ~InProcessWorker() override {
        if (m_thread->isRunning()) {
            m_stop->store(true);
            QMetaObject::invokeMethod(m_host, [h = m_host] { h->end(); }, Qt::QueuedConnection);
            if (!m_thread->wait(kStopWaitMs)) {
                // A body that never returns cannot be stopped safely inside
                // the process: leave its thread behind rather than hang the
                // UI. It can no longer reach this object (the stop flag is set).
                Log::error(kTag, QStringLiteral("In-process worker did not stop; left running"));
                m_thread->disconnect(this);
                return;
            }
        }
        // The host is still here if the thread never started or its finished signal was not yet
        // handled; otherwise the pointer is null and the delete does nothing.
        delete m_host;
        delete m_thread;
    }

    void start() override {
        if (state() != State::NotStarted) return;
        // Set before the pending messages are sent, since send() would otherwise put them back
        // into m_pending. begin() is posted ahead of them, so the factory has run when the first
        // one is handled.
        setState(State::Running);
        m_thread->start();
        QMetaObject::invokeMethod(m_host, [h = m_host] { h->begin(); }, Qt::QueuedConnection);
        for (const QVariantMap& m : std::exchange(m_pending, {})) send(m);
    }
    // Before start() there is no thread to end, so the worker finishes at once. Otherwise the
    // state stays Running until the thread has ended; the exchange on the stop flag makes a second
    // call do nothing, so end() is posted once.
    void terminate() override {
        if (state() == State::NotStarted) {
            m_pending.clear();
            endWith({});
            return;
        }
        if (state() != State::Running || m_stop->exchange(true)) return;
        QMetaObject::invokeMethod(m_host, [h = m_host] { h->end(); }, Qt::QueuedConnection);
    }
    void send(const QVariantMap& message) override {
        if (state() == State::NotStarted) {
            m_pending.append(message);
            return;
        }
        if (state() != State::Running || m_stop->load()) return;
        QMetaObject::invokeMethod(m_host, [h = m_host, message] { h->handle(message); }, Qt::QueuedConnection);
    }
    // Runs on the UI thread. It tests the state and not the stop flag, so a message the body
    // posted before terminate() can still arrive until the end is reported.
    void deliver(const QVariantMap& message) {
        if (state() == State::Running) Log::guarded([&] { received.dispatch(message); });
    }

protected:
    void sharedValueSet(const QString& name, const QVariant& value) override { m_shared->set(name, value); }
    QVariant sharedValueGet(const QString& name) const override { return m_shared->get(name); }

private:
    static constexpr unsigned long kStopWaitMs = 5000;
    // Has no parent, because a parent would destroy it along with the worker even while it still
    // runs, which QThread does not allow.
    QThread* m_thread = new QThread;  // owned; left behind only when its body hangs
    WorkerHost* m_host;
    std::shared_ptr<SharedValues> m_shared;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QList<QVariantMap> m_pending;
};

// Defined down here because the cast and deliver() need the complete InProcessWorker type.
void WorkerHost::send(const QVariantMap& message) {
    if (m_stop->load()) return;
    auto* ui = static_cast<InProcessWorker*>(m_ui);
    // The Worker waits for this thread before it goes, so it is alive here.
    QMetaObject::invokeMethod(ui, [ui, message] { ui->deliver(message); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------ helper process

class HelperProcessWorker : public Worker {
public:
    HelperProcessWorker(QString program, QStringList arguments, QObject* parent)
        : Worker(parent), m_program(std::move(program)), m_arguments(std::move(arguments)) {
        m_process = new QProcess(this);
        // Only stdout carries frames; what the helper writes to stderr passes through to this
        // process's stderr.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(m_process, &QProcess::readyReadStandardOutput, this, &HelperProcessWorker::onOutput);
        connect(m_process, &QProcess::finished, this, &HelperProcessWorker::onFinished);
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            // QProcess emits no finished signal for a program that never started, so the end has
            // to be reported here. Other errors are left to onFinished().
            if (e == QProcess::FailedToStart) {
                Log::error(kTag, QStringLiteral("Cannot start %1: %2").arg(m_program, m_process->errorString()));
                endWith(QStringLiteral("failed to start: ") + m_process->errorString());
            }
        });
    }
    ~HelperProcessWorker() override {
        if (m_process->state() != QProcess::NotRunning) {
            // Disconnected first, so that the kill and the wait below cannot call onFinished() on
            // an object that is being destroyed.
            m_process->disconnect(this);
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }

    void start() override {
        if (state() != State::NotStarted) return;
        setState(State::Running);
        m_process->start(m_program, m_arguments);
        // Shared values go ahead of the pending messages, so the helper has them when it handles
        // the first one. A name set several times before start() is sent once, with its latest
        // value.
        for (auto it = m_shared.constBegin(); it != m_shared.constEnd(); ++it) write(sharedFrame(it.key(), it.value()));
        for (const QVariantMap& m : std::exchange(m_pending, {})) write(messageFrame(m));
    }
    void terminate() override {
        if (state() == State::NotStarted) {
            m_pending.clear();
            endWith({});
            return;
        }
        if (state() != State::Running) return;
        // The state stays Running until onFinished() reports the end; meanwhile this flag stops
        // further writes and the dispatch of received messages.
        m_terminating = true;
        m_process->kill();
    }
    void send(const QVariantMap& message) override {
        if (state() == State::NotStarted) m_pending.append(message);
        else if (state() == State::Running && !m_terminating) write(messageFrame(message));
    }

protected:
    // Before start() the value is only stored, and start() sends it. While running, it is stored
    // and sent at once.
    void sharedValueSet(const QString& name, const QVariant& value) override {
        m_shared.insert(name, value);
        if (state() == State::Running && !m_terminating) write(sharedFrame(name, value));
    }
    QVariant sharedValueGet(const QString& name) const override { return m_shared.value(name); }

private:
    void write(const QByteArray& bytes) { m_process->write(bytes); }

    void onOutput() {
        m_buffer += m_process->readAllStandardOutput();
        QPointer<HelperProcessWorker> self(this);
        QList<QVariantMap> messages;
        // Shared values are stored during parsing, but messages are collected and dispatched
        // afterwards. A listener may delete this worker, and with it m_buffer, which takeFrames()
        // must not be using then. As a result, a listener also sees values whose frames came after
        // its message in the same batch.
        const bool good = takeFrames(m_buffer, [&](const QCborMap& m) {
            if (m.value(QStringLiteral("t")).toString() == QLatin1String("s"))
                m_shared.insert(m.value(QStringLiteral("n")).toString(), m.value(QStringLiteral("v")).toVariant());
            else
                messages.append(m.value(QStringLiteral("v")).toVariant().toMap());
        });
        for (const QVariantMap& msg : messages) {
            // Checked again for each message, since the previous listener may have deleted or
            // terminated the worker. self comes first because the other tests read members.
            if (!self || state() != State::Running || m_terminating) return;
            Log::guarded([&] { received.dispatch(msg); });
        }
        // Good frames ahead of the damaged one have been dispatched by now. The frame boundary is
        // lost after damage, so the helper is killed instead of reading on.
        if (self && !good && state() == State::Running) {
            Log::error(kTag, QStringLiteral("Damaged frame from %1; ending it").arg(m_program));
            m_damaged = true;
            m_terminating = true;
            m_process->kill();
        }
    }

    // The order of the tests matters: a damaged frame also sets m_terminating, and a killed
    // process is reported as a crash exit. Testing for a crash first would turn a requested end
    // into "crashed". An empty reason means a normal or requested end.
    void onFinished(int exitCode, QProcess::ExitStatus status) {
        if (m_damaged) endWith(QStringLiteral("damaged frame"));
        else if (m_terminating) endWith({});
        else if (status == QProcess::CrashExit) endWith(QStringLiteral("crashed"));
        else if (exitCode != 0) endWith(QStringLiteral("exited with code %1").arg(exitCode));
        else endWith({});
    }

    QString m_program;
    QStringList m_arguments;
    QProcess* m_process;
    QByteArray m_buffer;
    QVariantMap m_shared;
    QList<QVariantMap> m_pending;
    bool m_terminating = false;
    bool m_damaged = false;
};
}  // namespace

// ------------------------------------------------------------ Worker

Worker::Worker(QObject* parent) : QObject(parent) {}
Worker::~Worker() = default;

Worker* Worker::createInProcess(WorkerFactory factory, QObject* parent) { return new InProcessWorker(std::move(factory), parent); }

Worker* Worker::createHelperProcess(const QString& program, const QStringList& arguments, QObject* parent) {
    return new HelperProcessWorker(program, arguments, parent);
}

void Worker::setSharedValue(const QString& name, const QVariant& value) { sharedValueSet(name, value); }
QVariant Worker::sharedValue(const QString& name) const { return sharedValueGet(name); }

// The first call wins; later ones return without dispatching. The state changes before the
// dispatch, so listeners already see Finished, and no member is used after it, in case a listener
// deletes the worker.
void Worker::endWith(const QString& reason) {
    if (m_state == State::Finished) return;
    m_state = State::Finished;
    if (!reason.isEmpty()) Log::warn(kTag, QStringLiteral("Worker ended: %1").arg(reason));
    Log::guarded([&] { finished.dispatch(reason); });
}

// ------------------------------------------------------------ helper side

namespace {
class HelperSide : public WorkerContext {
public:
    explicit HelperSide(int frameFd) : m_fd(frameFd) {}
    void send(const QVariantMap& message) override { writeFrame(messageFrame(message)); }
    QVariant sharedValue(const QString& name) const override { return m_shared.value(name); }
    // Updates the helper's own copy and sends the value to the UI side, which stores it without
    // echoing it back.
    void setSharedValue(const QString& name, const QVariant& value) override {
        m_shared.insert(name, value);
        writeFrame(sharedFrame(name, value));
    }
    // Stores a value that came from the UI side; sending it again would only return it to where it
    // came from.
    void takeShared(const QString& name, const QVariant& value) { m_shared.insert(name, value); }

private:
    void writeFrame(const QByteArray& bytes) {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        // write() may take only part of the bytes, so the loop goes on from where it stopped: if
        // 40 of 100 are taken, the next call offers the remaining 60.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;  // the UI side is gone; stdin will close too
            }
            p += n;
            left -= n;
        }
    }
    int m_fd;
    QVariantMap m_shared;
};
}  // namespace

int runWorkerHelper(std::unique_ptr<WorkerBody> body) {
    // Frames go to a private copy of stdout; whatever else writes to stdout
    // (a library printing) lands on stderr instead of corrupting the channel.
    std::fflush(stdout);
    const int frameFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    HelperSide side(frameFd);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return 2;

    // Runs before the reader exists, so started() comes before any message. Values sent by the UI
    // side are not in the side's map yet; they arrive once the event loop runs.
    Log::guarded([&] { body->started(side); });

    // Reading blocks, so it has its own thread. That thread only cuts frames and posts them to
    // app's thread, where the body and the shared map are used without a lock.
    std::thread reader([app, &side, &body] {
        QByteArray buffer;
        bool damaged = false;
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // A frame may span several reads, or one read may hold several frames; buffer keeps
            // the remainder between passes.
            buffer.append(chunk, n);
            const bool good = takeFrames(buffer, [&](const QCborMap& m) {
                const bool shared = m.value(QStringLiteral("t")).toString() == QLatin1String("s");
                const QString name = m.value(QStringLiteral("n")).toString();
                const QVariant value = m.value(QStringLiteral("v")).toVariant();
                QMetaObject::invokeMethod(
                    app,
                    [&side, &body, shared, name, value] {
                        if (shared) side.takeShared(name, value);
                        else Log::guarded([&] { body->onMessage(value.toMap(), side); });
                    },
                    Qt::QueuedConnection);
            });
            if (!good) {
                Log::error(kTag, QStringLiteral("Damaged frame on stdin; ending"));
                damaged = true;
                break;
            }
        }
        // Posted instead of called directly, so frames queued earlier are handled first, and the
        // request is not lost if exec() has not started yet. End of input gives exit code 0,
        // damage gives 3; the UI side reports the latter as "exited with code 3".
        QMetaObject::invokeMethod(app, [damaged] { QCoreApplication::exit(damaged ? 3 : 0); }, Qt::QueuedConnection);
    });
    const int code = app->exec();
    // The reader refers to side and body, so it must end before either goes. It ends when stdin
    // closes or a frame is damaged.
    reader.join();
    // Destroyed while side and its descriptor still exist, so the body's destructor can still use
    // the context it was given.
    body.reset();
    ::close(frameFd);
    return code;
}
