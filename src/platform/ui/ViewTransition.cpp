/*
 * Holds the duration shared by new transitions and the text form of a transition.
 */
#include "platform/ui/ViewTransition.h"

namespace {
int g_duration = 300;
}

int ViewTransition::defaultDuration() { return g_duration; }
void ViewTransition::setDefaultDuration(int ms) { g_duration = ms < 0 ? 0 : ms; }

QString ViewTransition::toString() const {
    // Both tables follow the order of their enums; slideUpCover() gives "slide cover up 300ms" by
    // default.
    static const char* modes[] = {"push", "cover", "uncover"};
    static const char* dirs[] = {"left", "right", "up", "down"};
    return QStringLiteral("slide %1 %2 %3ms")
        .arg(QLatin1String(modes[int(mode)]), QLatin1String(dirs[int(direction)]))
        .arg(durationMs);
}
