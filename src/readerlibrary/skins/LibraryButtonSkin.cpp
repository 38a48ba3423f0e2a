/*
 * Paints two pictures side by side in one row, leaving the scaling, centring and tinting to
 * PictureSkin::drawPicture().
 */
#include "readerlibrary/skins/LibraryButtonSkin.h"
#include "platform/ui/Density.h"
#include "readerlibrary/assets/Assets.h"
#include <QPainter>

LibraryButtonSkin::LibraryButtonSkin() : image(Assets::bookshelfMulti()), image2(Assets::nextMulti()) {}

void LibraryButtonSkin::paint(QPainter& p, const QRect& rect) {
    p.save();
    if (isDown() || isDisabled()) p.setOpacity(0.5);
    // The bookshelf takes the left part of the row, the arrow the rest.
    const int arrowWidth = qMin(rect.width() / 3, Density::px(24));
    drawPicture(p, image, QRect(rect.x(), rect.y(), rect.width() - arrowWidth, rect.height()), 1.0);
    // QRect::right() is x + width - 1, so the + 1 keeps the boxes touching: with x 0, width 90 and
    // arrowWidth 24 the arrow starts at 66.
    drawPicture(p, image2, QRect(rect.right() + 1 - arrowWidth, rect.y(), arrowWidth, rect.height()), 1.0);
    p.restore();
}
