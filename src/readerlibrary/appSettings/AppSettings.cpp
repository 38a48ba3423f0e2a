/*
 * Asks a bridge context to show a package's system settings page, doing nothing when no context
 * opens.
 */
#include "readerlibrary/appSettings/AppSettings.h"
#include "platform/device/BridgeWrapper.h"

void AppSettings::open(const QString& packageName) {
    auto context = BridgeWrapper::open(QStringLiteral("AppSettings"), QStringLiteral("AppSettings"));
    if (!context) return;
    context->call(QStringLiteral("openAppSettings"), {packageName});
}
