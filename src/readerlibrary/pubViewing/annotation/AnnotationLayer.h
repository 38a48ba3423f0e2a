#pragma once
// The ink and label layer over one page: highlighter, pen and eraser strokes
// drawn into one transparent bitmap of the layer's size, and text or symbol
// labels above it. Everything is kept in the annotation store (AnnotationStore)
// in page-image pixels: screen values divided by `scale` (the smaller of
// layer width / page width and layer height / page height), so the marks
// follow the page image at any size. The layer builds itself from the store
// whenever it reaches a scene or changes size.
//
// On a page component the layer lies over the fitted page image in the
// component's units (its parent, the component's layer root, counts in
// page-image pixels); it takes pointer input only in annotation mode. Tests
// use it alone: setPage, setLayerSize, add it to a scene.
//
// Modes come from AP: drawing mode (a press draws a stroke), text mode (a tap
// places a label; a tap on a label selects it, a press on the selected one
// moves it, a double tap edits a text label).
#include <QGraphicsObject>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include "readerlibrary/annExport/AnnotationStore.h"
#include "readerlibrary/annExport/StrokeRecord.h"
#include "readerlibrary/pubViewing/issue/PageModel.h"
#include "readerlibrary/pubViewing/pages/PageLayer.h"

struct AnnotationTool;
class AnnotationLabel;
class LocalStore;
class PageComponent;
class TextEntryCallout;
class ViewerContext;
class QWidget;

class AnnotationLayer : public QGraphicsObject, public PageLayer {
    Q_OBJECT
public:
    // A layer of the viewer of `viewer` (which outlives it), kept in the
    // viewer's annotation store.
    explicit AnnotationLayer(ViewerContext& viewer, PageModelPtr page = {}, PageComponent* component = nullptr);
    ~AnnotationLayer() override;

    // PageLayer
    Kind kind() const override { return Kind::Annotations; }
    QGraphicsItem* item() override { return this; }
    void setCurrent(bool current) override;
    void clear() override;

    PageModelPtr page() const { return m_page; }
    void setPage(PageModelPtr page);
    double scale() const;
    QSizeF layerSize() const { return m_size; }
    // Sizes the layer (component units); a new size rebuilds it.
    void setLayerSize(const QSizeF& size);
    // Places and sizes the layer over its component's fitted page image.
    void syncToComponent();
    // Pointer input on (annotation mode) or off.
    void setInputEnabled(bool enabled);
    bool inputEnabled() const { return m_inputEnabled; }

    void enableTextModeListeners() { m_textListeners = true; }
    void disableTextModeListeners() { m_textListeners = false; }
    void deleteLabel(QObject* label);
    // Draws the stored strokes again and rebuilds the labels (after an import).
    void annotationImported();

    AnnotationPageKey storeKey() const;
    const QImage& ink() const { return m_ink; }
    QList<AnnotationLabel*> labels() const { return m_labels; }
    QList<AnnotationLabel*> symbols() const;
    AnnotationLabel* labelByUid(const QString& uid) const;
    // The text entry callout while one is open.
    TextEntryCallout* textEntryCallout() const;
    bool strokeInProgress() const { return m_drawing; }

    // The label's handlers (AnnotationLabel forwards its input here).
    bool labelPressed(AnnotationLabel* label, const QPointF& posInLabel);
    void labelDragged(AnnotationLabel* label, const QPointF& posInLayer);
    void labelReleased(AnnotationLabel* label);
    bool labelDoubleClicked(AnnotationLabel* label);
    void selectLabel(AnnotationLabel* label);
    void deselectAll();

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

private:
    void build();
    void drawSavedHighlighterPaths();
    void addSavedTextLabels();
    void removeAllLabels();
    void finishStroke(const QPointF& releasePoint);
    void placeLabel(const QPointF& tapPoint);
    // Moves a label so that it lies wholly on the page.
    void keepInside(AnnotationLabel* label);
    AnnotationLabel* makeLabel(const QString& uid);
    void openTextEntry(AnnotationLabel* label, bool isNew);
    QWidget* makeAnchor(AnnotationLabel* label);
    void storeLabel(AnnotationLabel* label);
    void drawShape(QPainter& p, const QPainterPath& path, const AnnotationTool& tool, quint32 rgb, double width,
                   bool dot, const QPointF& dotCentre) const;

    PageModelPtr m_page;
    QPointer<QObject> m_componentGuard;
    PageComponent* m_component = nullptr;
    ViewerContext& m_viewer;
    AnnotationStore m_store;
    QSizeF m_size;
    QImage m_ink;
    bool m_inputEnabled = false;
    bool m_textListeners = true;
    bool m_current = true;
    int m_listenerContextId = 0;
    QObject* m_listenerContext = nullptr;
    QList<AnnotationLabel*> m_labels;

    // The stroke in progress.
    bool m_drawing = false;
    const AnnotationTool* m_tool = nullptr;  // from the tools list
    quint32 m_color = 0;
    double m_width = 0;  // on screen
    QPainterPath m_live;
    QPointF m_lastPoint;
    StrokeRecord m_stroke;  // as it will be stored, in page-image pixels
    // A tap in text mode.
    bool m_textPress = false;
    // The label being moved.
    AnnotationLabel* m_moving = nullptr;
    QPointF m_grabOffset;
    QPointer<TextEntryCallout> m_callout;
    QPointer<QWidget> m_anchor;
};
