#pragma once
// Imports annotation files that the user opens with the application: every
// invocation with an argument asks the native bridge's "Import" context for
// the document's text (on desktop the context reads the archive's
// "json_data.txt", size-capped), and the text is imported into `so`
// (AnnotationFile::importJson: only the document's own issue is written,
// flushed once). After each import the plain event "ANNOTATION_IMPORTED" is
// dispatched on the importer and `imported` is emitted; a document that
// cannot be imported emits `importFailed` with the reason instead. Only an
// issue that `isKnownIssue` accepts is written (without it, any issue guid).
// The importer opens no popup: the shell shows the messages.
#include <QObject>
#include "readerlibrary/annExport/AnnotationFile.h"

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

    // The second entry: imports the complete UTF-8 text of a file.
    AnnotationFile::ImportResult importText(const QString& text);
    // What an invocation does: the first argument is the document's address.
    void handleInvocation(const QStringList& arguments);

signals:
    void imported(const QString& guid);
    void importFailed(AnnImport::Failure why);

private:
    AnnotationFile::KnownIssue m_isKnownIssue;
    int m_invokeListener = 0;
    bool m_waiting = false;
};
