/*
 * Titles the screen by its view data, where any text other than "home" gives the help title, and
 * hides the tab bar on entering the stage if the navigator's context is "slideup".
 */
#include "readerlibrary/pubstore/views/HomeView.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/utils/RM.h"

HomeView::HomeView(QWidget* parent) : StorePlaceholderScreen(QString(), parent) {}

void HomeView::dataChanged() {
    setTitle(RM::s(data().toString() == QStringLiteral("home") ? QStringLiteral("main.tab.home")
                                                                : QStringLiteral("general.help")));
}

void HomeView::addedToStageHandler() {
    StorePlaceholderScreen::addedToStageHandler();
    if (navigator() && navigator()->context() == QStringLiteral("slideup")) setTabBarVisible(false);
}
