/*
 * Gives the first, middle and last buttons the same skin and paints the bar's ground, while each
 * button skin colours its label on state changes and darkens itself when pressed.
 */
#include "KelbrinTabBarSkin.h"
#include "utils/Colors.h"
#include <QPainter>

void KelbrinTabButtonSkin::commitCurrentState() {
    if (auto* b = qobject_cast<ButtonBarButton*>(host()))
        b->setLabelColor(isSelectedState(currentState()) ? Colors::BRAND_COLOR.get() : Colors::MAIN_TEXT_COLOR.get());
}

void KelbrinTabButtonSkin::drawBorder(QPainter& p, const QRect& rect) {
    // Black at alpha 40 of 255, about 16 percent, so the ground still shows through.
    if (isDownState(currentState())) p.fillRect(rect, QColor(0, 0, 0, 40));
}

KelbrinTabBarSkin::KelbrinTabBarSkin() {
    auto make = [] { return std::make_unique<KelbrinTabButtonSkin>(); };
    firstButton = make;
    middleButton = make;
    lastButton = make;
}

void KelbrinTabBarSkin::drawBackground(QPainter& p, const QSize& size) {
    p.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(Colors::MATERIAL_COLOR.get()));
    // Painted after the ground, which would otherwise cover it.
    p.fillRect(QRect(0, 0, size.width(), 1), QColor::fromRgb(0x989898));
}
