/*
 * Keeps one lazily created bridge context and one status listener for the whole process, so the
 * request and its answer are decoupled: getId() only sends, and the id arrives later as the level
 * of a status.
 */
#include "readerlibrary/androidId/AndroidId.h"
#include "platform/core/EventDispatcher.h"
#include "platform/device/BridgeWrapper.h"

namespace {
const QString kTag = QStringLiteral("AndroidId");
AndroidId* g_instance = nullptr;
}  // namespace

AndroidId* AndroidId::instance() {
    if (!g_instance) g_instance = new AndroidId;
    return g_instance;
}

AndroidId::AndroidId() : m_context(BridgeWrapper::open(kTag, QStringLiteral("AndroidId"))) {
    // Without a context no listener is added and getId() sends nothing.
    if (!m_context) return;
    m_context->status.add(
        [this](const QString& code, const QString& level) {
            Log::info(kTag, QStringLiteral("status %1 received").arg(code));
            // Stored before the dispatch, so a listener of "complete" already reads the new id.
            androidId = level;
            Event complete(QStringLiteral("complete"), true);
            EventDispatcher::dispatch(this, complete);
        },
        this);
}

void AndroidId::getId() {
    if (m_context) m_context->call(QStringLiteral("getAndroidID"), {});
}

void AndroidId::resetForTests() {
    delete g_instance;
    g_instance = nullptr;
}
