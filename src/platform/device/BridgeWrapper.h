#pragma once
// Shared plumbing of the native-bridge wrappers: opening a context by name
// and logging when the platform has none.
#include "platform/core/Log.h"
#include "platform/device/NativeBridge.h"

namespace BridgeWrapper {
// Opens a context; logs the failure under the wrapper's tag and returns null
// when the platform has no such context.
inline std::shared_ptr<NativeBridgeContext> open(const QString& tag, const QString& context) {
    QString error;
    auto c = NativeBridge::createContext(context, &error);
    if (!c) Log::warn(tag, QStringLiteral("Native context \"%1\" unavailable: %2").arg(context, error));
    return c;
}
}  // namespace BridgeWrapper
