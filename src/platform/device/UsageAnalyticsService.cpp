/*
 * Holds the shared analytics service, starting with the desktop one; installing null brings a
 * desktop service back, so current() always has an object to return.
 */
#include "platform/device/UsageAnalyticsService.h"

namespace {
std::shared_ptr<UsageAnalyticsService>& slot() {
    static std::shared_ptr<UsageAnalyticsService> s = std::make_shared<DesktopUsageAnalyticsService>();
    return s;
}
}  // namespace

UsageAnalyticsService* UsageAnalyticsService::current() { return slot().get(); }

void UsageAnalyticsService::install(std::shared_ptr<UsageAnalyticsService> service) {
    slot() = service ? std::move(service) : std::make_shared<DesktopUsageAnalyticsService>();
}
