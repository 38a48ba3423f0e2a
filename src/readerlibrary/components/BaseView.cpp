#include "components/BaseView.h"
#include "TabbedViewNavigatorApplication.h"
#include "utils/AP.h"

BaseView::BaseView(QWidget* parent) : View(parent) {}

void BaseView::addedToStage() { addedToStageHandler(); }

void BaseView::addedToStageHandler() {
    if (!AP::i()->isPhone) return;
    if (auto* app = TabbedViewNavigatorApplication::instance()) {
        app->setAutoOrients(false);
        app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Portrait);
    }
}
