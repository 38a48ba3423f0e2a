/*
 * Runs a popup's life: opening registers it with PopUpManager and announces it, closing takes it
 * out of the manager and then reports the result through the closed signal and a PopUpEvent. The
 * open flag guards both ends, so a repeated open or close returns at once.
 */
#include "platform/ui/Popup.h"
#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QStyleOption>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/PopUpManager.h"

Popup::Popup(QWidget* parent) : QWidget(parent) { hide(); }

Popup::~Popup() {
    // A popup deleted while open leaves the manager here, without closing(), closed or a
    // PopUpEvent.
    if (m_open) PopUpManager::removePopUp(this);
}

void Popup::open(QWidget* owner, bool modal) {
    if (m_open) return;
    m_owner = owner;
    m_modal = modal;
    m_open = true;
    m_focusBefore = QApplication::focusWidget();
    setProperty("isPopUp", true);
    PopUpManager::addPopUp(this, owner, modal);
    opened();
    PopUpEvent e(PopUpEvent::OPEN);
    EventDispatcher::dispatch(this, e);
}

void Popup::close(bool commit, const QVariant& data) {
    if (!m_open) return;
    closing();
    m_open = false;
    setProperty("isPopUp", false);
    PopUpManager::removePopUp(this);
    // A listener of closed may delete the popup, so the guard is checked before members are used
    // again.
    QPointer<Popup> self = this;
    closed.dispatch(commit, data);
    if (!self) return;
    PopUpEvent e(PopUpEvent::CLOSE, commit, data);
    EventDispatcher::dispatch(this, e);
    // A listener may also have opened the popup again; then it must not be deleted.
    if (self && m_deleteOnClose && !m_open) deleteLater();
}

void Popup::closeEvent(QCloseEvent* e) {
    e->ignore();  // the popup hides itself through close(false)
    if (m_open) close(false);
}

void Popup::pressedOutside() {
    mouseDownOutside.dispatch();
    if (m_closeOnPressOutside && m_open) close(false);
}

bool Popup::backKeyPressed() {
    if (!m_closeOnBackKey) return false;
    close(false);
    return true;
}

void Popup::paintEvent(QPaintEvent*) {
    // Lets style sheets paint a background.
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}
