/*
 * A glyph button that fades while the left mouse button holds it down. The press and release
 * handlers switch the opacity effect through setDown() and then pass the event on to NavbarButton.
 */
#include "readerlibrary/pubViewing/thumbnails/PickerCloseButton.h"
#include "readerlibrary/utils/RM.h"
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

PickerCloseButton::PickerCloseButton(QWidget* parent)
    : NavbarButton(parent), m_fade(new QGraphicsOpacityEffect(this)) {
    setText(QString(QChar(0xF00D)));
    const QString close = RM::s(QStringLiteral("general.close"));
    setAccessibleName(close.isEmpty() ? tr("Close") : close);
    setToolTip(accessibleName());
    m_fade->setOpacity(1.0);
    // A disabled effect is bypassed in painting, so the button at rest is drawn directly.
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    resize(SIZE, SIZE);
}

void PickerCloseButton::setDown(bool down) {
    m_down = down;
    m_fade->setOpacity(down ? 0.5 : 1.0);
    m_fade->setEnabled(down);
}

void PickerCloseButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) setDown(true);
    NavbarButton::mousePressEvent(e);
}

void PickerCloseButton::mouseReleaseEvent(QMouseEvent* e) {
    setDown(false);
    NavbarButton::mouseReleaseEvent(e);
}
