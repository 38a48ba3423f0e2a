/*
 * Streams through an XML document while counting open elements and stops at the first one beyond
 * the limit; both overloads share one scan.
 */
#include "platform/core/XmlLimits.h"
#include <QXmlStreamReader>

namespace {
bool scan(QXmlStreamReader& reader, int maxDepth, QString* error) {
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth) {
                if (error) *error = QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth);
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd() also turns true on a parse error, so a malformed document ends the loop here unless
    // it was too deep before the error.
    return true;
}
}  // namespace

bool XmlLimits::depthWithin(const QByteArray& xml, int maxDepth, QString* error) {
    QXmlStreamReader reader(xml);
    return scan(reader, maxDepth, error);
}

bool XmlLimits::depthWithin(const QString& xml, int maxDepth, QString* error) {
    QXmlStreamReader reader(xml);
    return scan(reader, maxDepth, error);
}
