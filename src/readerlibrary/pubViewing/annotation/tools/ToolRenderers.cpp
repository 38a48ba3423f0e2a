/*
 * Draws the tappable choices of the tool lists and turns a release inside one into clicked(). A
 * click does not select anything by itself: the owner reacts to the signal and calls setSelected()
 * on its rows, which is how one choice replaces another. Selection here only changes what
 * paintEvent() draws.
 */
#include "readerlibrary/pubViewing/annotation/tools/ToolRenderers.h"
#include <QMouseEvent>
#include <QPainter>
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/utils/Colors.h"

ToolChoiceRenderer::ToolChoiceRenderer(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void ToolChoiceRenderer::setSelected(bool v) {
    m_selected = v;
    update();
}

void ToolChoiceRenderer::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) emit clicked();
}

ToolCalloutSelectionRenderer::ToolCalloutSelectionRenderer(const QString& tool, QWidget* parent)
    : ToolChoiceRenderer(parent), m_tool(tool) {
    setAccessibleName(tool);
}

void ToolCalloutSelectionRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (selected()) p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get()));
    p.setFont(IconFont::font(24));
    p.setPen(QColor::fromRgb(selected() ? SELECTED_GLYPH_COLOR : GLYPH_COLOR));
    p.drawText(rect(), Qt::AlignCenter, QString(AnnotationTools::glyphOf(m_tool)));
}

// The top byte is dropped, so 0xFF35C4EF is kept as 0x35C4EF and color() can be compared with
// plain RGB values.
ToolSettingsColorRenderer::ToolSettingsColorRenderer(quint32 rgb, QWidget* parent)
    : ToolChoiceRenderer(parent), m_color(rgb & 0xFFFFFF) {
    setMinimumSize(30, 30);
}

void ToolSettingsColorRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = width();
    const QPointF c(width() / 2.0, height() / 2.0);
    if (selected()) {
        // The chosen colour wears a ring of the highlight colour around the disc.
        p.setPen(QPen(QColor::fromRgb(0x35C4EF), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 pixels wide and centred on the outline, so the radius is 1 less than half
        // the width to keep the ring inside the widget.
        p.drawEllipse(c, d / 2 - 1, d / 2 - 1);
    }
    // At a width of 34 the disc is 34 wide, or 28 when selected, which leaves 1 pixel between it
    // and the ring. The colour disc on top is then 30 or 24 wide.
    const double outer = selected() ? d - 6 : d;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(RING_COLOR));
    p.drawEllipse(c, outer / 2, outer / 2);
    p.setBrush(QColor::fromRgb(m_color));
    p.drawEllipse(c, (outer - 4) / 2, (outer - 4) / 2);
}
