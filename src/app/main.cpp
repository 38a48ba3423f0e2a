// Starts the reader: the application object with its splash, its four tabs
// and the lifecycle handled by AppEventHandler.
#include "platform/ui/GuardedApplication.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include <QGuiApplication>
#include <QScreen>
#include <unistd.h>

int main(int argc, char** argv) {
    // The web engine refuses to start its sandbox as root; it must be told
    // before it starts.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelbrin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelbrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    // The screen as the reader sees it. On a desktop the density class
    // follows the device pixel ratio, so layout sizes map 1:1 at ratio 1.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        Runtime::setScreenSize(screen->size() * screen->devicePixelRatio());
        Runtime::setScreenDpi(int(160 * screen->devicePixelRatio()));
    }

    KelbrinSoravelAndroid window;
    const QSize available = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                             : QSize(1024, 768);
    window.resize(available.boundedTo(QSize(1024, 768)));
    window.setWindowTitle(QStringLiteral("Kelbrin"));

    window.followRuntimeEvents();
    window.start();
    const int rc = app.exec();
    LocalStore::flushAll();
    return rc;
}
