/*
 * Turns the XML text into a tree in one pass, then lists the entities found in it. The path vector
 * holds the open elements, so its last entry is the parent of the next one. A failure returns
 * early with the error set, wellFormed still false and the entity lists empty.
 */
#include "readerlibrary/pubstore/models/PublistParser.h"

#include <QXmlStreamReader>

PublistDocument PublistParser::parse(const QByteArray& xml) {
    PublistDocument doc;
    QXmlStreamReader reader(xml);
    std::vector<PublistElement*> path;
    qsizetype count = 0;
    bool sawRoot = false;

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++count > MAX_ELEMENTS) {
                doc.error = QStringLiteral("too many elements");
                return doc;
            }
            if (int(path.size()) >= MAX_DEPTH) {
                doc.error = QStringLiteral("elements nested too deeply");
                return doc;
            }
            // Growing a children vector may move the siblings in it, but those are closed by then.
            // The path holds only the open ancestors, which stay put, so its pointers remain
            // valid.
            PublistElement* el;
            if (path.empty()) {
                el = doc.root.get();
                sawRoot = true;
            } else {
                path.back()->children.emplace_back();
                el = &path.back()->children.back();
            }
            el->name = reader.name().toString();
            const QXmlStreamAttributes attrs = reader.attributes();
            el->attributes.reserve(attrs.size());
            for (const QXmlStreamAttribute& a : attrs)
                el->attributes.append({a.name().toString(), a.value().left(MAX_ATTRIBUTE_LENGTH).toString()});
            path.push_back(el);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!path.empty()) path.pop_back();
        }
    }
    // Text without an element is reported as having no root, even when the reader has an error of
    // its own.
    if (reader.hasError() || !sawRoot) {
        doc.error = sawRoot ? reader.errorString() : QStringLiteral("no root element");
        return doc;
    }
    doc.wellFormed = true;
    doc.isErrorAnswer = doc.root->attribute(u"error") == QLatin1String("true");
    doc.reason = doc.root->attribute(u"reason");

    // Entities at any depth, the root included, each kind in document order.
    auto collect = [&doc](QStringView kind, std::vector<const PublistElement*>& out) {
        // collectDescendants leaves out the element it starts from, so the root is tested here,
        // ahead of its descendants.
        if (doc.root->name == kind) out.push_back(doc.root.get());
        doc.root->collectDescendants(kind, out);
    };
    collect(u"publication", doc.publications);
    collect(u"category", doc.categories);
    collect(u"genre", doc.genres);
    collect(u"picker", doc.pickers);
    return doc;
}
