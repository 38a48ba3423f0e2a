#pragma once
// The exported annotation file and its import.
//
// The file is a zip archive holding one deflated entry "json_data.txt": a
// JSON object {"pub_id", "drawings": {"<n>_<p>": stroke}, "text": {"<n>_<p>":
// label}} where p is the page number within its section and n orders the
// records of that page number (one counter per page number, counting through
// the sections in stored order, so names never repeat across sections).
// Numbers are written as the shortest text that reads back as the same
// double, in exponent form below one millionth.
//
// Import writes the records of the document's own issue only: a document
// whose "pub_id" is missing or not an issue guid (8-4-4-4-12 hexadecimal
// digits) is refused, and so is one naming an issue the reader does not know;
// records naming another issue and records whose page number is not a whole
// number above 0 are skipped. The issue's stored
// annotations are replaced as a whole, and the store is flushed once.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class LocalStore;

namespace AnnotationFile {

inline const QString ENTRY_NAME = QStringLiteral("json_data.txt");

// Shortest round-trip text of a number ("0.8", "1", "1e-7", "12.5").
QString numberText(double v);
// round(v x 10^7) / 10^7 with halves up, as number text.
QString roundedText7(double v);

// The JSON text for one issue's part of the store (`sections`: section name
// -> page number -> page entry); empty when it holds neither stroke nor label.
QByteArray exportJson(const QString& guid, const QVariant& sections);

// "<name>+<guid>.<extension>" as one file name: folder separators and control
// characters are replaced by "_", so the file always lies in the chosen folder.
QString exportFileName(const QString& issueName, const QString& guid, const QString& extension);

struct ExportResult {
    enum class Status { Written, NothingToExport, WriteFailed };
    Status status = Status::NothingToExport;
    QString path;   // the file written
    QString error;  // why writing failed (for the log)
};
// Writes the export file of one issue into `folder` (replacing a file of the
// same name).
ExportResult exportIssue(LocalStore* so, const QString& issueName, const QString& guid,
                         const QString& extension, const QString& folder);

struct ImportResult {
    enum class Status { Imported, NotJson, NoPubId, UnknownIssue, NoStore };
    Status status = Status::NotJson;
    QString guid;
    int strokes = 0;
    int labels = 0;
    int skipped = 0;  // records that named another issue or could not be placed
};
// Whether an issue is known to the reader (in its catalogue or on the device).
using KnownIssue = std::function<bool(const QString& guid)>;
// Imports the JSON text of an export file into the store. Without
// `isKnownIssue` every issue guid is taken as known.
ImportResult importJson(LocalStore* so, const QByteArray& json, const KnownIssue& isKnownIssue = {});

// The two halves of importJson, so that the reading may run on a worker
// thread: parseImport touches no store and no model (any thread);
// applyImport asks isKnownIssue, then replaces the issue's part of the store
// in memory (the store's thread); the caller flushes it once.
struct ParsedImport {
    // Imported when the document could be read; NotJson or NoPubId otherwise.
    ImportResult result;
    // The issue's part of the store (section -> page number -> page entry).
    QVariantMap issue;
};
ParsedImport parseImport(const QByteArray& json);
ImportResult applyImport(LocalStore* so, const ParsedImport& parsed, const KnownIssue& isKnownIssue = {});

}  // namespace AnnotationFile
