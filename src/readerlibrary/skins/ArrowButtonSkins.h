#pragma once
// The arrow skins of the store's picker: a rectangle and over it the arrow
// picture `img`, tinted white to the inherited text colour when created.
// Disabled: the whole skin at alpha 0.5. Pressed: PreviousButtonSkin fades to
// alpha 0.5, NextButtonSkin stays at full opacity.
#include "readerlibrary/skins/PictureSkin.h"

class MultiDpiImageSource;

class ArrowButtonSkin : public PictureSkin {
public:
    void paint(QPainter& p, const QRect& rect) override;
    // The arrow shown (a source of the picture catalogue).
    MultiDpiImageSource* img = nullptr;

protected:
    explicit ArrowButtonSkin(MultiDpiImageSource* picture, bool fadesWhenPressed)
        : img(picture), m_fadesWhenPressed(fadesWhenPressed) {}

private:
    bool m_fadesWhenPressed;
};

class NextButtonSkin : public ArrowButtonSkin {
public:
    NextButtonSkin();
};

class PreviousButtonSkin : public ArrowButtonSkin {
public:
    PreviousButtonSkin();
};
