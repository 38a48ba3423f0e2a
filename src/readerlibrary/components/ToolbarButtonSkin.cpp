#include "readerlibrary/components/ToolbarButtonSkin.h"
#include "readerlibrary/components/ToolbarButton.h"
#include <QPainter>

void ToolbarButtonSkin::creationCompleted() {
    auto* button = qobject_cast<ToolbarButton*>(host());
    if (button && !button->useTint) setTint(ColorTransform{});
    else PictureSkin::creationCompleted();
}

void ToolbarButtonSkin::paint(QPainter& p, const QRect& rect) {
    auto* button = qobject_cast<ToolbarButton*>(host());
    p.save();
    if (isDisabled()) p.setOpacity(0.5);
    // The rectangle has no fill of its own: the bar behind the button shows.
    drawPicture(p, button ? button->iconSource() : nullptr, rect, isDown() ? 0.5 : 1.0);
    p.restore();
}
