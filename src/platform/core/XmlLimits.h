#pragma once
// Limits checked before an XML document from outside is handed to the DOM
// parser. QDomDocument's time grows with the square of the nesting depth, so
// a small, deeply nested document could hold the UI thread for minutes; the
// stream reader scans the same document in linear time.
#include <QByteArray>
#include <QString>

namespace XmlLimits {
// The documents the reader parses are a few levels deep; 64 is ample.
constexpr int MAX_DEPTH = 64;

// True when no element of the document lies deeper than maxDepth. A document
// that is not well-formed passes (the parser that follows reports it).
bool depthWithin(const QByteArray& xml, int maxDepth = MAX_DEPTH, QString* error = nullptr);
bool depthWithin(const QString& xml, int maxDepth = MAX_DEPTH, QString* error = nullptr);
}  // namespace XmlLimits
