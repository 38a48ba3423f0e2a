/*
 * Replaces a callout's own painting with a flat body, a border ring and a separate arrow widget.
 * The skin is a child of the callout and watches it through an event filter: paint, resize, show
 * and added children all lead to place(), which lays out the ring and the arrow again from the
 * callout's present size, arrow side and tip. bodyRect() is shared by the fill and the ring, so
 * the two cannot drift apart.
 */
#include "readerlibrary/skins/FolarioCalloutSkin.h"
#include "platform/ui/Callout.h"
#include "platform/ui/Density.h"
#include "readerlibrary/utils/Colors.h"
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace {
// The 5-px ring around the body, over the content and under the arrow.
class CalloutBorder : public QWidget {
public:
    CalloutBorder(FolarioCalloutSkin* skin, QWidget* parent) : QWidget(parent), m_skin(skin) {
        // The ring widget covers the whole callout, so without this it would take the clicks meant
        // for the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect body = m_skin->bodyRect();
        const int t = Density::px(FolarioCalloutSkin::BORDER_THICKNESS);
        QPainterPath ring;
        ring.addRect(body);
        ring.addRect(body.adjusted(t, t, -t, -t));
        // With the odd-even rule the area inside both rectangles stays unpainted: a 200 by 100
        // body with t = 5 leaves a 190 by 90 hole through which the content shows.
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, QColor::fromRgb(m_skin->borderColor()));
    }

private:
    FolarioCalloutSkin* m_skin;
};
}  // namespace

FolarioCalloutArrow::FolarioCalloutArrow(QWidget* parent)
    : QWidget(parent), borderColor(Colors::MATERIAL_COLOR.get()) {
    setObjectName(QStringLiteral("arrow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FolarioCalloutArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    QPainterPath tri;
    if (pointsUp) {
        tri.moveTo(0, h);
        tri.lineTo(w / 2, 0);
        tri.lineTo(w, h);
    } else {
        tri.moveTo(0, 0);
        tri.lineTo(w / 2, h);
        tri.lineTo(w, 0);
    }
    tri.closeSubpath();
    p.fillPath(tri, QColor::fromRgb(fillColor));
    // The border follows the two slanted sides; the base joins the body.
    QPen pen(QColor::fromRgb(borderColor), Density::px(borderThickness));
    p.setPen(pen);
    if (pointsUp) p.drawPolyline(QPolygonF({QPointF(0, h), QPointF(w / 2, 0), QPointF(w, h)}));
    else p.drawPolyline(QPolygonF({QPointF(0, 0), QPointF(w / 2, h), QPointF(w, 0)}));
}

// Only the exact values 320 and 240 have their own size; any other, such as 160, gets 30 by 10.
// The result still has to go through Density::px, as bodyRect() and place() do.
QSize FolarioCalloutSkin::arrowSize(int applicationDpi) {
    if (applicationDpi == 320) return {60, 30};
    if (applicationDpi == 240) return {45, 15};
    return {30, 10};
}

FolarioCalloutSkin* FolarioCalloutSkin::apply(Callout* callout) { return new FolarioCalloutSkin(callout); }

FolarioCalloutSkin::FolarioCalloutSkin(Callout* callout)
    : QObject(callout), m_callout(callout), m_borderColor(Colors::MATERIAL_COLOR.get()) {
    callout->setBackgroundColor(Colors::BACKGROUND_COLOR.get());
    // The arrow is made first, then the rest; it ends on top of everything.
    m_arrow = new FolarioCalloutArrow(callout);
    // This is a copy, while the body reads the callout's colour at each paint. Code that changes
    // the background later must set both.
    m_arrow->fillColor = Colors::BACKGROUND_COLOR.get();
    m_border = new CalloutBorder(this, callout);
    auto* shadow = new QGraphicsDropShadowEffect(callout);
    shadow->setBlurRadius(Density::px(8));
    shadow->setOffset(0, Density::px(2));
    shadow->setColor(QColor(0, 0, 0, 110));
    callout->setGraphicsEffect(shadow);
    // Installed only after the arrow and the border exist, because place() uses both without a
    // check.
    callout->installEventFilter(this);
    place();
}

QRect FolarioCalloutSkin::bodyRect() const {
    const int a = Density::px(arrowSize(Density::applicationDpi()).height());
    if (m_callout->arrowSide() == Callout::ArrowSide::Top) return QRect(0, a, m_callout->width(), m_callout->height() - a);
    return QRect(0, 0, m_callout->width(), m_callout->height() - a);
}

void FolarioCalloutSkin::place() {
    const QSize s = arrowSize(Density::applicationDpi());
    // Example, taking Density::px as 1:1 at DPI 240: w = 45, h = 15, t = 5. In a callout 200 high
    // with the arrow below and the tip at x = 100, the arrow starts at x = 78, y = 180 and is 20
    // high, while the body ends at 185, so they overlap by the 5 of the border.
    const int w = Density::px(s.width()), h = Density::px(s.height());
    const int t = Density::px(BORDER_THICKNESS);
    const QPoint tip = m_callout->arrowTip();
    const bool up = m_callout->arrowSide() == Callout::ArrowSide::Top;
    // The arrow reaches over the border so that its inside joins the body's.
    const QRect r(tip.x() - w / 2, up ? 0 : m_callout->height() - h - t, w, h + t);
    m_arrow->pointsUp = up;
    if (m_arrow->geometry() != r) m_arrow->setGeometry(r);
    if (m_border->geometry() != m_callout->rect()) m_border->setGeometry(m_callout->rect());
    // The order matters: the border goes over the content first, then the arrow over the border,
    // whose line it must cover at the base.
    m_border->raise();
    m_arrow->raise();
    m_arrow->update();
    m_border->update();
}

bool FolarioCalloutSkin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_callout) return false;
    switch (event->type()) {
    case QEvent::Paint: {
        place();
        QPainter p(m_callout);
        p.fillRect(bodyRect(), QColor::fromRgb(m_callout->backgroundColor()));
        return true;  // the toolkit's own body and arrow are not drawn
    }
    case QEvent::Resize:
    case QEvent::Show:
    // A new child is stacked on top of its siblings, so the border and the arrow have to be raised
    // again.
    case QEvent::ChildAdded:
        place();
        break;
    default:
        break;
    }
    return false;
}
