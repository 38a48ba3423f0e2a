/*
 * Keeps the process's one dialog service, built as the desktop one on first use.
 */
#include "platform/device/NativeDialogs.h"

namespace {
std::unique_ptr<NativeDialogs>& slot() {
    static std::unique_ptr<NativeDialogs> s;
    return s;
}
}  // namespace

NativeDialogs* NativeDialogs::instance() {
    if (!slot()) slot() = std::make_unique<DesktopNativeDialogs>();
    return slot().get();
}

// The previous service is destroyed here; null restores the desktop one.
void NativeDialogs::setInstance(std::unique_ptr<NativeDialogs> service) { slot() = std::move(service); }
