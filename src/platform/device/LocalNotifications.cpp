/*
 * Keeps the process's one notification service, built on first use.
 */
#include "platform/device/LocalNotifications.h"

namespace {
std::unique_ptr<LocalNotifications>& slot() {
    static std::unique_ptr<LocalNotifications> s;
    return s;
}
}  // namespace

LocalNotifications* LocalNotifications::instance() {
    if (!slot()) slot() = std::make_unique<DesktopLocalNotifications>();
    return slot().get();
}

// Destroys the previous service, so pointers from instance() go stale; null restores the desktop
// one.
void LocalNotifications::setInstance(std::unique_ptr<LocalNotifications> service) { slot() = std::move(service); }
