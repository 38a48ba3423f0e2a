/*
 * Decides which pages of the strip's current page or spread carry an annotation layer, and makes
 * or removes those layers. A page change runs refresh, the two application events run narrower
 * passes over the same pages, and these passes end in show or remove for each page. A new layer is
 * handed over to its page, while m_withLayers remembers the pages served here so that refresh can
 * find those that have left the screen.
 */
#include "readerlibrary/pubViewing/annotation/AnnotationController.h"
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/pubViewing/pages/PageSpreadComponent.h"
#include "readerlibrary/utils/AP.h"

AnnotationController::AnnotationController(PageGroup* strip, QObject* parent)
    : QObject(parent), m_strip(strip), m_viewer(strip->viewerContext()) {
    connect(strip, &PageGroup::currentPageChanged, this, [this] { refresh(); });
    AP* ap = m_viewer.ap();
    listen(
        ap, AP::IN_ANNOTATION_MODE_CHANGE, [this](Event&) { modeChanged(); }, this);
    listen(
        ap, AP::SHOW_ANNOTATION_CHANGE, [this](Event&) { showAnnotationChanged(); }, this);
    // The strip may already stand on a page, and a change signalled before this connection would
    // be missed.
    refresh();
}

QList<PageComponent*> AnnotationController::currentPages() const {
    QList<PageComponent*> out;
    if (!m_strip) return out;
    IPageContainer* c = m_strip->getCurrentPageContainer();
    // A side of a spread without a page model is skipped, as is a single page without one, so
    // callers may use page() unchecked.
    if (auto* spread = dynamic_cast<PageSpreadComponent*>(c)) {
        for (PageComponent* side : {spread->leftside(), spread->rightside()})
            if (side && side->page()) out.append(side);
    } else if (auto* page = dynamic_cast<PageComponent*>(c); page && page->page()) {
        out.append(page);
    }
    return out;
}

AnnotationLayer* AnnotationController::layerOf(PageComponent* page) {
    if (!page) return nullptr;
    for (PageLayer* l : page->layers())
        if (l->kind() == PageLayer::Kind::Annotations) return static_cast<AnnotationLayer*>(l);
    return nullptr;
}

QList<AnnotationLayer*> AnnotationController::currentLayers(bool create) {
    QList<AnnotationLayer*> out;
    for (PageComponent* p : currentPages())
        if (AnnotationLayer* l = create ? show(p) : layerOf(p)) out.append(l);
    return out;
}

AnnotationLayer* AnnotationController::show(PageComponent* page) {
    AnnotationLayer* layer = layerOf(page);
    if (!layer) {
        auto made = std::make_unique<AnnotationLayer>(m_viewer, page->page(), page);
        layer = made.get();
        page->addLayer(std::move(made));
        // The layer only picks up its size and builds its content once it is current, so a page
        // that does not count as current has it switched on here.
        if (!page->pageIsCurrent()) layer->setCurrent(true);
        if (!m_withLayers.contains(page)) m_withLayers.append(page);
    } else {
        layer->setCurrent(true);
    }
    layer->setInputEnabled(m_viewer.ap()->inAnnotationMode());
    // For a spread, refresh calls this for the left page and then the right, so when both get a
    // layer the right one ends up as the current layer.
    m_viewer.ap()->currentAnnotationLayer = layer;
    return layer;
}

void AnnotationController::remove(PageComponent* page) {
    if (!page) return;
    page->removeLayers(PageLayer::Kind::Annotations);
    m_withLayers.removeAll(page);
}

void AnnotationController::refresh() {
    const QList<PageComponent*> current = currentPages();
    // Pages that left the screen lose their layers.
    const auto tracked = m_withLayers;
    // The loop runs over a copy because remove() changes m_withLayers. A page already destroyed
    // reads as null, which remove() ignores, so the second removal is what drops its entry.
    for (const QPointer<PageComponent>& p : tracked)
        if (!p || !current.contains(p.data())) remove(p.data()), m_withLayers.removeAll(p);
    AP* ap = m_viewer.ap();
    for (PageComponent* p : current) {
        const bool wanted =
            ap->inAnnotationMode() ||
            (ap->annotationEnabled.get() && ap->showAnnotation.get() && p->page()->hasAnnotations());
        if (wanted)
            show(p);
        else
            remove(p);
    }
}

void AnnotationController::modeChanged() {
    AP* ap = m_viewer.ap();
    for (PageComponent* p : currentPages()) {
        // Stored annotations are not asked about here, so with showAnnotation on an empty page
        // gets a layer too.
        if (ap->inAnnotationMode() || ap->showAnnotation.get())
            show(p);
        else
            remove(p);
    }
}

void AnnotationController::showAnnotationChanged() {
    AP* ap = m_viewer.ap();
    for (PageComponent* p : currentPages()) {
        if (ap->showAnnotation.get())
            show(p);
        else
            remove(p);
    }
}

void AnnotationController::annotationImported() {
    for (AnnotationLayer* l : currentLayers(true)) l->annotationImported();
}

void AnnotationController::deleteCurrentAnnotations() {
    if (!m_strip) return;
    if (IPageContainer* c = m_strip->getCurrentPageContainer()) c->deleteCurrentAnnotations();
}
