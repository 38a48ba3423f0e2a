/*
 * Keeps the view stack and animates its changes. A push or pop first ends any running transition,
 * then updates the stack and hands runTransition() a closing step. That step hides or deletes the
 * outgoing view and calls activateTop(), which activates the new top and signals listeners. It
 * waits in m_pendingDone while the animation runs and is taken out before it is called, so it runs
 * once, whether the animation ends by itself or finishTransition() cuts it short.
 */
#include "platform/ui/ViewNavigator.h"
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

ViewNavigator::ViewNavigator(QWidget* parent) : QWidget(parent) {}

ViewNavigator::~ViewNavigator() {
    if (m_animation) m_animation->stop();
    // The closing step uses this navigator, so it is dropped rather than run during destruction.
    m_pendingDone = nullptr;
}

void ViewNavigator::setFirstView(ViewFactory factory, const QVariant& data) {
    m_firstViewFactory = std::move(factory);
    m_firstViewData = data;
    if (m_stack.isEmpty() && m_firstViewFactory) {
        if (View* v = m_firstViewFactory()) {
            pushView(v, m_firstViewData);
            // Making the first view goes through pushView() but is not reported as a push.
            m_lastChange = Change{};
        }
    }
}

View* ViewNavigator::activeView() const { return m_stack.isEmpty() ? nullptr : m_stack.last().view.data(); }
View* ViewNavigator::firstView() const { return m_stack.isEmpty() ? nullptr : m_stack.first().view.data(); }
View* ViewNavigator::viewAt(int index) const {
    return index >= 0 && index < m_stack.size() ? m_stack[index].view.data() : nullptr;
}
QString ViewNavigator::context() const { return m_stack.isEmpty() ? QString() : m_stack.last().context; }

bool ViewNavigator::isTransitionRunning() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

void ViewNavigator::finishTransition() {
    if (m_animation) {
        auto* a = m_animation.data();
        // Cleared before the jump to the end, because that jump emits finished(), whose handler
        // would otherwise run the closing step as well.
        m_animation = nullptr;
        a->setCurrentTime(a->totalDuration());
        a->stop();
        a->deleteLater();
    }
    if (auto done = std::exchange(m_pendingDone, nullptr)) done();
}

void ViewNavigator::pushView(View* view, const QVariant& data, const QString& context,
                             std::optional<ViewTransition> transition) {
    if (!view) return;
    // Must come before activeView() is read and deactivated: the closing step of the earlier
    // change may still activate that view.
    finishTransition();
    View* old = activeView();
    if (old) old->setActive(false);
    m_returned.reset();
    view->m_navigator = this;
    view->setParent(this);
    view->setGeometry(rect());
    // Data is set before the view is shown or put on stage, so addedToStage() and activated() can
    // rely on it.
    view->setData(data);
    m_stack.append(Entry{view, context});
    view->show();
    view->raise();
    view->setOnStage(true);
    m_lastChange = Change{Change::Kind::Push, transition};
    QPointer<View> oldView = old;
    auto done = [this, oldView] {
        if (oldView && oldView != activeView()) oldView->hide();
        activateTop();
    };
    if (old) runTransition(view, old, transition.value_or(ViewTransition::slide(ViewTransition::Direction::Left)), done);
    else done();
}

void ViewNavigator::popView(std::optional<ViewTransition> transition) {
    finishTransition();
    if (m_stack.size() <= 1) return;
    // The popped view still sees its own context while it makes its return object.
    QVariant returned = m_stack.last().view ? m_stack.last().view->createReturnObject() : QVariant();
    Entry top = m_stack.takeLast();
    View* popped = top.view;
    // Stored before the closing step, so the view beneath can read it in activated().
    m_returned = ReturnedObject{returned, top.context};
    if (popped) popped->setActive(false);
    View* now = activeView();
    if (now) {
        // A covered view may have missed a resize that came during a transition.
        now->setGeometry(rect());
        now->show();
    }
    m_lastChange = Change{Change::Kind::Pop, transition};
    QPointer<View> poppedPtr = popped;
    auto done = [this, poppedPtr] {
        if (poppedPtr) {
            poppedPtr->hide();
            // The popped view stays on stage until its slide has ended, though it was deactivated
            // at the start.
            poppedPtr->setOnStage(false);
            poppedPtr->deleteLater();
        }
        activateTop();
    };
    if (popped && now)
        runTransition(now, popped, transition.value_or(ViewTransition::slide(ViewTransition::Direction::Right)), done);
    else done();
}

void ViewNavigator::popToFirstView(std::optional<ViewTransition> transition) {
    finishTransition();
    if (m_stack.size() <= 1) return;
    // The views between the first and the top leave without being shown.
    while (m_stack.size() > 2) {
        // With views A, B, C and D, this removes B and then C; popView() then slides D off A, and
        // the returned object is D's. B and C need no deactivation, having lost it when they were
        // covered.
        Entry e = m_stack.takeAt(1);
        if (e.view) {
            e.view->setOnStage(false);
            e.view->deleteLater();
        }
    }
    popView(transition);
    m_lastChange.kind = Change::Kind::PopToFirst;
}

void ViewNavigator::activateTop() {
    View* top = activeView();
    // In a navigator that is not the shown one, the top stays inactive until
    // setNavigatorActive(true), but listeners are still told of the change.
    if (top && m_navigatorActive) top->setActive(true);
    activeViewChanged.dispatch(top);
}

void ViewNavigator::setNavigatorActive(bool active) {
    if (m_navigatorActive == active) return;
    m_navigatorActive = active;
    if (View* top = activeView()) top->setActive(active);
}

void ViewNavigator::runTransition(View* incoming, View* outgoing, const ViewTransition& t, std::function<void()> done) {
    const int w = width(), h = height();
    // With nothing to see or no time to animate, the closing step runs before this call returns.
    if (t.durationMs <= 0 || !isVisible() || w <= 0 || h <= 0) {
        incoming->move(0, 0);
        outgoing->move(0, 0);
        done();
        return;
    }
    // The offset is where the incoming view starts, and its negative is where the outgoing one
    // ends. For Left at width 320, one moves from x 320 to 0 and the other from 0 to -320.
    QPoint offset;
    switch (t.direction) {
    case ViewTransition::Direction::Left: offset = QPoint(w, 0); break;
    case ViewTransition::Direction::Right: offset = QPoint(-w, 0); break;
    case ViewTransition::Direction::Up: offset = QPoint(0, h); break;
    case ViewTransition::Direction::Down: offset = QPoint(0, -h); break;
    }
    auto* group = new QParallelAnimationGroup(this);
    auto slide = [&](QWidget* widget, QPoint from, QPoint to) {
        auto* a = new QPropertyAnimation(widget, "pos", group);
        a->setDuration(t.durationMs);
        a->setEasingCurve(QEasingCurve::OutCubic);
        a->setStartValue(from);
        a->setEndValue(to);
        group->addAnimation(a);
    };
    switch (t.mode) {
    case ViewTransition::Mode::Push:
        slide(incoming, offset, QPoint(0, 0));
        slide(outgoing, QPoint(0, 0), -offset);
        break;
    case ViewTransition::Mode::Cover:
        incoming->raise();
        slide(incoming, offset, QPoint(0, 0));
        break;
    case ViewTransition::Mode::Uncover:
        incoming->move(0, 0);
        // The incoming view already lies in place, so the outgoing one must be on top to be seen
        // leaving.
        outgoing->raise();
        slide(outgoing, QPoint(0, 0), -offset);
        break;
    }
    // Guarded pointers, since either view may be deleted while the animation runs.
    QPointer<View> in = incoming, out = outgoing;
    m_pendingDone = [in, out, done] {
        if (in) in->move(0, 0);
        if (out) out->move(0, 0);
        done();
    };
    m_animation = group;
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // A group that finishTransition() has already detached must not run the closing step.
        if (m_animation != group) return;
        m_animation = nullptr;
        group->deleteLater();
        if (auto d = std::exchange(m_pendingDone, nullptr)) d();
    });
    group->start();
}

void ViewNavigator::resizeEvent(QResizeEvent*) {
    // Skipped during a transition, as setting the geometry would overwrite the animated positions.
    for (const Entry& e : m_stack)
        if (e.view && !isTransitionRunning()) e.view->setGeometry(rect());
}
