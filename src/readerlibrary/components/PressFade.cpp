/*
 * Watches a control through an event filter and swaps an opacity effect on and off it. The filter
 * object is a child of the control and so is destroyed with it.
 */
#include "readerlibrary/components/PressFade.h"
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

PressFade::PressFade(QWidget* control) : QObject(control), m_control(control) { control->installEventFilter(this); }

PressFade* PressFade::install(QWidget* control) { return new PressFade(control); }

void PressFade::setAlpha(double a) {
    // A Leave without a press ends here, as alpha is already 1.
    if (a == m_alpha) return;
    m_alpha = a;
    if (a >= 1) {
        // Setting a new or null effect deletes the previous one, so the control can't keep another
        // graphics effect of its own.
        m_control->setGraphicsEffect(nullptr);
    } else {
        auto* e = new QGraphicsOpacityEffect(m_control);
        e->setOpacity(a);
        m_control->setGraphicsEffect(e);
    }
    // Redrawn at once, not at the next frame.
    m_control->repaint();
}

bool PressFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_control->isEnabled()) setAlpha(0.5);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
    case QEvent::HoverLeave:
        setAlpha(1);
        break;
    default:
        break;
    }
    // False lets the control handle the event as well.
    return false;
}
