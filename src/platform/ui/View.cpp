/*
 * Holds a view's data and state flags, and turns each real change of state into a hook call
 * followed by an event.
 */
#include "platform/ui/View.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/ViewNavigator.h"

View::View(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

ViewNavigator* View::navigator() const { return qobject_cast<ViewNavigator*>(m_navigator.data()); }

void View::setData(const QVariant& data) {
    m_data = data;
    dataChanged();
}

void View::setTabBarVisible(bool v) {
    if (m_tabBarVisible == v) return;
    m_tabBarVisible = v;
    // Only an active view's wish counts now, so a covered view just stores it.
    if (m_active && navigator()) navigator()->activeViewChanged.dispatch(this);
}

// The flag changes before the hook runs, so isActive() already gives the new value there.
void View::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    if (active) activated();
    else deactivated();
    Event e(active ? VIEW_ACTIVATE : VIEW_DEACTIVATE);
    EventDispatcher::dispatch(this, e);
}

void View::setOnStage(bool onStage) {
    if (m_onStage == onStage) return;
    m_onStage = onStage;
    if (onStage) addedToStage();
    else removedFromStage();
    Event e(onStage ? ADDED_TO_STAGE : REMOVED_FROM_STAGE);
    EventDispatcher::dispatch(this, e);
}
