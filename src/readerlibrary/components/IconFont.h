#pragma once
// The icon font of the reader (Font Awesome 4, family "FontAwesome"), from
// Debian's fonts-font-awesome, compiled into the reader at build time so that
// no device needs it installed. Loaded into the application once.
#include <QFont>
#include <QString>

class IconFont {
public:
    IconFont() = delete;
    static QString family();
    static QFont font(int pixelSize);
};
