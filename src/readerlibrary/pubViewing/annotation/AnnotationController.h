#pragma once
// Gives the pages of the strip their annotation layers: when a page or
// spread becomes current, each of its pages shows its layer in annotation
// mode, or when annotations are enabled and shown and the page has stored
// annotations; the layers of pages that leave go. Annotation mode and the
// show-annotations switch show or remove the layers of the current pages;
// a shown layer takes pointer input exactly in annotation mode, and the
// layer shown last is AP.currentAnnotationLayer.
//
//   auto* annotations = new AnnotationController(strip, viewer);
//   annotations->annotationImported();   // after an import: redraw from the store
#include <QObject>
#include <QPointer>
#include "readerlibrary/pubViewing/annotation/AnnotationLayer.h"

class PageComponent;
class PageGroup;
class ViewerContext;

class AnnotationController : public QObject {
    Q_OBJECT
public:
    // The annotations of `strip` (never null; its viewer's context outlives the controller).
    explicit AnnotationController(PageGroup* strip, QObject* parent = nullptr);

    // The pages of the current page or spread, left first.
    QList<PageComponent*> currentPages() const;
    // Their layers; with create, a page without one gets it.
    QList<AnnotationLayer*> currentLayers(bool create = false);
    static AnnotationLayer* layerOf(PageComponent* page);

    // The current pages follow the rules again (the strip's page changed).
    void refresh();
    // Every layer of the current pages redraws from the store; pages without
    // one get it.
    void annotationImported();
    // Clears the current pages that have stored annotations.
    void deleteCurrentAnnotations();

private:
    AnnotationLayer* show(PageComponent* page);
    void remove(PageComponent* page);
    void modeChanged();
    void showAnnotationChanged();

    QPointer<PageGroup> m_strip;
    ViewerContext& m_viewer;
    QList<QPointer<PageComponent>> m_withLayers;
};
