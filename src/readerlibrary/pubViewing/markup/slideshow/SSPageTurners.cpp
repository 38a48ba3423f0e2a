/*
 * Draws a 132 x 32 pill with an arrow at each end and the counter between them, and works out
 * which arrow a point hits. Taps are fed in from outside through partAt(), and setPressed() dims
 * an arrow until it is called again with another part. The setters store their value unchecked and
 * schedule a repaint.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSPageTurners.h"
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double W = 132, H = 32;
}

SSPageTurners::SSPageTurners(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::NoButton);  // the slideshow routes taps by geometry
}

void SSPageTurners::setCurrent(int current) {
    m_current = current;
    update();
}

void SSPageTurners::setTotal(int total) {
    m_total = total;
    update();
}

QString SSPageTurners::indicatorText() const { return QStringLiteral("%1 / %2").arg(m_current).arg(m_total); }

// The size never depends on the numbers shown, so the setters need no prepareGeometryChange().
QRectF SSPageTurners::boundingRect() const { return QRectF(0, 0, W, H); }
QRectF SSPageTurners::leftRect() const { return QRectF(0, 0, H + 8, H); }
// Each arrow's area is 40 wide: the left one spans 0 to 40, the right one 92 to 132, which leaves
// 52 for the text.
QRectF SSPageTurners::rightRect() const { return QRectF(W - H - 8, 0, H + 8, H); }

SSPageTurners::Part SSPageTurners::partAt(const QPointF& point) const {
    if (leftRect().contains(point)) return Part::Left;
    if (rightRect().contains(point)) return Part::Right;
    return Part::None;
}

void SSPageTurners::setPressed(Part part) {
    m_pressed = part;
    update();
}

void SSPageTurners::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 150));
    p->drawRoundedRect(boundingRect(), H / 2, H / 2);
    // Strokes an open chevron 6 wide and 12 high around the centre of its area: the left one,
    // centred at (20, 16), runs from (23, 10) over (17, 16) to (23, 22).
    auto arrow = [&](const QRectF& r, bool left, bool pressed) {
        QPainterPath path;
        const QPointF c = r.center();
        const double s = 6;
        if (left) {
            path.moveTo(c.x() + s / 2, c.y() - s);
            path.lineTo(c.x() - s / 2, c.y());
            path.lineTo(c.x() + s / 2, c.y() + s);
        } else {
            path.moveTo(c.x() - s / 2, c.y() - s);
            path.lineTo(c.x() + s / 2, c.y());
            path.lineTo(c.x() - s / 2, c.y() + s);
        }
        QColor white(255, 255, 255, pressed ? 128 : 255);
        p->setPen(QPen(white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
    };
    arrow(leftRect(), true, m_pressed == Part::Left);
    arrow(rightRect(), false, m_pressed == Part::Right);
    QFont f = p->font();
    f.setPixelSize(13);
    f.setBold(true);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(QRectF(leftRect().right(), 0, rightRect().left() - leftRect().right(), H), Qt::AlignCenter,
                indicatorText());
}
