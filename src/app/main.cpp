// Starts the reader: the application object with its splash, its four tabs
// and the lifecycle handled by AppEventHandler. One reader runs per storage
// folder: a later start hands its arguments (a file to open) to the running
// one and ends.
#include "platform/ui/GuardedApplication.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/SingleInstanceGuard.h"
#include "platform/ui/FirstFrame.h"
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {
// The arguments as the running reader must see them: a relative file path
// is made absolute here, since the running reader has another working folder.
QStringList invocationArguments(const QStringList& arguments) {
    QStringList out;
    for (const QString& a : arguments) {
        const bool address = QUrl(a).scheme().size() > 1;
        out.append(a.isEmpty() || a.startsWith(QLatin1Char('-')) || address || QDir::isAbsolutePath(a)
                       ? a
                       : QDir::current().absoluteFilePath(a));
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    HeapTuning::mergeFreedBlocksAtOnce();
    // The web engine refuses to start its sandbox as root; it must be told
    // before it starts.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The window is drawn through the graphics path the web views need from
    // its first frame: they join it after that frame, and a window drawn
    // otherwise would have to be made anew for them (a black flash).
    // Only on a real display: the offscreen and minimal platforms have no
    // such path, and the window would not be drawn at all.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool realDisplay = !platform.startsWith("offscreen") && !platform.startsWith("minimal");
    if (realDisplay && !qEnvironmentVariableIsSet("QT_WIDGETS_RHI")) qputenv("QT_WIDGETS_RHI", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelbrin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelbrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    const QStringList arguments = invocationArguments(QCoreApplication::arguments().mid(1));
    SingleInstanceGuard instance(Runtime::storageDirectory());
    switch (instance.claim(arguments)) {
        case SingleInstanceGuard::Role::Primary: break;
        case SingleInstanceGuard::Role::Secondary: return 0;
        case SingleInstanceGuard::Role::Failed:
            std::fprintf(stderr, "Kelbrin is already running for %s but does not answer.\n",
                         qPrintable(QDir::toNativeSeparators(Runtime::storageDirectory())));
            return 1;
    }

    // The screen as the reader sees it. On a desktop the density class
    // follows the device pixel ratio, so layout sizes map 1:1 at ratio 1.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        Runtime::setScreenSize(screen->size() * screen->devicePixelRatio());
        Runtime::setScreenDpi(int(160 * screen->devicePixelRatio()));
    }

    // The window paints its splash first; its tabs' screens and the web
    // engine are made after that first frame.
    FirstFrame::hold();
    KelbrinSoravelAndroid window;
    const QSize available = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                             : QSize(1024, 768);
    window.resize(available.boundedTo(QSize(1024, 768)));
    window.setWindowTitle(QStringLiteral("Kelbrin"));

    window.followRuntimeEvents();
    window.start();
    // The file this start was asked to open, then those of later starts.
    if (!arguments.isEmpty()) Runtime::fireInvoke(arguments);
    QObject::connect(&instance, &SingleInstanceGuard::argumentsReceived, &window, [&window](const QStringList& later) {
        window.raise();
        window.activateWindow();
        GuardedApplication::runGuarded([&later] { Runtime::fireInvoke(later); });
    });
    const int rc = app.exec();
    LocalStore::flushAll();
    return rc;
}
