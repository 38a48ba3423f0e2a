#pragma once
// The skins of the customer-look navigation bar's buttons: one picture
// (`image`) and nothing else. Pressed: the picture at alpha 0.5; disabled:
// the whole button at alpha 0.5. All but the back skin tint the white picture
// to the button's text colour once, when the skin is created.
#include "readerlibrary/skins/PictureSkin.h"

class MultiDpiImageSource;

class KolwenNavbarButtonSkin : public PictureSkin {
public:
    QSize minimumSize() const override { return {22, 22}; }
    void paint(QPainter& p, const QRect& rect) override;
    MultiDpiImageSource* image = nullptr;

protected:
    KolwenNavbarButtonSkin(MultiDpiImageSource* picture, bool tinted) : image(picture), m_tinted(tinted) {}
    void creationCompleted() override;

private:
    bool m_tinted;
};

class KolwenBackButtonNavbarSkin : public KolwenNavbarButtonSkin {
public:
    KolwenBackButtonNavbarSkin();
};
class KolwenThumbnailsNavbarButtonSkin : public KolwenNavbarButtonSkin {
public:
    KolwenThumbnailsNavbarButtonSkin();
};
class KolwenHelpNavbarButtonSkin : public KolwenNavbarButtonSkin {
public:
    KolwenHelpNavbarButtonSkin();
};
class KolwenTocNavbarButtonSkin : public KolwenNavbarButtonSkin {
public:
    KolwenTocNavbarButtonSkin();
};
class KolwenSinglePageFitWidthNavbarButtonSkin : public KolwenNavbarButtonSkin {
public:
    KolwenSinglePageFitWidthNavbarButtonSkin();
};
class KolwenDoublePageFitWidthNavbarButtonSkin : public KolwenNavbarButtonSkin {
public:
    KolwenDoublePageFitWidthNavbarButtonSkin();
};
