#pragma once
// The inherited text-colour style "color": a container sets it on itself as
// the widget property "color" (0xRRGGBB) and every control inside reads the
// nearest one up its parent chain, as labels and tinted icons do.
//
//   appBar->setProperty("color", 0x878787u);
//   quint32 c = TextColor::of(button);
#include <QWidget>

class TextColor {
public:
    TextColor() = delete;
    // The nearest "color" of the widget or its ancestors; the theme's main
    // text colour when none sets one.
    static quint32 of(const QWidget* widget);
    static void set(QWidget* widget, quint32 rgb);
};
