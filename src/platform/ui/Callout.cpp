/*
 * Opening stores the anchor, shows the popup and then calls updatePosition(), which chooses the
 * side, keeps the box within the stage and works out where the arrow goes. The side and arrow
 * position stored there are what the content layout, arrowTip() and the painting read, so they
 * must change together.
 */
#include "platform/ui/Callout.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include <QPainter>
#include <QPainterPath>

Callout::Callout(QWidget* parent) : Popup(parent) {
    setClosesOnPressOutside(true);
    setProperty("isCallout", true);
}

int Callout::arrowHeight() const { return Density::px(10); }

void Callout::setContent(QWidget* content) {
    if (m_content) m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    adjustSize();
}

QSize Callout::sizeHint() const {
    QSize s = m_content ? m_content->sizeHint() : QSize(Density::px(200), Density::px(100));
    // A maximum width of 0 means no limit. The arrow's strip is added to the height afterwards.
    if (m_maxWidth > 0) s.setWidth(qMin(s.width(), m_maxWidth));
    return s + QSize(0, arrowHeight());
}

void Callout::resizeEvent(QResizeEvent*) {
    if (!m_content) return;
    const int a = arrowHeight();
    m_content->setGeometry(0, m_arrowSide == ArrowSide::Top ? a : 0, width(), height() - a);
}

void Callout::openAnchored(QWidget* anchor, bool modal) {
    m_anchor = anchor;
    open(nullptr, modal);
    updatePosition();
}

void Callout::updatePosition() {
    QWidget* stage = parentWidget();
    // The anchor pointer turns null when the control is destroyed; the callout then stays where it
    // is.
    if (!stage || !m_anchor) return;
    adjustSize();
    QRect a(m_anchor->mapTo(stage, QPoint(0, 0)), m_anchor->size());
    const int w = qMin(width(), stage->width());
    const int h = height();
    // Above is used only when the callout does not fit below and does fit above. With a stage 600
    // high, a callout 200 high and an anchor from 460 to 500, 700 exceeds 600 and 460 is at least
    // 200, so it opens above at y 260.
    m_arrowSide = (a.bottom() + h <= stage->height() || a.top() < h) ? ArrowSide::Top : ArrowSide::Bottom;
    int x = qBound(0, a.center().x() - w / 2, qMax(0, stage->width() - w));
    int y = m_arrowSide == ArrowSide::Top ? a.bottom() + 1 : a.top() - h;
    setGeometry(x, y, w, h);
    m_arrowX = qBound(arrowHeight(), a.center().x() - x, w - arrowHeight());
    // Qt sends no resize when the size is unchanged, yet a new side still moves the content by the
    // arrow's height. The handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

QPoint Callout::arrowTip() const { return QPoint(m_arrowX, m_arrowSide == ArrowSide::Top ? 0 : height() - 1); }

void Callout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int a = arrowHeight();
    QRectF body = m_arrowSide == ArrowSide::Top ? QRectF(0, a, width(), height() - a) : QRectF(0, 0, width(), height() - a);
    QPainterPath path;
    path.addRoundedRect(body, Density::px(4), Density::px(4));
    QPainterPath arrow;
    if (m_arrowSide == ArrowSide::Top) {
        // The arrow's base reaches one pixel into the body, so the two shapes unite without a
        // seam.
        arrow.moveTo(m_arrowX - a, a + 1);
        arrow.lineTo(m_arrowX, 0);
        arrow.lineTo(m_arrowX + a, a + 1);
    } else {
        arrow.moveTo(m_arrowX - a, height() - a - 1);
        arrow.lineTo(m_arrowX, height());
        arrow.lineTo(m_arrowX + a, height() - a - 1);
    }
    arrow.closeSubpath();
    p.fillPath(path.united(arrow), QColor::fromRgb(m_background));
}
