#include "readerlibrary/annExport/AnnImport.h"
#include <stdexcept>
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"

namespace {
const QString kTag = QStringLiteral("AnnImport");
}

AnnImport::AnnImport(QObject* parent) : AnnImport(AnnotationFile::KnownIssue{}, parent) {}

AnnImport::AnnImport(AnnotationFile::KnownIssue isKnownIssue, QObject* parent)
    : QObject(parent), m_isKnownIssue(std::move(isKnownIssue)) {
    m_invokeListener = Runtime::invoke().add(
        [this](const QStringList& arguments, const QString&) { handleInvocation(arguments); });
}

AnnImport::~AnnImport() {
    if (m_invokeListener) Runtime::invoke().remove(m_invokeListener);
}

void AnnImport::handleInvocation(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first().isEmpty()) return;
    ContentProviderResolver* resolver = nullptr;
    try {
        // The bridge's "Import" context (what BXExtension("Import") stores).
        resolver = ContentProviderResolver::instance();
    } catch (const std::exception& e) {
        Log::warn(kTag, QString::fromUtf8(e.what()));
    }
    if (!resolver) {
        emit importFailed(Failure::NotSupported);
        return;
    }
    // One answer per request: the listener goes with its first response.
    auto* context = new QObject(this);
    EventDispatcher::of(resolver)->addEventListener(
        ContentProviderResolverResponse::RESPONSE,
        [this, context](Event& e) {
            const auto& response = static_cast<ContentProviderResolverResponse&>(e);
            context->deleteLater();
            if (response.code == QLatin1String("error")) {
                // The bridge read nothing: the level tells a wrong file from an unreadable one.
                Log::warn(kTag, QStringLiteral("the document could not be read; nothing imported"));
                emit importFailed(response.data == DesktopImportContext::NOT_A_DOCUMENT ? Failure::NotAnnotationFile
                                                                                 : Failure::Unreadable);
                return;
            }
            importText(response.data);
        },
        context);
    resolver->getData(arguments.first());
}

AnnotationFile::ImportResult AnnImport::importText(const QString& text) {
    AnnotationFile::ImportResult result;
    if (!so) {
        result.status = AnnotationFile::ImportResult::Status::NoStore;
        return result;
    }
    result = AnnotationFile::importJson(so, text.toUtf8(), m_isKnownIssue);
    switch (result.status) {
        case AnnotationFile::ImportResult::Status::Imported: {
            Log::info(kTag, QStringLiteral("imported %1 strokes and %2 labels, %3 records skipped")
                                .arg(result.strokes)
                                .arg(result.labels)
                                .arg(result.skipped));
            Event e(ANNOTATION_IMPORTED);
            EventDispatcher::dispatch(this, e);
            emit imported(result.guid);
            break;
        }
        case AnnotationFile::ImportResult::Status::NoPubId:
            Log::warn(kTag, QStringLiteral("the document names no issue; nothing imported"));
            emit importFailed(Failure::NoIssue);
            break;
        case AnnotationFile::ImportResult::Status::UnknownIssue:
            Log::warn(kTag, QStringLiteral("the document names an issue that is not known; nothing imported"));
            emit importFailed(Failure::UnknownIssue);
            break;
        case AnnotationFile::ImportResult::Status::NotJson:
            Log::warn(kTag, QStringLiteral("the document is not an annotation file; nothing imported"));
            emit importFailed(Failure::NotAnnotationFile);
            break;
        case AnnotationFile::ImportResult::Status::NoStore:
            break;
    }
    return result;
}
