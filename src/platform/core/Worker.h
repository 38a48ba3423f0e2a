#pragma once
// A background worker that shares no objects with the UI thread. It talks
// through two one-way message channels (UI -> worker, worker -> UI) carrying
// QVariantMap messages of plain values, and a set of named shared values
// that either side may set and read.
//
// Two variants with the same interface:
// - in-process: the worker body runs on a thread of its own (unit tests,
//   light work);
// - helper process: the body runs in a separate program that speaks the
//   channels over its stdin/stdout, so that a body that hangs (a page that
//   never finishes rendering) can be killed with terminate().
//
// UI side:
//   Worker* w = Worker::createHelperProcess(helperPath, {}, this);
//   w->setSharedValue("dpiScale", 2.0);
//   w->received.add([](const QVariantMap& m) { ... });         // on the UI thread
//   w->finished.add([](const QString& why) { ... });           // ended or crashed
//   w->start();
//   w->send({{"swf", path}});
//
// Worker side (the helper program's main):
//   class Renderer : public WorkerBody {
//       void onMessage(const QVariantMap& m, WorkerContext& ctx) override {
//           ctx.send({{"done", m.value("swf")}});
//       }
//   };
//   int main(int argc, char** argv) {
//       QCoreApplication app(argc, argv);
//       return runWorkerHelper(std::make_unique<Renderer>());
//   }
// The helper ends when its stdin closes. The same body class can run
// in-process through Worker::createInProcess([] { return std::make_unique<Renderer>(); }).
//
// Messages sent before start() are kept and delivered in order once the
// worker runs. A helper's frames are length-prefixed CBOR; a frame longer
// than maxFrameBytes() ends the worker as damaged.
#include "platform/core/Signal.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

// What a worker body sees of its side of the channels.
class WorkerContext {
public:
    virtual ~WorkerContext() = default;
    // Sends a message on the worker -> UI channel.
    virtual void send(const QVariantMap& message) = 0;
    virtual QVariant sharedValue(const QString& name) const = 0;
    virtual void setSharedValue(const QString& name, const QVariant& value) = 0;
};

// The code that runs in the worker. Messages arrive one at a time, in order.
class WorkerBody {
public:
    virtual ~WorkerBody() = default;
    virtual void started(WorkerContext& ctx) {}
    virtual void onMessage(const QVariantMap& message, WorkerContext& ctx) = 0;
};
using WorkerFactory = std::function<std::unique_ptr<WorkerBody>()>;

class Worker : public QObject {
    Q_OBJECT
public:
    enum class State { NotStarted, Running, Finished };

    static Worker* createInProcess(WorkerFactory factory, QObject* parent = nullptr);
    static Worker* createHelperProcess(const QString& program, const QStringList& arguments = {},
                                       QObject* parent = nullptr);
    ~Worker() override;

    virtual void start() = 0;
    // Ends the worker: a helper process is killed at once; an in-process
    // worker stops after the message it is handling (messages still queued
    // are dropped). `finished` follows. Deleting a running worker ends it
    // too; an in-process body that does not return within 5 s is left
    // running on its thread rather than blocking the caller (use the helper
    // process wherever a body may hang).
    virtual void terminate() = 0;
    // Sends a message on the UI -> worker channel.
    virtual void send(const QVariantMap& message) = 0;

    void setSharedValue(const QString& name, const QVariant& value);
    QVariant sharedValue(const QString& name) const;

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }

    static qint64 maxFrameBytes() { return 64 * 1024 * 1024; }

    // Worker -> UI messages, delivered on the UI thread.
    Signal<const QVariantMap&> received;
    // Once, when the worker ended: empty text after terminate() or a normal
    // end, else what went wrong ("crashed", "damaged frame", ...).
    Signal<const QString&> finished;

protected:
    explicit Worker(QObject* parent);
    // Variant hooks for shared values.
    virtual void sharedValueSet(const QString& name, const QVariant& value) = 0;
    virtual QVariant sharedValueGet(const QString& name) const = 0;
    void setState(State s) { m_state = s; }
    void endWith(const QString& reason);

private:
    State m_state = State::NotStarted;
};

// Runs a worker body in a helper program, speaking the channels over
// stdin/stdout; returns the exit code when stdin closes.
int runWorkerHelper(std::unique_ptr<WorkerBody> body);
