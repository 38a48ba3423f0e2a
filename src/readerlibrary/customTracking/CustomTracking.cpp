/*
 * Hands a content path to the native tracking context, which is opened once, when the shared
 * instance is first asked for.
 */
#include "readerlibrary/customTracking/CustomTracking.h"
#include "platform/device/BridgeWrapper.h"

namespace {
CustomTracking* g_instance = nullptr;
}

CustomTracking* CustomTracking::instance() {
    if (!g_instance) g_instance = new CustomTracking;
    return g_instance;
}

CustomTracking::CustomTracking()
    : m_context(BridgeWrapper::open(QStringLiteral("CustomTracking"), QStringLiteral("Tracking"))) {}

void CustomTracking::trackEvent(const QString& contentPath) {
    // Without a context the hit is dropped and the caller learns nothing.
    if (m_context) m_context->call(QStringLiteral("oewaTrackEvent"), {contentPath});
}

void CustomTracking::resetForTests() {
    delete g_instance;
    g_instance = nullptr;
}
