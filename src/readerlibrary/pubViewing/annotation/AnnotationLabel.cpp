/*
 * Draws one label as text on a plate and passes pointer events to its layer, which decides what
 * they mean. The setters change what boundingRect is computed from or how paint looks, and paint
 * derives the plate and the selection frame from that same rectangle. The stored colour is left
 * alone; textColor works out a readable shade each time the label is painted.
 */
#include "readerlibrary/pubViewing/annotation/AnnotationLabel.h"
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>
#include "readerlibrary/pubViewing/annotation/AnnotationLayer.h"

AnnotationLabel::AnnotationLabel(AnnotationLayer* layer, QString uid)
    : QGraphicsObject(layer), m_layer(layer), m_uid(std::move(uid)) {
    m_font.setPixelSize(14);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void AnnotationLabel::setText(const QString& text) {
    if (text == m_text) return;
    // Must come before the text changes: the scene has to learn of the new size while boundingRect
    // still gives the old one.
    prepareGeometryChange();
    m_text = text;
    update();
}

void AnnotationLabel::setColor(quint32 rgb) {
    m_color = rgb & 0xFFFFFF;
    update();
}

void AnnotationLabel::setFontSize(double px) {
    // A font needs a positive pixel size, so zero, negative and non-finite values become 1. The
    // exact size is kept apart from the rounded one: 13.6 is drawn at 14 but fontSize() still
    // returns 13.6.
    if (!std::isfinite(px) || px <= 0) px = 1;
    prepareGeometryChange();
    m_fontSize = px;
    m_font.setPixelSize(std::max(1, int(std::lround(px))));
    update();
}

void AnnotationLabel::setFontFamily(const QString& family) {
    prepareGeometryChange();
    m_font.setFamily(family);
    update();
}

void AnnotationLabel::setSelectedLook(bool selected) {
    m_selected = selected;
    update();
}

QRectF AnnotationLabel::boundingRect() const {
    const QFontMetricsF fm(m_font);
    // Splitting an empty text gives one empty line, so an empty label still has the height of a
    // line. Text 100 wide and 16 high gives a box of 140 by 56.
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const double h = fm.height() * std::max<qsizetype>(1, lines.size());
    return QRectF(0, 0, w + 2 * PADDING, h + 2 * PADDING);
}

namespace {
// The plate behind a label's text: nearly opaque white, so that the page
// beneath cannot take the text's contrast away.
constexpr double PLATE_ALPHA = 0.92;
constexpr double MIN_CONTRAST = 4.5;

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

QColor AnnotationLabel::plateColor() {
    QColor plate(Qt::white);
    plate.setAlphaF(PLATE_ALPHA);
    return plate;
}

QColor AnnotationLabel::textColor() const {
    // The plate at its darkest (over black print); the label's colour is
    // darkened, keeping its hue, until it reads on that.
    const int worst = int(std::lround(255 * PLATE_ALPHA));
    // Black beneath the plate shows as 255 * 0.92 = 234.6, so a grey of 235 is the darkest backing
    // the text can meet.
    const QColor plate(worst, worst, worst);
    QColor c = QColor::fromRgb(m_color);
    // Each step divides the brightness by 1.1. Pure red starts near 3.4:1 and passes after two
    // steps; the limit of 40 makes sure the loop ends.
    for (int i = 0; i < 40 && contrast(c, plate) < MIN_CONTRAST; ++i) c = c.darker(110);
    return c;
}

void AnnotationLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = boundingRect().adjusted(PADDING, PADDING, -PADDING, -PADDING);
    // The plate reaches 10 beyond the text at the sides and 5 above and below. The selection frame
    // adds 3 more, which stays within the padding of 20 and so inside boundingRect.
    const QRectF plate = r.adjusted(-PADDING / 2.0, -PADDING / 4.0, PADDING / 2.0, PADDING / 4.0);
    if (!m_text.isEmpty() || m_selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(plateColor());
        painter->drawRoundedRect(plate, 4, 4);
    }
    if (m_selected) {
        // Selected: a frame of the label's colour, half transparent, around the plate.
        QColor frame = QColor::fromRgb(m_color);
        frame.setAlphaF(backgroundAlpha());
        painter->setPen(QPen(frame, 3));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(plate.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    painter->setFont(m_font);
    painter->setPen(textColor());
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, m_text);
}

void AnnotationLabel::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // An ignored press goes on to the item beneath, and this label then gets no moves or release
    // for it.
    if (!m_layer || !m_layer->labelPressed(this, e->pos())) {
        e->ignore();
        return;
    }
    e->accept();
}

void AnnotationLabel::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    // The event position is relative to the label, which itself moves during the drag, so the
    // layer is given its own coordinates.
    if (m_layer) m_layer->labelDragged(this, mapToParent(e->pos()));
}

void AnnotationLabel::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (m_layer) m_layer->labelReleased(this);
    e->accept();
}

void AnnotationLabel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    if (m_layer && m_layer->labelDoubleClicked(this)) {
        e->accept();
        return;
    }
    // A double tap the layer declines counts as a plain press, so its release can still select the
    // label.
    mousePressEvent(e);
}
