/*
 * Draws the navigation bar buttons, each from one catalogue picture. The constructors fix the
 * picture and whether it is tinted; creationCompleted() settles the tint once, and paint() then
 * varies only the opacity with the button's state.
 */
#include "readerlibrary/skins/KolwenNavbarButtonSkins.h"
#include "readerlibrary/assets/Assets.h"
#include <QPainter>

void KolwenNavbarButtonSkin::creationCompleted() {
    // The base class step runs only for tinted skins. The back skin sets a default ColorTransform
    // instead, so its picture does not take the text colour.
    if (m_tinted) PictureSkin::creationCompleted();
    else setTint(ColorTransform{});
}

void KolwenNavbarButtonSkin::paint(QPainter& p, const QRect& rect) {
    p.save();
    if (isDisabled()) p.setOpacity(0.5);
    drawPicture(p, image, rect, isDown() ? 0.5 : 1.0);
    p.restore();
}

KolwenBackButtonNavbarSkin::KolwenBackButtonNavbarSkin() : KolwenNavbarButtonSkin(Assets::backMulti(), false) {}
KolwenThumbnailsNavbarButtonSkin::KolwenThumbnailsNavbarButtonSkin()
    : KolwenNavbarButtonSkin(Assets::index2Multi(), true) {}
KolwenHelpNavbarButtonSkin::KolwenHelpNavbarButtonSkin() : KolwenNavbarButtonSkin(Assets::hilfeNavMulti(), true) {}
KolwenTocNavbarButtonSkin::KolwenTocNavbarButtonSkin() : KolwenNavbarButtonSkin(Assets::index1Multi(), true) {}
KolwenSinglePageFitWidthNavbarButtonSkin::KolwenSinglePageFitWidthNavbarButtonSkin()
    : KolwenNavbarButtonSkin(Assets::single_pageMulti(), true) {}
KolwenDoublePageFitWidthNavbarButtonSkin::KolwenDoublePageFitWidthNavbarButtonSkin()
    : KolwenNavbarButtonSkin(Assets::double_pageMulti(), true) {}
