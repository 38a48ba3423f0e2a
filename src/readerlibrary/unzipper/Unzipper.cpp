/*
 * Opens a bridge context once for a single instance made at first use, sends unzip requests
 * through it and repeats the context's status events on its own signal.
 */
#include "readerlibrary/unzipper/Unzipper.h"
#include "platform/device/BridgeWrapper.h"

namespace {
const QString kTag = QStringLiteral("Unzipper");
Unzipper* g_instance = nullptr;
}  // namespace

Unzipper* Unzipper::instance() {
    if (!g_instance) g_instance = new Unzipper;
    return g_instance;
}

Unzipper::Unzipper() : m_context(BridgeWrapper::open(kTag, QStringLiteral("Unzip"))) {
    // Without a context no listener is added and unzip() does nothing, so no status follows a
    // request.
    if (!m_context) return;
    m_context->status.add(
        [this](const QString& code, const QString& level) {
            Log::info(kTag, code + QStringLiteral("::") + level);
            status.dispatch(code, level);
        },
        this);
}

void Unzipper::unzip(const QString& sourcePath, const QString& targetPath) {
    if (m_context) m_context->call(QStringLiteral("unzip"), {sourcePath, targetPath});
}

void Unzipper::resetForTests() {
    delete g_instance;
    g_instance = nullptr;
}
