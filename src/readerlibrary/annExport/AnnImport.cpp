#include "readerlibrary/annExport/AnnImport.h"
#include <stdexcept>
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "readerlibrary/annExport/AnnotationStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"
#include <QFutureWatcher>
#include <QtConcurrent>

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
    // The bridge answers every request once, in the order asked; every
    // listener of the resolver hears every answer, so one listener takes them
    // all and pairs each with one request still waiting.
    if (m_listenedResolver != resolver) {
        m_listenedResolver = resolver;
        m_unanswered = 0;
        EventDispatcher::of(resolver)->addEventListener(
            ContentProviderResolverResponse::RESPONSE,
            [this](Event& e) {
                if (m_unanswered == 0) return;
                --m_unanswered;
                const auto& response = static_cast<ContentProviderResolverResponse&>(e);
                if (response.code == QLatin1String("error")) {
                    // The bridge read nothing: the level tells a wrong file from an unreadable one.
                    Log::warn(kTag, QStringLiteral("the document could not be read; nothing imported"));
                    emit importFailed(response.data == DesktopImportContext::NOT_A_DOCUMENT
                                          ? Failure::NotAnnotationFile
                                          : Failure::Unreadable);
                    return;
                }
                importTextInBackground(response.data);
            },
            this);
    }
    ++m_unanswered;
    resolver->getData(arguments.first());
}

AnnotationFile::ImportResult AnnImport::importText(const QString& text) {
    AnnotationFile::ImportResult result;
    if (!so) {
        result.status = AnnotationFile::ImportResult::Status::NoStore;
        return result;
    }
    result = AnnotationFile::importJson(so, text.toUtf8(), m_isKnownIssue);
    report(result);
    return result;
}

void AnnImport::importTextInBackground(const QString& text) {
    m_waiting.append(text);
    if (!m_reading && !m_writing) readNext();
}

void AnnImport::readNext() {
    if (m_waiting.isEmpty()) return;
    const QString text = m_waiting.takeFirst();
    auto* watcher = new QFutureWatcher<AnnotationFile::ParsedImport>(this);
    m_reading = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Taken out before the store is written: a listener of the outcome
        // may hand over the next document.
        const AnnotationFile::ParsedImport parsed = watcher->result();
        watcher->deleteLater();
        m_reading = nullptr;
        onRead(parsed);
    });
    // The worker gets only the text and hands back plain values; the store
    // and the models are touched here, on the UI thread.
    watcher->setFuture(QtConcurrent::run([text] { return AnnotationFile::parseImport(text.toUtf8()); }));
}

void AnnImport::onRead(const AnnotationFile::ParsedImport& parsed) {
    // The issue's marks before the import (a shared copy): let go on a
    // worker thread, since freeing a large tree costs as much as reading it.
    QVariant previous = so && parsed.result.status == AnnotationFile::ImportResult::Status::Imported
                            ? AnnotationStore(so).issue(parsed.result.guid)
                            : QVariant();
    const AnnotationFile::ImportResult result =
        so ? AnnotationFile::applyImport(so, parsed, m_isKnownIssue) : AnnotationFile::ImportResult{};
    if (previous.isValid()) {
        (void)QtConcurrent::run([previous = std::move(previous)]() mutable { previous = QVariant(); });
    }
    if (!so || result.status != AnnotationFile::ImportResult::Status::Imported) {
        if (so) report(result);
        if (!m_reading) readNext();
        return;
    }
    // Tens of megabytes of marks: the store is written on a worker thread,
    // and the import is announced once it is on disk (or the write failed,
    // which the store logs; the marks stay in memory for the next flush).
    // The next document waits for that.
    m_writing = true;
    QPointer<AnnImport> self = this;
    so->flushInBackground([self, result](bool) {
        if (!self) return;
        self->m_writing = false;
        self->report(result);
        if (!self->m_reading && !self->m_writing) self->readNext();
    });
}

void AnnImport::report(const AnnotationFile::ImportResult& result) {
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
}
