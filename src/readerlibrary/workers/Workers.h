#pragma once
// The two worker programs the application carries. Each accessor yields a
// fresh copy of its program, from which a worker is created:
//
//   Worker* w = Worker::createInProcess(Workers::SwfWorker());
//
// The page-preview program also runs as the helper executable
// "kelbrin-preview-worker" (helperProgram()), so that a page that hangs the
// renderer can be ended by killing the process.
//
// A text message (a job's path) travels as a map with one key, TEXT.
#include "platform/core/Worker.h"
#include <QString>
#include <QVariantMap>

class Workers {
public:
    static inline const QString TEXT = QStringLiteral("text");

    static WorkerFactory SwfWorker();
    static WorkerFactory UnzipWorker();

    // Path of the preview helper program; empty when it is not installed, in
    // which case the preview worker runs in-process on a thread of its own.
    // Default: "kelbrin-preview-worker" beside the application.
    static QString helperProgram();
    static void setHelperProgram(const QString& path);

    static QVariantMap textMessage(const QString& text) { return {{TEXT, text}}; }
    // The text of a message, or a null QString when it carries none.
    static QString messageText(const QVariantMap& message);
};
