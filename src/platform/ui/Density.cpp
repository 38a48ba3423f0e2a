/*
 * Converts layout pixels to device pixels through one process-wide DPI setting; zero or less
 * restores 160, and halves round away from zero.
 */
#include "platform/ui/Density.h"
#include "platform/core/Runtime.h"
#include <cmath>

namespace {
int g_applicationDpi = 160;
}

int Density::applicationDpi() { return g_applicationDpi; }
void Density::setApplicationDpi(int dpi) { g_applicationDpi = dpi > 0 ? dpi : 160; }
qreal Density::scale() { return qreal(Runtime::dpiClass()) / qreal(g_applicationDpi); }
int Density::px(qreal layoutPixels) { return int(std::lround(layoutPixels * scale())); }
