/*
 * Builds the labels and buttons of the login popups and paints their background. Sizes pass
 * through Density::px(), and theme colours are read when a widget is made or painted, so an
 * existing label keeps the colour it was given.
 */
#include "readerlibrary/pubstore/login/LoginLook.h"
#include <QLabel>
#include <QPainter>
#include "platform/ui/Density.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/utils/Colors.h"

namespace LoginLook {

QLabel* text(QWidget* parent, const QString& caption, int pixelSize, bool bold) {
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setPixelSize(Density::px(pixelSize));
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get()));
    l->setPalette(p);
    l->setWordWrap(true);
    return l;
}

SimpleButton* button(QWidget* parent, const QString& caption, quint32 color) {
    auto* b = new SimpleButton(parent);
    b->setText(caption);
    b->setAlignment(Qt::AlignCenter);
    QFont f = b->font();
    f.setPixelSize(Density::px(16));
    f.setBold(true);
    b->setFont(f);
    b->setMinimumHeight(Density::px(40));
    b->setContentsMargins(Density::px(12), 0, Density::px(12), 0);
    // Without this a child widget does not fill itself with its Window colour.
    b->setAutoFillBackground(true);
    QPalette p = b->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(color));
    p.setColor(QPalette::WindowText, Qt::white);
    // The calls above set the colour for all states, so the disabled ones must follow them.
    // darker(160) divides the brightness by 1.6, for example 240 to 150.
    p.setColor(QPalette::Disabled, QPalette::Window, QColor::fromRgb(color).darker(160));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 140));
    b->setPalette(p);
    return b;
}

void paintGround(QWidget* popup) {
    QPainter p(popup);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgb(Colors::MATERIAL_COLOR.get()), Density::px(1)));
    p.setBrush(QColor::fromRgb(Colors::BACKGROUND_COLOR.get()));
    // A pen is centred on its outline; the half-pixel inset keeps a 1-pixel border from being cut
    // off at the widget's edge.
    p.drawRoundedRect(QRectF(popup->rect()).adjusted(0.5, 0.5, -0.5, -0.5), Density::px(4), Density::px(4));
}

}  // namespace LoginLook
