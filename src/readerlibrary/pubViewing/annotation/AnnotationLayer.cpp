/*
 * Shows and edits the strokes and labels of one page and keeps them in the annotation store.
 * Strokes are painted into the bitmap m_ink, while labels are child items listed in m_labels;
 * build recreates both from the store once the layer has a size. Stored strokes and font sizes are
 * in page-image units and label positions are fractions of the layer, so they fit whatever size
 * the page is shown at. Presses on the layer become strokes or new labels, and presses on a label
 * arrive through the label methods, with selectLabel as the step that saves. The selected label is
 * shared between layers through AP, so a layer that deletes labels must also clear it there.
 */
#include "readerlibrary/pubViewing/annotation/AnnotationLayer.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/annExport/StrokeRecord.h"
#include <algorithm>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <cmath>
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/pubViewing/annotation/AnnotationLabel.h"
#include "readerlibrary/pubViewing/annotation/TextEntryCallout.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/pubViewing/pages/PageComponent.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"

namespace {
// Keys of a stored label record. Labels already in the store are read by these names, so changing
// one loses that value for them.
const QString kUid = QStringLiteral("uid");
const QString kText = QStringLiteral("text");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kFontSize = QStringLiteral("fontSize");
const QString kIsSymbol = QStringLiteral("isSymbol");
const QString kColor = QStringLiteral("color");
const QString kFontFamily = QStringLiteral("fontFamily");
const QString kIconFont = QStringLiteral("FontAwesome");

int g_labelCounter = 0;  // run-time label identifiers, unique for the process

double number(const QVariant& v) { return StrokeRecord::numberOf(v); }
}  // namespace

AnnotationLayer::AnnotationLayer(ViewerContext& viewer, PageModelPtr page, PageComponent* component)
    : m_page(std::move(page)),
      m_componentGuard(component),
      m_component(component),
      m_viewer(viewer),
      m_store(viewer.annotations()) {
    setAcceptedMouseButtons(Qt::NoButton);
    m_listenerContext = new QObject(this);
    AP* ap = m_viewer.ap();
    // Only switching a mode off ends the selection; switching one on leaves it alone.
    auto onModeOff = [this](bool on) {
        if (!on) deselectAll();
    };
    listen(
        ap, AP::DRAWING_MODE_CHANGE, [ap, onModeOff](Event&) { onModeOff(ap->drawingMode.get()); },
        m_listenerContext);
    listen(
        ap, AP::TEXT_MODE_CHANGE, [ap, onModeOff](Event&) { onModeOff(ap->textMode.get()); },
        m_listenerContext);
}

AnnotationLayer::~AnnotationLayer() {
    // Comes first because the handler for closing works on m_labels and m_anchor, which are still
    // intact here.
    if (m_callout) m_callout->close(false);
    // The anchor is a child of the view's viewport, so it would not go with the layer by itself.
    delete m_anchor;
    AP* ap = m_viewer.ap();
    // A selected label goes with its layer.
    if (auto* l = qobject_cast<AnnotationLabel*>(ap->selectedLabel); l && m_labels.contains(l))
        ap->selectedLabel = nullptr;
    if (ap->currentAnnotationLayer == this) ap->currentAnnotationLayer = nullptr;
}

void AnnotationLayer::setPage(PageModelPtr page) {
    m_page = std::move(page);
    build();
}

AnnotationPageKey AnnotationLayer::storeKey() const {
    // The publication and section are held weakly, so a part whose owner is gone stays unset.
    // Callers must check isValid() before they use the key with the store.
    AnnotationPageKey key;
    if (!m_page) return key;
    if (auto pub = m_page->pub.lock(); pub && pub->pubmodel()) key.guid = pub->pubmodel()->guid();
    if (auto section = m_page->section.lock()) key.section = section->name;
    key.page = QString::number(m_page->pageInSection);
    return key;
}

double AnnotationLayer::scale() const {
    // Layer units per page-image pixel: a page of 1000 by 1500 in a layer of 500 by 750 gives 0.5.
    // Where no usable factor exists the result is 1, so callers may divide by it without a check.
    if (!m_page || m_page->jpgWidth <= 0 || m_page->jpgHeight <= 0) return 1;
    const double s = std::min(m_size.width() / m_page->jpgWidth, m_size.height() / m_page->jpgHeight);
    return std::isfinite(s) && s > 0 ? s : 1;
}

void AnnotationLayer::setLayerSize(const QSizeF& size) {
    // An unchanged size must not rebuild, since a rebuild replaces the label items and ends the
    // selection.
    if (size == m_size) return;
    prepareGeometryChange();
    m_size = size;
    build();
}

void AnnotationLayer::syncToComponent() {
    if (!m_componentGuard || !m_component) return;
    const double ratio = m_component->ratio();
    if (ratio <= 0) return;
    // The parent counts in page-image pixels; the layer in component units.
    setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    // At a ratio of 0.5 the transform is 2, so 500 layer units cover 1000 units of the parent.
    const QRectF box = m_component->imageBox();
    setLayerSize(box.size());
}

void AnnotationLayer::setCurrent(bool current) {
    m_current = current;
    if (current) {
        setVisible(true);
        syncToComponent();
        // syncToComponent builds only when the size changes, so a layer that still has no ink is
        // built here.
        if (m_ink.isNull()) build();
        return;
    }
    // On deck: nothing shows and the ink bitmap is given back.
    deselectAll();
    if (m_callout) m_callout->close(false);
    // Input stays off when the layer becomes current again, until someone calls setInputEnabled;
    // AnnotationController::show does that.
    setInputEnabled(false);
    removeAllLabels();
    m_ink = QImage();
    // With the size emptied, the next syncToComponent sees a change and loads strokes and labels
    // from the store again.
    m_size = QSizeF();
    setVisible(false);
}

void AnnotationLayer::setInputEnabled(bool enabled) {
    m_inputEnabled = enabled;
    setAcceptedMouseButtons(enabled ? Qt::LeftButton : Qt::NoButton);
    for (AnnotationLabel* l : m_labels) l->setAcceptedMouseButtons(enabled ? Qt::LeftButton : Qt::NoButton);
}

QVariant AnnotationLayer::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Strokes are not drawn while the layer is outside a scene, so entering one needs another
    // build. The change is also reported on leaving, when scene() is null.
    if (change == ItemSceneHasChanged && scene()) build();
    return QGraphicsObject::itemChange(change, value);
}

// ---- building ----

void AnnotationLayer::build() {
    // Nothing can be built without a size. With a page set, a rebuild deletes the label items and
    // makes new ones from the store, so label pointers do not survive it and a label not yet
    // stored is lost.
    if (m_size.width() <= 0 || m_size.height() <= 0) return;
    // Rounded up so that a fractional edge still has pixels: a width of 500.2 gives 501.
    m_ink = QImage(std::max(1, int(std::ceil(m_size.width()))), std::max(1, int(std::ceil(m_size.height()))),
                   QImage::Format_ARGB32_Premultiplied);
    m_ink.fill(Qt::transparent);
    drawSavedHighlighterPaths();
    addSavedTextLabels();
    setInputEnabled(m_inputEnabled);
    update();
}

void AnnotationLayer::drawShape(QPainter& p, const QPainterPath& path, const AnnotationTool& tool, quint32 rgb,
                                double width, bool dot, const QPointF& dotCentre) const {
    // When erasing, only the alpha matters: DestinationOut takes away existing ink in proportion
    // to it, and the black never shows.
    QColor c = tool.erases ? QColor(Qt::black) : QColor::fromRgb(rgb & 0xFFFFFF);
    c.setAlphaF(tool.alpha);
    p.setCompositionMode(tool.erases ? QPainter::CompositionMode_DestinationOut
                                     : QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The width is the dot's diameter, so a width of 10 gives a radius of 5.
        p.drawEllipse(dotCentre, width / 2, width / 2);
        return;
    }
    QPen pen(c, width);
    pen.setCapStyle(tool.cap);
    pen.setJoinStyle(tool.join);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void AnnotationLayer::drawSavedHighlighterPaths() {
    if (!m_page) return;
    m_ink.fill(Qt::transparent);
    const AnnotationPageKey key = storeKey();
    if (!key.isValid() || !scene()) return;
    const QList<StrokeRecord> strokes = m_store.strokeRecords(key);
    if (strokes.isEmpty()) return;
    const double s = scale();
    QPainter p(&m_ink);
    // Strokes are replayed in stored order, because an eraser stroke may only cut into the ink
    // laid down before it.
    for (const StrokeRecord& stroke : strokes) {
        const QList<QPointF>& points = stroke.points;
        if (points.isEmpty()) continue;  // a record without a point draws nothing
        // Stored points are in page-image units: (200, 100) at a scale of 0.5 is drawn at (100,
        // 50). The pen width is scaled in the same way.
        QPainterPath path(points.first() * s);
        for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i] * s);
        drawShape(p, path, AnnotationTools::strokeStyle(stroke.tool), stroke.color, stroke.width * s,
                  stroke.isDot(), points.first() * s);
    }
}

void AnnotationLayer::removeAllLabels() {
    AP* ap = m_viewer.ap();
    for (AnnotationLabel* l : std::as_const(m_labels)) {
        // Cleared before the delete, so that AP is not left with a selection that no longer
        // exists.
        if (ap->selectedLabel == l) ap->selectedLabel = nullptr;
        delete l;
    }
    m_labels.clear();
    m_moving = nullptr;
}

AnnotationLabel* AnnotationLayer::makeLabel(const QString& uid) {
    auto* label =
        new AnnotationLabel(this, uid.isEmpty() ? QStringLiteral("L%1").arg(++g_labelCounter) : uid);
    label->setZValue(1);
    label->setAcceptedMouseButtons(m_inputEnabled ? Qt::LeftButton : Qt::NoButton);
    m_labels.append(label);
    return label;
}

void AnnotationLayer::addSavedTextLabels() {
    if (!m_page) return;
    removeAllLabels();
    const AnnotationPageKey key = storeKey();
    if (!key.isValid()) return;
    QVariantList records = m_store.labels(key);
    if (records.isEmpty()) return;
    const double s = scale();
    for (QVariant& rv : records) {
        if (rv.typeId() != QMetaType::QVariantMap) continue;
        QVariantMap r = rv.toMap();
        AnnotationLabel* label = makeLabel({});
        const bool symbol = r.value(kIsSymbol).toBool();
        label->setSymbol(symbol);
        if (symbol) label->setFontFamily(kIconFont);
        // The step through qint64 keeps a negative number well defined, as converting it straight
        // from double to unsigned is not. A stored -1 ends as 0xFFFFFF once setColor has masked
        // it.
        label->setColor(quint32(qint64(number(r.value(kColor)))));
        label->setText(r.value(kText).toString());
        label->setFontSize(number(r.value(kFontSize)) * s);
        // Positions are fractions of the layer: x = 0.5 in a layer 500 wide gives 250.
        label->setPos(number(r.value(kX)) * m_size.width(), number(r.value(kY)) * m_size.height());
        // The uid from an earlier run is replaced, because the counter restarts with the process
        // and an old one could match a different label. Writing the records back is what lets
        // storeLabel and deleteLabel find them by uid later.
        r.insert(kUid, label->uid());
        rv = r;
    }
    m_store.setLabels(key, records);
    m_store.flush();
}

void AnnotationLayer::annotationImported() { build(); }

TextEntryCallout* AnnotationLayer::textEntryCallout() const { return m_callout.data(); }

QList<AnnotationLabel*> AnnotationLayer::symbols() const {
    QList<AnnotationLabel*> out;
    for (AnnotationLabel* l : m_labels)
        if (l->isSymbol()) out.append(l);
    return out;
}

AnnotationLabel* AnnotationLayer::labelByUid(const QString& uid) const {
    for (AnnotationLabel* l : m_labels)
        if (l->uid() == uid) return l;
    return nullptr;
}

// ---- painting ----

void AnnotationLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_ink.isNull()) painter->drawImage(QRectF(QPointF(0, 0), QSizeF(m_ink.size())), m_ink);
    // The stroke in progress is painted over the ink as one path, so a translucent pen does not
    // darken where segments meet. An eraser is left out because DestinationOut on this painter
    // would cut into the page itself; mouseMoveEvent applies it to the ink instead.
    if (m_drawing && m_tool && !m_tool->erases && !m_live.isEmpty()) {
        painter->save();
        drawShape(*painter, m_live, *m_tool, m_color, m_width, false, {});
        painter->restore();
    }
}

// ---- strokes and taps ----

void AnnotationLayer::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    AP* ap = m_viewer.ap();
    // An ignored press passes to the item beneath, so the page keeps its own gestures outside
    // annotation mode.
    if (e->button() != Qt::LeftButton || !ap->inAnnotationMode() || !m_page || m_ink.isNull()) {
        e->ignore();
        return;
    }
    e->accept();
    if (ap->drawingMode.get()) {
        ap->currentAnnotationLayer = this;
        for (AnnotationLabel* l : std::as_const(m_labels)) {
            l->setSelectedLook(false);
            // Labels take no presses while a stroke is drawn; finishStroke restores them from
            // m_inputEnabled.
            l->setAcceptedMouseButtons(Qt::NoButton);
        }
        m_moving = nullptr;
        m_drawing = true;
        // Drawing mode with a tool that draws no strokes erases.
        m_tool = AnnotationTools::find(ap->currentTool());
        if (!m_tool || !m_tool->drawsStrokes()) m_tool = AnnotationTools::find(AnnotationTools::ERASER);
        const double s = scale();
        const Bindable<quint32>* color = ap->toolColor(*m_tool);
        const Bindable<double>* size = ap->toolSize(*m_tool);
        m_color = color ? color->get() : 0;
        m_width = size ? size->get() : 0;
        const QPointF p = e->pos();
        // The record is kept in page-image units while m_live and m_width stay in layer units. At
        // a scale of 0.5 a press at (100, 50) with width 10 is recorded as (200, 100) with width
        // 20.
        m_stroke = StrokeRecord{m_tool->id, m_width / s, m_color, {p / s}};
        m_live = QPainterPath(p);
        m_lastPoint = p;
        return;
    }
    // The label is placed on release, and only if this press was meant for text.
    m_textPress = ap->textMode.get() && m_textListeners;
    if (!m_textPress) e->ignore();
}

void AnnotationLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!m_drawing) return;
    const QPointF p = e->pos();
    if (!boundingRect().contains(p)) {
        // Ending the stroke clears m_drawing, so further moves of the same press are dropped and
        // coming back inside does not resume it.
        finishStroke(m_lastPoint);  // the pointer left the ink surface
        return;
    }
    const double s = scale();
    m_live.lineTo(p);
    m_stroke.points.append(p / s);
    if (m_tool->erases) {
        // An eraser shows its effect while it is drawn.
        QPainter painter(&m_ink);
        QPainterPath segment(m_lastPoint);
        segment.lineTo(p);
        drawShape(painter, segment, *m_tool, 0, m_width, false, {});
    }
    m_lastPoint = p;
    update();
}

void AnnotationLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (m_drawing) {
        // A release outside the surface ends the stroke at the last point inside it.
        finishStroke(boundingRect().contains(e->pos()) ? e->pos() : m_lastPoint);
        return;
    }
    if (m_textPress) {
        m_textPress = false;
        placeLabel(e->pos());
    }
}

void AnnotationLayer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    // Double taps go no further: the page does not zoom under a layer that takes input.
    if (m_inputEnabled) {
        e->accept();
        // Qt sends a double click in place of the second press, so it has to start a stroke or a
        // text tap as a press would.
        mousePressEvent(e);
        // mousePressEvent may have ignored the event, which would let it through to the page.
        e->accept();
        return;
    }
    e->ignore();
}

void AnnotationLayer::finishStroke(const QPointF& releasePoint) {
    // A stroke already ended by leaving the surface must not be stored again on release.
    if (!m_drawing) return;
    m_drawing = false;
    auto restoreLabels = [this] { setInputEnabled(m_inputEnabled); };
    const double s = scale();
    bool dot = false;
    // A single point means the pointer never moved. Such a tap becomes a dot only with a tool that
    // allows it, and otherwise leaves neither ink nor a record.
    if (m_stroke.points.size() == 1) {
        if (!m_tool->tapMakesDot) {
            m_live = QPainterPath();
            m_stroke = {};
            restoreLabels();
            update();
            return;
        }
        dot = true;
        m_stroke.points.append(releasePoint / s);
    }
    {
        QPainter painter(&m_ink);
        drawShape(painter, m_live, *m_tool, m_color, m_width, dot, releasePoint);
    }
    m_live = QPainterPath();
    const AnnotationPageKey key = storeKey();
    // Without a valid key the ink stays on screen but is not stored, so the next rebuild drops it.
    if (key.isValid()) {
        m_store.appendStroke(key, m_stroke);
        m_store.flush();
    }
    m_stroke = {};
    restoreLabels();
    update();
}

// ---- labels ----

void AnnotationLayer::placeLabel(const QPointF& tapPoint) {
    AP* ap = m_viewer.ap();
    if (!ap->textMode.get()) return;
    ap->currentAnnotationLayer = this;
    // While a label is selected, a tap beside it is taken as ending the selection and places
    // nothing.
    if (ap->selectedLabel) {
        deselectAll();
        return;
    }
    const bool symbolMode = ap->symbolMode.get();
    if (symbolMode && ap->currentSymbol.isEmpty()) return;
    AnnotationLabel* label = makeLabel({});
    label->setColor(ap->currentFreeTextColor.get());
    label->setFontSize(ap->textSize.get());
    if (symbolMode) {
        label->setSymbol(true);
        label->setFontFamily(kIconFont);
        label->setText(ap->currentSymbol);
    }
    // The shift by the padding puts the text, not the edge of its box, under the pointer: a tap at
    // (100, 80) gives a position of (80, 60). A tap at (10, 10) would give (-10, -10), which
    // keepInside moves to (0, 0).
    label->setPos(tapPoint - QPointF(AnnotationLabel::PADDING, AnnotationLabel::PADDING));
    keepInside(label);
    if (symbolMode) {
        // A symbol is complete at once, so selecting it also stores it; a text label is first
        // stored when its entry is committed.
        selectLabel(label);
        return;
    }
    openTextEntry(label, true);
}

QWidget* AnnotationLayer::makeAnchor(AnnotationLabel* label) {
    // Without a view there is nothing to anchor to, and openTextEntry centres the callout instead.
    if (!scene() || scene()->views().isEmpty()) return nullptr;
    QGraphicsView* view = scene()->views().first();
    auto* anchor = new QWidget(view->viewport());
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setGeometry(view->mapFromScene(label->sceneBoundingRect()).boundingRect());
    anchor->show();
    return anchor;
}

void AnnotationLayer::keepInside(AnnotationLabel* label) {
    // A label near the page's right or bottom edge moves in as its text grows.
    const QSizeF size = label->size();
    // The inner max keeps the upper bound from falling below zero, which clamp does not allow. A
    // label 140 wide in a layer of 500 can go to x = 360, and one wider than the layer goes to 0.
    label->setPos(std::clamp(label->x(), 0.0, std::max(0.0, m_size.width() - size.width())),
                  std::clamp(label->y(), 0.0, std::max(0.0, m_size.height() - size.height())));
}

void AnnotationLayer::openTextEntry(AnnotationLabel* label, bool isNew) {
    if (m_callout) m_callout->close(false);
    delete m_anchor;
    // The callout takes the release of this press: no item may keep the mouse.
    if (scene())
        if (QGraphicsItem* grabber = scene()->mouseGrabberItem()) grabber->ungrabMouse();
    m_moving = nullptr;
    m_textPress = false;
    auto* callout = new TextEntryCallout;
    m_callout = callout;
    m_anchor = makeAnchor(label);
    // A rebuild or clear can delete the label while the callout is open, so both handlers check
    // this guard before touching it.
    QPointer<AnnotationLabel> guard(label);
    connect(callout, &TextEntryCallout::textEdited, this, [this, guard](const QString& t) {
        if (!guard) return;
        guard->setText(t);
        keepInside(guard);
    });
    callout->closed.add(
        [this, guard, isNew](bool commit, const QVariant&) {
            if (m_anchor) m_anchor->deleteLater();
            if (!guard) return;
            if (commit) {
                // selectLabel also writes the label to the store, which is how the entered text is
                // saved.
                selectLabel(guard);
            } else if (isNew) {
                // A new label whose entry is cancelled leaves nothing.
                m_labels.removeAll(guard.data());
                if (m_viewer.ap()->selectedLabel == guard.data()) m_viewer.ap()->selectedLabel = nullptr;
                delete guard.data();
            }
        },
        this);
    if (!isNew) callout->setText(label->text());
    if (m_anchor)
        callout->openAnchored(m_anchor, true);
    else {
        callout->open(nullptr, true);
        PopUpManager::centerPopUp(callout);
    }
}

void AnnotationLayer::deselectAll() {
    for (AnnotationLabel* l : std::as_const(m_labels)) l->setSelectedLook(false);
    AP* ap = m_viewer.ap();
    // A selection in another layer is left alone. This matters because every layer listens for the
    // modes being switched off.
    if (auto* l = qobject_cast<AnnotationLabel*>(ap->selectedLabel); l && m_labels.contains(l))
        ap->selectedLabel = nullptr;
    m_moving = nullptr;
}

void AnnotationLayer::selectLabel(AnnotationLabel* label) {
    // The list is searched by pointer only, so a label of another layer is refused before anything
    // is changed.
    if (!label || !m_labels.contains(label)) return;
    deselectAll();
    AP* ap = m_viewer.ap();
    // Another layer's selection ends too: one label is selected at a time.
    if (auto* other = qobject_cast<AnnotationLabel*>(ap->selectedLabel); other && other->layer())
        other->layer()->deselectAll();
    label->setSelectedLook(true);
    ap->selectedLabel = label;
    // Selecting is also the save step: new symbols, committed text and finished drags all reach
    // the store through here.
    storeLabel(label);
}

void AnnotationLayer::storeLabel(AnnotationLabel* label) {
    const AnnotationPageKey key = storeKey();
    // The size must be positive because the position is divided by it below.
    if (!key.isValid() || m_size.width() <= 0 || m_size.height() <= 0) return;
    QVariantList records = m_store.labels(key);
    const double s = scale();
    // Converts back to the stored units: x = 250 in a layer 500 wide becomes 0.5, and a font size
    // of 14 at a scale of 0.5 becomes 28. Colour and font family are not in this set; this method
    // writes them only when it adds the record.
    const QVariantMap fields{{kIsSymbol, label->isSymbol()},
                             {kText, label->text()},
                             {kX, label->pos().x() / m_size.width()},
                             {kY, label->pos().y() / m_size.height()},
                             {kFontSize, label->fontSize() / s}};
    for (QVariant& rv : records) {
        QVariantMap r = rv.toMap();
        if (r.value(kUid).toString() != label->uid()) continue;
        bool changed = false;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (r.value(it.key()) == it.value()) continue;
            r.insert(it.key(), it.value());
            changed = true;
        }
        // A tap that merely selects a label changes no field and so costs no write.
        if (!changed) return;
        rv = r;
        m_store.setLabels(key, records);
        // A moved or edited label is kept at once, like a new one.
        m_store.flush();
        return;
    }
    QVariantMap r = fields;
    r.insert(kUid, label->uid());
    r.insert(kColor, qint64(label->color()));
    r.insert(kFontFamily, label->fontFamily());
    records.append(r);
    m_store.setLabels(key, records);
    m_store.flush();
}

bool AnnotationLayer::labelPressed(AnnotationLabel* label, const QPointF& posInLabel) {
    AP* ap = m_viewer.ap();
    if (!ap->inAnnotationMode() || m_drawing) return false;
    ap->currentAnnotationLayer = this;
    // Only a label that is already selected can be dragged; the first tap selects it on release.
    m_moving = label->isSelected() ? label : nullptr;
    m_grabOffset = posInLabel;
    return true;
}

void AnnotationLayer::labelDragged(AnnotationLabel* label, const QPointF& posInLayer) {
    if (m_moving != label) return;
    const QSizeF ls = label->size();
    // Subtracting the grab point keeps the label from jumping to the pointer. Held at (30, 10)
    // with the pointer at (130, 90), it goes to (100, 80), and the limits are then the same as in
    // keepInside.
    QPointF p = posInLayer - m_grabOffset;
    p.setX(std::clamp(p.x(), 0.0, std::max(0.0, m_size.width() - ls.width())));
    p.setY(std::clamp(p.y(), 0.0, std::max(0.0, m_size.height() - ls.height())));
    label->setPos(p);
}

void AnnotationLayer::labelReleased(AnnotationLabel* label) {
    m_moving = nullptr;
    if (!m_viewer.ap()->inAnnotationMode()) return;
    // Selecting again after a drag is what stores the new position.
    selectLabel(label);
}

bool AnnotationLayer::labelDoubleClicked(AnnotationLabel* label) {
    // Text entry needs a label that is already selected and is not a symbol. On false the label
    // handles the double tap as a normal press.
    if (!m_viewer.ap()->inAnnotationMode() || !label->isSelected() || label->isSymbol()) return false;
    openTextEntry(label, false);
    return true;
}

void AnnotationLayer::deleteLabel(QObject* object) {
    auto* label = qobject_cast<AnnotationLabel*>(object);
    if (!label) return;
    // Taken before the label is deleted, because the stored record is found by it afterwards.
    const QString uid = label->uid();
    if (m_labels.removeAll(label) > 0) delete label;
    m_viewer.ap()->selectedLabel = nullptr;
    const AnnotationPageKey key = storeKey();
    if (!key.isValid()) return;
    QVariantList records = m_store.labels(key);
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (records.at(i).toMap().value(kUid).toString() != uid) continue;
        records.removeAt(i);
        m_store.setLabels(key, records);
        m_store.flush();
        return;
    }
}

void AnnotationLayer::clear() {
    // A stroke in progress is dropped, so its later release finds nothing to finish and cannot
    // store it after the page was cleared.
    m_drawing = false;
    m_live = QPainterPath();
    // The bitmap is wiped rather than released, since mousePressEvent refuses to draw on a layer
    // without ink.
    if (!m_ink.isNull()) m_ink.fill(Qt::transparent);
    if (m_callout) m_callout->close(false);
    removeAllLabels();
    m_viewer.ap()->selectedLabel = nullptr;
    const AnnotationPageKey key = storeKey();
    if (key.isValid()) {
        m_store.setPageNull(key);
        m_store.flush();
    }
    update();
}
