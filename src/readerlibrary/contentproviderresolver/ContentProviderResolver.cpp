/*
 * Passes requests for a document to the native "Import" context and turns each status it reports
 * into an event on the resolver. An answer therefore arrives through that event, not as a return
 * value of getData.
 */
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include <stdexcept>

namespace {
ContentProviderResolver* g_instance = nullptr;
}

ContentProviderResolver* ContentProviderResolver::instance() {
    if (g_instance) return g_instance;
    QString error;
    auto context = NativeBridge::createContext(QStringLiteral("Import"), &error);
    // Nothing is kept on failure, so a later call tries to create the context again.
    if (!context) throw std::runtime_error(NOT_SUPPORTED);
    g_instance = new ContentProviderResolver(std::move(context));
    return g_instance;
}

ContentProviderResolver::ContentProviderResolver(std::shared_ptr<NativeBridgeContext> context)
    : m_context(std::move(context)) {
    m_context->status.add(
        [this](const QString& code, const QString& level) {
            ContentProviderResolverResponse e(ContentProviderResolverResponse::RESPONSE, level);
            e.code = code;
            EventDispatcher::dispatch(this, e);
        },
        this);
}

void ContentProviderResolver::getData(const QString& contentAddress) {
    m_context->call(QStringLiteral("getData"), {contentAddress});
}

void ContentProviderResolver::resetForTests() {
    delete g_instance;
    // Clearing the pointer makes the next instance() build a fresh resolver.
    g_instance = nullptr;
}
