#pragma once
// Chooses the splash picture by the screen's resolution (its longer side in
// pixels): over 960 the tablet picture, over 460 the high phone picture,
// else the low phone picture. The pictures are in the assets' "splash" folder.
#include "platform/ui/SplashScreen.h"

class SplashScreens : public SplashImageChooser {
public:
    static inline const QString SplashImageTablet = QStringLiteral("SplashImageTablet");
    static inline const QString SplashImageHighPhone = QStringLiteral("SplashImageHighPhone");
    static inline const QString SplashImageLowPhone = QStringLiteral("SplashImageLowPhone");

    // The picture's name for a resolution.
    static QString pictureFor(int resolution);
    QImage choose(double aspectRatio, int dpi, int resolution) override;
};
