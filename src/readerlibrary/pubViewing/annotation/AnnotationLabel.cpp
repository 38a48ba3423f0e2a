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
    prepareGeometryChange();
    m_text = text;
    update();
}

void AnnotationLabel::setColor(quint32 rgb) {
    m_color = rgb & 0xFFFFFF;
    update();
}

void AnnotationLabel::setFontSize(double px) {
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
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const double h = fm.height() * std::max<qsizetype>(1, lines.size());
    return QRectF(0, 0, w + 2 * PADDING, h + 2 * PADDING);
}

void AnnotationLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QColor c = QColor::fromRgb(m_color);
    if (m_selected) {
        QColor bg = c;
        bg.setAlphaF(0.5);
        painter->fillRect(boundingRect(), bg);
    }
    painter->setFont(m_font);
    painter->setPen(c);
    const QRectF r = boundingRect().adjusted(PADDING, PADDING, -PADDING, -PADDING);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, m_text);
}

void AnnotationLabel::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (!m_layer || !m_layer->labelPressed(this, e->pos())) {
        e->ignore();
        return;
    }
    e->accept();
}

void AnnotationLabel::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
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
    mousePressEvent(e);
}
