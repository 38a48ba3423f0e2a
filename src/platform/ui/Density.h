#pragma once
// Layout sizes are given in pixels at the application DPI (160 by default);
// the toolkit scales them by the running DPI class divided by that setting.
//
//   int h = Density::px(56);   // 56 at 160 dpi, 112 at 320 dpi
#include <QtGlobal>

class Density {
public:
    static int applicationDpi();
    static void setApplicationDpi(int dpi);
    // The running DPI class divided by the application DPI.
    static qreal scale();
    static int px(qreal layoutPixels);
};
