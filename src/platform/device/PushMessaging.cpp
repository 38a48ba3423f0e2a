/*
 * Picks the push extension for a sender id, from the factory when one is set, and unpacks scripted
 * invocation arguments.
 */
#include "platform/device/PushMessaging.h"

namespace {
PushMessaging::Factory g_factory;
}

std::unique_ptr<PushMessaging> PushMessaging::create(const QString& senderId) {
    if (g_factory) return g_factory(senderId);
    return std::make_unique<DesktopPushMessaging>();
}

void PushMessaging::setFactory(Factory factory) { g_factory = std::move(factory); }

QVariantMap ScriptedPushMessaging::decodeInvocation(const QString& argument) const {
    static const QString prefix = QStringLiteral("push:");
    // "push:abc" gives a map with info = "abc"; "push:" alone gives an empty info.
    if (!argument.startsWith(prefix)) return {};
    return {{QStringLiteral("info"), argument.mid(prefix.size())}};
}
