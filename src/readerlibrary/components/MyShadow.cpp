/*
 * Black at 64 of 255 is about 0.25; Density::px scales offset and blur once, at construction.
 */
#include "readerlibrary/components/MyShadow.h"
#include "platform/ui/Density.h"

MyShadow::MyShadow(QObject* parent) : QGraphicsDropShadowEffect(parent) {
    setColor(QColor(0, 0, 0, 64));
    setOffset(0, Density::px(4));
    setBlurRadius(Density::px(8));
}
