// The page-preview helper: runs the preview worker program in a process of
// its own, speaking the worker channels over stdin/stdout, so that the reader
// can kill it when a page hangs the renderer.
#include "platform/core/Worker.h"
#include "readerlibrary/workers/SwfWorker.h"
#include <QGuiApplication>
#include <memory>

int main(int argc, char** argv) {
    // Drawing needs a GUI application (fonts), never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runWorkerHelper(std::make_unique<SwfWorker>());
}
