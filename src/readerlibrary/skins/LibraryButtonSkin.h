#pragma once
// The skin of the app bar's library button: a row of two pictures, `image`
// (the bookshelf) and `image2` (a forward arrow), both tinted white to the
// inherited text colour when created. Pressed and disabled: the whole skin at
// alpha 0.5.
#include "readerlibrary/skins/PictureSkin.h"

class MultiDpiImageSource;

class LibraryButtonSkin : public PictureSkin {
public:
    LibraryButtonSkin();
    QSize minimumSize() const override { return {22, 22}; }
    void paint(QPainter& p, const QRect& rect) override;

    MultiDpiImageSource* image = nullptr;
    MultiDpiImageSource* image2 = nullptr;
};
