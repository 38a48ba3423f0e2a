#pragma once
// The skin of ToolbarButton: a rectangle and over it the button's icon `img`
// (the host's iconSource, followed as it changes). Pressed: the icon alone at
// alpha 0.5; disabled: the whole skin at alpha 0.5. The icon is tinted white
// to the inherited text colour when the host's useTint is on at creation,
// else shown in its own colours (the identity transform).
#include "readerlibrary/skins/PictureSkin.h"

class ToolbarButtonSkin : public PictureSkin {
public:
    QSize minimumSize() const override { return {48, 48}; }
    void paint(QPainter& p, const QRect& rect) override;

protected:
    void creationCompleted() override;
};
