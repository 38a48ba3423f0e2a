#pragma once
// An image markup on the page: the picture file of its asset, stretched
// over the markup rectangle. It takes no taps (an image markup is never hit).
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"

class SimpleMarkupImage;

class MarkupImageComponent : public MarkupComponentBase {
    Q_OBJECT
public:
    using MarkupComponentBase::MarkupComponentBase;
    void onMarkupSet() override;
    bool handleClick(const QPointF&) override { return false; }
    void dispose() override;
    SimpleMarkupImage* image() const { return m_image; }

private:
    SimpleMarkupImage* m_image = nullptr;
};
