#pragma once
// Imports annotation files that the user opens with the application: every
// invocation with an argument asks the native bridge's "Import" context for
// the document's text (on desktop the context reads the archive's
// "json_data.txt", size-capped), and the text is imported into `so`
// (AnnotationFile::importJson: only the document's own issue is written,
// flushed once). A document opened with the application is read and parsed
// on a worker thread; the result is put in the store on the UI thread, and
// the store written on a worker thread, one document after the other in the
// order they were opened. After each import the plain event "ANNOTATION_IMPORTED" is
// dispatched on the importer and `imported` is emitted; a document that
// cannot be imported emits `importFailed` with the reason instead. Only an
// issue that `isKnownIssue` accepts is written (without it, any issue guid).
// The importer opens no popup: the shell shows the messages.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include "readerlibrary/annExport/AnnotationFile.h"

template <typename T>
class QFutureWatcher;

class LocalStore;

class AnnImport : public QObject {
    Q_OBJECT
public:
    static inline const QString ANNOTATION_IMPORTED = QStringLiteral("ANNOTATION_IMPORTED");
    enum class Failure {
        NotAnnotationFile,  // not an annotation document
        NoIssue,            // names no issue guid
        UnknownIssue,       // names an issue the reader does not know
        Unreadable,         // the file could not be read
        NotSupported        // the platform cannot hand documents over
    };

    // Listens for invocations from now on.
    explicit AnnImport(QObject* parent = nullptr);
    explicit AnnImport(AnnotationFile::KnownIssue isKnownIssue, QObject* parent = nullptr);
    ~AnnImport() override;

    LocalStore* so = nullptr;  // nothing is written while it is unset

    // The second entry: imports the complete UTF-8 text of a file, on the
    // calling thread.
    AnnotationFile::ImportResult importText(const QString& text);
    // Imports the text like importText, reading it on a worker thread; the
    // outcome is signalled once the store is written. Texts handed over while
    // one is read wait for it.
    void importTextInBackground(const QString& text);
    // What an invocation does: the first argument is the document's address.
    void handleInvocation(const QStringList& arguments);
    // Whether a document is being read or waits to be.
    bool isImporting() const { return m_reading != nullptr || m_writing || !m_waiting.isEmpty(); }

signals:
    void imported(const QString& guid);
    void importFailed(AnnImport::Failure why);

private:
    void readNext();
    void onRead(const AnnotationFile::ParsedImport& parsed);
    void report(const AnnotationFile::ImportResult& result);

    AnnotationFile::KnownIssue m_isKnownIssue;
    // The document being read on a worker thread (deleted with the importer;
    // a result that arrives after that is dropped), and those waiting.
    QFutureWatcher<AnnotationFile::ParsedImport>* m_reading = nullptr;
    QStringList m_waiting;
    // The store is being written with the last document read.
    bool m_writing = false;
    int m_invokeListener = 0;
    // The resolver listened to, and how many of its answers are awaited.
    QPointer<QObject> m_listenedResolver;
    int m_unanswered = 0;
};
