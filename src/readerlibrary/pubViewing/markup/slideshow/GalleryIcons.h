#pragma once
// The gallery's button pictures, drawn in a given colour (white, or the
// brand colour for an open panel's button).
#include <QColor>
#include <QIcon>

class GalleryIcons {
public:
    enum class Kind { Thumbnails, Caption, Previous, Next, Close };
    static QIcon make(Kind kind, QColor colour, int size = 26);
};
