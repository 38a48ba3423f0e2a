/*
 * Draws an on/off switch by handing the painter and the widget to a replaceable skin, which reads
 * the checked state, size and label back from the widget.
 */
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/Density.h"
#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), m_skin(std::make_unique<ToggleSwitchSkin>()) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

ToggleSwitch::~ToggleSwitch() = default;

void ToggleSwitch::setSkin(std::unique_ptr<ToggleSwitchSkin> skin) {
    // Passing null restores the default skin, so m_skin is never null and painting can use it
    // unchecked. The old skin is destroyed here, which ends the life of pointers got from skin().
    m_skin = skin ? std::move(skin) : std::make_unique<ToggleSwitchSkin>();
    update();
}

QString ToggleSwitch::currentLabel() const { return isChecked() ? m_skin->selectedLabel() : m_skin->unselectedLabel(); }

QSize ToggleSwitch::sizeHint() const { return QSize(Density::px(100), Density::px(36)); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_skin->paint(p, *this);
}

void ToggleSwitchSkin::paint(QPainter& p, const ToggleSwitch& t) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(t.rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    // A disabled switch fades as a whole, track included.
    if (!t.isEnabled()) p.setOpacity(0.5);
    QPainterPath track;
    track.addRoundedRect(r, radius, radius);
    p.fillPath(track, t.isChecked() ? QColor(0x22, 0x97, 0xF4) : QColor(0x9F, 0x9F, 0x9F));
    const qreal d = r.height() - 4;
    // In a 100 by 36 widget, r is 98 by 34 and d is 30: the thumb starts at x 3 when off and 67
    // when on.
    const QRectF thumb(t.isChecked() ? r.right() - d - 2 : r.left() + 2, r.top() + 2, d, d);
    const QString text = t.currentLabel();
    if (!text.isEmpty()) {
        p.setPen(Qt::white);
        QRectF textArea = t.isChecked() ? QRectF(r.left(), r.top(), thumb.left() - r.left(), r.height())
                                        : QRectF(thumb.right(), r.top(), r.right() - thumb.right(), r.height());
        p.drawText(textArea, Qt::AlignCenter, text);
    }
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(thumb);
}
