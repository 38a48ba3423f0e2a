#pragma once
// The look of the main tab bar until the themed border pictures exist: the
// theme's surface colour with a thin grey line along the top, labels in the
// brand colour while selected and in the main text colour otherwise. Colours
// are read when painting and at every state change, so the bar follows the
// theme once the account file has been applied.
#include "TabBar.h"

class KelbrinTabButtonSkin : public ButtonBarButtonSkin {
public:
    void commitCurrentState() override;
    void drawBorder(QPainter& painter, const QRect& rect) override;
};

class KelbrinTabBarSkin : public TabBarSkin {
public:
    KelbrinTabBarSkin();
    void drawBackground(QPainter& painter, const QSize& size) override;
};
