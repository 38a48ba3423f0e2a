/*
 * Passes an operation on a container to the parts that forEachPart hands out, one after another. A
 * class made of parts therefore needs to override just forEachPart, and a part with parts of its
 * own passes the call on in turn. Without parts the calls do nothing, hasMarkups is false and the
 * layer list is empty.
 */
#include "readerlibrary/pubViewing/pages/IPageContainer.h"

void IPageContainer::forEachPart(const std::function<void(IPageContainer&)>&) const {}

void IPageContainer::showvector(bool) {
    // The flag stops here: parts are called with their default, false. showbitmap hands both of
    // its flags on.
    forEachPart([](IPageContainer& p) { p.showvector(); });
}
void IPageContainer::showbitmap(bool smooth, bool flag2) {
    forEachPart([&](IPageContainer& p) { p.showbitmap(smooth, flag2); });
}
void IPageContainer::showmarkups() {
    forEachPart([](IPageContainer& p) { p.showmarkups(); });
}
void IPageContainer::removeMarkups() {
    forEachPart([](IPageContainer& p) { p.removeMarkups(); });
}
void IPageContainer::unload() {
    forEachPart([](IPageContainer& p) { p.unload(); });
}
void IPageContainer::prepareForAnimation() {
    forEachPart([](IPageContainer& p) { p.prepareForAnimation(); });
}
void IPageContainer::prepareForZoom() {
    forEachPart([](IPageContainer& p) { p.prepareForZoom(); });
}
void IPageContainer::deleteCurrentAnnotations() {
    forEachPart([](IPageContainer& p) { p.deleteCurrentAnnotations(); });
}
void IPageContainer::freezeWebViews() {
    forEachPart([](IPageContainer& p) { p.freezeWebViews(); });
}
void IPageContainer::unfreezeWebViews() {
    forEachPart([](IPageContainer& p) { p.unfreezeWebViews(); });
}
void IPageContainer::resizeWebViews() {
    forEachPart([](IPageContainer& p) { p.resizeWebViews(); });
}
bool IPageContainer::hasMarkups() const {
    bool any = false;
    // Once a part has said yes, the later ones are still visited but no longer asked.
    forEachPart([&](IPageContainer& p) { any = any || p.hasMarkups(); });
    return any;
}
QList<PageLayer*> IPageContainer::getAnnotationLayers() {
    QList<PageLayer*> out;
    // The layers come out in the order of the parts.
    forEachPart([&](IPageContainer& p) { out += p.getAnnotationLayers(); });
    return out;
}
void IPageContainer::setOnDeck() {
    forEachPart([](IPageContainer& p) { p.setOnDeck(); });
}
void IPageContainer::setUnloaded() {
    forEachPart([](IPageContainer& p) { p.setUnloaded(); });
}
