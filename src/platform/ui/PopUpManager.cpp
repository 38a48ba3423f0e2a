#include "platform/ui/PopUpManager.h"
#include "platform/ui/Popup.h"
#include <QApplication>
#include <QMouseEvent>

namespace {
// Lies beneath a modal popup and takes the presses on everything under it.
class ModalBlocker : public QWidget {
public:
    explicit ModalBlocker(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};
}  // namespace

PopUpManager::PopUpManager() { qApp->installEventFilter(this); }

PopUpManager& PopUpManager::self() {
    static PopUpManager* m = new PopUpManager;
    return *m;
}

void PopUpManager::setStage(QWidget* stage) {
    auto& m = self();
    if (m.m_stage) m.m_stage->removeEventFilter(&m);
    m.m_stage = stage;
    if (stage) stage->installEventFilter(&m);
}

QWidget* PopUpManager::stage() { return self().m_stage; }

void PopUpManager::addPopUp(Popup* popup, QWidget* owner, bool modal) {
    auto& m = self();
    QWidget* stage = m.m_stage ? m.m_stage.data() : (owner ? owner->window() : nullptr);
    QWidget* blocker = nullptr;
    if (stage) {
        if (modal) {
            blocker = new ModalBlocker(stage);
            blocker->setGeometry(stage->rect());
            blocker->show();
            blocker->raise();
        }
        popup->setParent(stage);
    }
    m.m_popups.append(popup);
    m.m_blockers.append(blocker);
    popup->adjustSize();
    popup->show();
    popup->raise();
    popup->setFocus();
}

void PopUpManager::removePopUp(Popup* popup) {
    auto& m = self();
    for (int i = 0; i < m.m_popups.size(); ++i) {
        if (m.m_popups[i] != popup) continue;
        m.m_popups.removeAt(i);
        if (QWidget* b = m.m_blockers.takeAt(i)) {
            b->hide();  // blocks nothing from now on
            b->deleteLater();
        }
        break;
    }
    if (popup) popup->hide();
}

void PopUpManager::centerPopUp(Popup* popup) {
    if (!popup) return;
    QWidget* over = popup->owner() ? popup->owner() : stage();
    QWidget* parent = popup->parentWidget();
    if (!over || !parent) return;
    popup->adjustSize();
    QRect area(over->mapTo(parent->window(), QPoint(0, 0)), over->size());
    if (over == parent) area = parent->rect();
    QPoint topLeft = area.center() - QPoint(popup->width() / 2, popup->height() / 2);
    popup->move(topLeft);
}

void PopUpManager::removeAll() {
    auto list = popUps();
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[i]) list[i]->close(false);
}

QList<Popup*> PopUpManager::popUps() {
    QList<Popup*> out;
    for (auto& p : self().m_popups)
        if (p) out.append(p);
    return out;
}

Popup* PopUpManager::topmost() {
    auto list = popUps();
    return list.isEmpty() ? nullptr : list.last();
}

bool PopUpManager::handleBackKey() {
    Popup* top = topmost();
    if (!top) return false;
    if (top->backKeyPressed()) return true;
    return top->isModal();
}

void PopUpManager::layoutBlockers() {
    if (!m_stage) return;
    for (auto& b : m_blockers)
        if (b) b->setGeometry(m_stage->rect());
}

bool PopUpManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_stage && event->type() == QEvent::Resize) {
        layoutBlockers();
        const QSize size = m_stage->size();
        for (Popup* p : popUps()) p->stageResized(size);
        return false;
    }
    if (m_swallowingPress && isFollowUpOfPress(event->type())) {
        // The rest of a press that closed a popup: the release must not reach
        // the widget beneath either (many controls act on the release).
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->buttons() == Qt::NoButton) {
            // The last button is up: the press is over.
            m_swallowingPress = false;
            return event->type() != QEvent::MouseMove;
        }
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Qt delivers a propagated press once per widget; handle the first only.
    if (me->timestamp() == m_lastPressTimestamp && me->globalPosition() == m_lastPressPosition) return false;
    // A new press: whatever release of an earlier one never came is forgotten.
    m_swallowingPress = false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    Popup* top = topmost();
    if (!top || !m_stage || widget->window() != m_stage->window()) return false;
    m_lastPressTimestamp = me->timestamp();
    m_lastPressPosition = me->globalPosition();
    if (widget == top || top->isAncestorOf(widget)) return false;
    QPointer<Popup> guard = top;
    const bool modal = top->isModal();
    top->pressedOutside();
    // A press that closed the popup only closes it: whatever lies beneath
    // is not pressed (or clicked) by it. A modal popup keeps every outside
    // press from what lies beneath.
    const bool closedIt = guard.isNull() || !guard->isOpen();
    if (!closedIt && !modal) return false;
    m_swallowingPress = true;
    return true;
}

bool PopUpManager::isFollowUpOfPress(QEvent::Type type) {
    return type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
           type == QEvent::MouseButtonDblClick;
}
