#pragma once
// A container made of page containers (a spread of two pages): the operations
// that mean the same for the whole as for each part go to every part in turn,
// in the order forEachPart gives. What differs for the whole (its size, where
// a tap lands, what its content measures) the group writes itself.
#include <functional>
#include "readerlibrary/pubViewing/pages/IPageContainer.h"

class PageContainerGroup : public IPageContainer {
public:
    // The vector movie of every part (each with its own default flag).
    void showvector(bool flag = false) override;
    void showbitmap(bool smooth = false, bool flag2 = false) override;
    void showmarkups() override;
    void removeMarkups() override;
    void unload() override;
    void prepareForAnimation() override;
    void prepareForZoom() override;
    void deleteCurrentAnnotations() override;
    void freezeWebViews() override;
    void unfreezeWebViews() override;
    void resizeWebViews() override;
    bool hasMarkups() const override;
    QList<PageLayer*> getAnnotationLayers() override;
    void setOnDeck() override;
    void setUnloaded() override;

protected:
    virtual void forEachPart(const std::function<void(IPageContainer&)>& f) const = 0;
};
