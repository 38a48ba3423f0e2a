/*
 * Paints an arrow button's picture at a single opacity. Disabled and pressed share one test, so
 * both together still give 0.5, not 0.25.
 */
#include "readerlibrary/skins/ArrowButtonSkins.h"
#include "readerlibrary/assets/Assets.h"
#include <QPainter>

void ArrowButtonSkin::paint(QPainter& p, const QRect& rect) {
    p.save();
    if (isDisabled() || (isDown() && m_fadesWhenPressed)) p.setOpacity(0.5);
    drawPicture(p, img, rect, 1.0);
    p.restore();
}

NextButtonSkin::NextButtonSkin() : ArrowButtonSkin(Assets::nextMulti(), false) {}
PreviousButtonSkin::PreviousButtonSkin() : ArrowButtonSkin(Assets::previousMulti(), true) {}
