#pragma once
// The pictures, border pictures and movies of the UI kit, drawn at build time
// and compiled into the library: PNG icons ("back160.png"), SVG border
// pictures ("FolarioButtonBarFirstButton_up.svg") and page movies
// ("kolwenLogo.swf"), and the icon font ("fontawesome-webfont.ttf"), looked
// up by file name.
#include <QByteArray>
#include <QString>
#include <QStringList>

class KitPictures {
public:
    KitPictures() = delete;
    // The bytes of a picture (shared, not copied); empty when there is none.
    static QByteArray data(const QString& name);
    static QStringList names();
};
