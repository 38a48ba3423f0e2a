#include "readerlibrary/appSettings/AppSettings.h"
#include "readerlibrary/bxextension/BridgeWrapper.h"

void AppSettings::open(const QString& packageName) {
    auto context = BridgeWrapper::open(QStringLiteral("AppSettings"), QStringLiteral("AppSettings"));
    if (!context) return;
    context->call(QStringLiteral("openAppSettings"), {packageName});
}
