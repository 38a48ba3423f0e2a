#pragma once
// Parses an XML document from outside into a QDomDocument, refusing one
// nested deeper than a limit, in a single pipelined pass: a stream reader
// checks the depth on a second thread while the DOM parser reads behind it.
// The parser is only ever handed bytes the check has already passed, so a
// deeply nested document (whose DOM parse takes time in the square of its
// depth) never reaches it, and a shallow one does not wait for a whole
// separate check before its parse starts.
//
//   QDomDocument doc;
//   QString error;
//   if (!DepthCheckedDom::parse(bytes, &doc, &error)) Log::warn(TAG, error);
//
// The outcome is that of XmlLimits::depthWithin followed by
// QDomDocument::setContent: too deep is reported first (also for a document
// that is in addition not well-formed after its deep part), then the
// parser's own complaint.
#include <QByteArray>
#include <QString>
#include <atomic>
#include "platform/core/XmlLimits.h"

class QDomDocument;

namespace DepthCheckedDom {
// True when `xml` is well-formed and no element lies deeper than maxDepth;
// `doc` then holds it. Otherwise `error` says why: "elements nested deeper
// than N levels", "not well-formed XML (message at line:column)", or
// "cancelled" once a set `cancelled` stopped both readers.
bool parse(const QByteArray& xml, QDomDocument* doc, QString* error, const std::atomic_bool* cancelled = nullptr,
           int maxDepth = XmlLimits::MAX_DEPTH);
}  // namespace DepthCheckedDom
