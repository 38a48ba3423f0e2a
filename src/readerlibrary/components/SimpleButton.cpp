/*
 * Turns a left press and a later release within the label into clicked(), while PressFade does the
 * dimming on its own.
 */
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/PressFade.h"
#include <QMouseEvent>

SimpleButton::SimpleButton(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    PressFade::install(this);
}

void SimpleButton::mousePressEvent(QMouseEvent* e) {
    m_pressed = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void SimpleButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = m_pressed;
    // Cleared before the signal, so a slot never finds the old press pending.
    m_pressed = false;
    QLabel::mouseReleaseEvent(e);
    if (was && rect().contains(e->position().toPoint())) emit clicked();
}
