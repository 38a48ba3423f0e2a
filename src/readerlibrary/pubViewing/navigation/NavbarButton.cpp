/*
 * A label that acts as a button: press and release are tracked in m_pressed, a left tap ending
 * inside emits clicked(), and changes of colour, padding or enabled state go through restyle().
 */
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include <QMouseEvent>
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/utils/AP.h"

NavbarButton::NavbarButton(QWidget* parent) : QLabel(parent) {
    const bool phone = AP::i()->isPhone.get();
    m_padding = phone ? 8 : 16;
    setFont(IconFont::font(phone ? 18 : 24));
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    restyle();
}

void NavbarButton::setPadding(int p) {
    m_padding = p;
    restyle();
}

void NavbarButton::setColor(quint32 rgb) {
    // Only the 24 colour bits are kept: 0xFF112233 becomes 0x112233.
    m_color = rgb & 0xFFFFFF;
    restyle();
}

void NavbarButton::restyle() {
    // A disabled button is drawn at half strength.
    QColor c = QColor::fromRgb(m_color);
    if (!isEnabled()) c.setAlphaF(0.5);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, c);
    setPalette(pal);
    setContentsMargins(m_padding / 2, 0, m_padding / 2, 0);
    update();
}

void NavbarButton::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    // The test also prevents a loop, since restyle() sets the palette, which itself sends a change
    // event here.
    if (e->type() == QEvent::EnabledChange) restyle();
}

void NavbarButton::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !m_takesTaps) return;
    m_pressed = true;
    if (!m_toggleable) setColor(PRESSED_COLOR);
}

void NavbarButton::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (!m_pressed) return;
    m_pressed = false;
    // The colour is reset before clicked() is emitted, so a colour set by the click's handler
    // stays.
    if (!m_toggleable) setColor(DEFAULT_COLOR);
    // Releasing outside the button cancels the tap.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

void NavbarButton::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    if (m_pressed && !m_toggleable) setColor(DEFAULT_COLOR);
}
