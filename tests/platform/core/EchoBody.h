/*
 * Answers messages by their "cmd" text and echoes those with another or no command. The commands
 * let a test provoke a worker that hangs, a process that dies, reads and writes of shared values,
 * and stray text on stdout.
 */
#pragma once
// The worker body the worker tests run in-process and in the helper program.
#include "platform/core/Worker.h"
#include <QThread>
#include <cstdio>
#include <cstdlib>

class EchoBody : public WorkerBody {
public:
    void started(WorkerContext& ctx) override { ctx.send({{"hello", true}}); }
    void onMessage(const QVariantMap& m, WorkerContext& ctx) override {
        const QString cmd = m.value("cmd").toString();
        if (cmd == "hang") {
            for (;;) QThread::sleep(1);  // a render that never ends
        } else if (cmd == "crash") {
            // Ends the whole process, so it suits a worker that runs in the helper program.
            std::abort();
        } else if (cmd == "get") {
            ctx.send({{"name", m.value("name")}, {"value", ctx.sharedValue(m.value("name").toString())}});
        } else if (cmd == "set") {
            ctx.setSharedValue(m.value("name").toString(), m.value("value"));
            ctx.send({{"set", m.value("name")}});
        } else if (cmd == "print") {
            std::printf("stray output on stdout\n");
            std::fflush(stdout);
            ctx.send({{"printed", true}});
        } else {
            // A missing "n" counts as 0, so the reply says 1.
            QVariantMap reply = m;
            reply.insert("n", m.value("n").toInt() + 1);
            reply.insert("thread", QString::number(quintptr(QThread::currentThreadId())));
            ctx.send(reply);
        }
    }
};
