/*
 * Locks phones to portrait when the view reaches the stage, and again when it is activated after
 * having been deactivated.
 */
#include "readerlibrary/components/BaseView.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "readerlibrary/utils/AP.h"
#include <utility>

BaseView::BaseView(QWidget* parent) : View(parent) {}

void BaseView::addedToStage() { addedToStageHandler(); }

void BaseView::addedToStageHandler() { lockPortraitOnPhones(); }

void BaseView::deactivated() { m_covered = true; }

void BaseView::activated() {
    // Reads and clears the flag in one step, so an activation with no deactivation before it does
    // nothing.
    if (!std::exchange(m_covered, false)) return;
    lockPortraitOnPhones();
}

void BaseView::lockPortraitOnPhones() {
    if (!AP::i()->isPhone) return;
    if (auto* app = TabbedViewNavigatorApplication::instance()) {
        app->setAutoOrients(false);
        app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Portrait);
    }
}
