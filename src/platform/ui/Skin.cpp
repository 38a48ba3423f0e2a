/*
 * Applies state changes to a skin and repaints its host, and paints the default look of a tab
 * button. The border comes first, then the icon near the top, then the label below the icon, or
 * centred when there is none.
 */
#include "platform/ui/Skin.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Density.h"
#include <QPainter>

void Skin::setCurrentState(const QString& state) {
    if (state == m_state) return;
    m_state = state;
    commitCurrentState();
    if (m_host) m_host->update();
}

void ButtonBarButtonSkin::drawBorder(QPainter&, const QRect&) {}

void ButtonBarButtonSkin::paint(QPainter& p, const QRect& rect) {
    drawBorder(p, rect);
    auto* button = qobject_cast<ButtonBarButton*>(host());
    if (!button) return;
    const int gap = Density::px(4);
    QRect iconRect;
    if (const QImage* icon = button->iconImage(); icon && !icon->isNull()) {
        const int side = Density::px(28);
        iconRect = QRect(rect.center().x() - side / 2, rect.top() + Density::px(6), side, side);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(iconRect, *icon);
    }
    QFont f = p.font();
    f.setPixelSize(Density::px(12));
    p.setFont(f);
    p.setPen(QColor::fromRgb(button->labelColor()));
    QRect textRect = rect;
    // If Density::px returned its argument and rect began at row 0, the icon would fill rows 6 to
    // 33 and the label would start at 37.
    if (iconRect.isValid()) textRect.setTop(iconRect.bottom() + gap);
    p.drawText(textRect, Qt::AlignHCenter | (iconRect.isValid() ? Qt::AlignTop : Qt::AlignVCenter), button->text());
}
