#pragma once
#include "platform/device/NativeBridge.h"
#include <QObject>

// Sends one hit of the web audience measurement for a content path,
// fire and forget, through the bridge's "Tracking" context.
class CustomTracking : public QObject {
    Q_OBJECT
public:
    static CustomTracking* instance();
    void trackEvent(const QString& contentPath);
    static void resetForTests();

private:
    CustomTracking();
    std::shared_ptr<NativeBridgeContext> m_context;
};
