/*
 * Hands a call made on a compound container on to its parts through forEachPart, which the
 * concrete group supplies. Commands are repeated on the parts in that order, while the two queries
 * fold the answers into one result. No state is kept here, so a group without parts does nothing,
 * reports no markups and returns an empty list.
 */
#include "readerlibrary/pubViewing/pages/PageContainerGroup.h"

void PageContainerGroup::showvector(bool) {
    forEachPart([](IPageContainer& p) { p.showvector(); });
}
void PageContainerGroup::showbitmap(bool smooth, bool flag2) {
    forEachPart([&](IPageContainer& p) { p.showbitmap(smooth, flag2); });
}
void PageContainerGroup::showmarkups() {
    forEachPart([](IPageContainer& p) { p.showmarkups(); });
}
void PageContainerGroup::removeMarkups() {
    forEachPart([](IPageContainer& p) { p.removeMarkups(); });
}
void PageContainerGroup::unload() {
    forEachPart([](IPageContainer& p) { p.unload(); });
}
void PageContainerGroup::prepareForAnimation() {
    forEachPart([](IPageContainer& p) { p.prepareForAnimation(); });
}
void PageContainerGroup::prepareForZoom() {
    forEachPart([](IPageContainer& p) { p.prepareForZoom(); });
}
void PageContainerGroup::deleteCurrentAnnotations() {
    forEachPart([](IPageContainer& p) { p.deleteCurrentAnnotations(); });
}
void PageContainerGroup::freezeWebViews() {
    forEachPart([](IPageContainer& p) { p.freezeWebViews(); });
}
void PageContainerGroup::unfreezeWebViews() {
    forEachPart([](IPageContainer& p) { p.unfreezeWebViews(); });
}
void PageContainerGroup::resizeWebViews() {
    forEachPart([](IPageContainer& p) { p.resizeWebViews(); });
}
bool PageContainerGroup::hasMarkups() const {
    bool any = false;
    // The loop cannot stop early, so once a part has said yes the short circuit merely spares the
    // others the question.
    forEachPart([&](IPageContainer& p) { any = any || p.hasMarkups(); });
    return any;
}
QList<PageLayer*> PageContainerGroup::getAnnotationLayers() {
    QList<PageLayer*> out;
    // Layers are appended part by part, so the list follows forEachPart's order.
    forEachPart([&](IPageContainer& p) { out += p.getAnnotationLayers(); });
    return out;
}
void PageContainerGroup::setOnDeck() {
    forEachPart([](IPageContainer& p) { p.setOnDeck(); });
}
void PageContainerGroup::setUnloaded() {
    forEachPart([](IPageContainer& p) { p.setUnloaded(); });
}
