/*
 * Turns the screen's resolution into a picture name and loads that PNG from the application
 * folder, leaving aspect ratio and dpi unused.
 */
#include "app/SplashScreens.h"
#include "platform/core/Runtime.h"
#include <QDir>

QString SplashScreens::pictureFor(int resolution) {
    // Both limits are exclusive: 960 still gives the high phone picture, 460 the low one.
    if (resolution > 960) return SplashImageTablet;
    if (resolution > 460) return SplashImageHighPhone;
    return SplashImageLowPhone;
}

QImage SplashScreens::choose(double, int, int resolution) {
    const QString file = QDir(Runtime::applicationDirectory())
                             .filePath(QStringLiteral("assets/splash/") + pictureFor(resolution) + QStringLiteral(".png"));
    return QImage(file);
}
