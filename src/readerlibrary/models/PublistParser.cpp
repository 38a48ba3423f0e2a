/*
 * Streams a publist through QXmlStreamReader and fills flat entries without building a tree. For
 * each start tag, parse() handles the root's error attributes once, records the element as a
 * member of the containers around it, then reads its attributes through readIssue() or
 * readContainer(). Issues leave at once through the sink, while containers go into the document
 * and receive their memberIds only at their end tag. Two stacks carry this: one value per open
 * element, and one record per open container pointing into a member list that all nesting levels
 * share.
 */
#include "readerlibrary/models/PublistParser.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {
enum class Kind { None, Publication, Category, Genre, Picker };

Kind kindOf(QStringView name) {
    if (name == u"publication") return Kind::Publication;
    if (name == u"category") return Kind::Category;
    if (name == u"genre") return Kind::Genre;
    if (name == u"picker") return Kind::Picker;
    return Kind::None;
}

// Cuts the view before converting, so an overlong value is never copied whole. The limit counts
// UTF-16 units: 65536 of them are kept.
QString cut(QStringView value) { return value.left(PublistParser::MAX_ATTRIBUTE_LENGTH).toString(); }

// One member element ("entity" or "publication") met while a container is open.
struct Member {
    int id;
    bool isPublication;
};

// A container element not yet closed: where its entry is and where its
// members start in the member list.
struct OpenContainer {
    // List and index rather than a pointer to the entry: a nested container of the same kind
    // appends to the same vector, which may reallocate and move the entries.
    std::vector<PublistEntry>* list;
    size_t index;
    size_t firstMember;
};

// The attributes every kind of entity has; false when `n` is none of them.
bool readCommon(QStringView n, QStringView v, PublistEntry& e) {
    if (n == u"id")
        e.id = PublistParser::toInt(v);
    else if (n == u"name")
        e.name = cut(v);
    else if (n == u"description")
        e.description = cut(v);
    else
        return false;
    return true;
}

void readIssue(const QXmlStreamAttributes& attrs, PublistEntry& e, PublistDocument& doc) {
    QStringView date, displayDate;
    bool hasDisplayDate = false;
    for (const QXmlStreamAttribute& a : attrs) {
        const QStringView n = a.name();
        const QStringView v = a.value();
        if (readCommon(n, v, e))
            continue;
        if (n == u"url") {
            if (PublistParser::isWebUrl(v))
                e.url = cut(v);
            else if (!v.isEmpty())
                ++doc.refusedUrls;
        } else if (n == u"issue_tag")
            e.issue_tag = cut(v);
        else if (n == u"is_showcase")
            e.is_showcase = v == u"1";
        else if (n == u"date")
            date = v;
        else if (n == u"display_date") {
            displayDate = v;
            hasDisplayDate = true;
        } else if (n == u"keywords")
            e.keywords = cut(v);
        else if (n == u"periodical_id")
            e.periodical_id = cut(v);
        else if (n == u"edition_id")
            e.edition_id = cut(v);
        else if (n == u"issue_id")
            e.issue_id = cut(v);
    }
    // Decided after the loop because the attributes may come in either order. Presence counts, not
    // content: an empty display_date still wins over a filled date.
    e.date = cut(hasDisplayDate ? displayDate : date);
}

void readContainer(const QXmlStreamAttributes& attrs, PublistEntry& e) {
    for (const QXmlStreamAttribute& a : attrs) {
        const QStringView n = a.name();
        const QStringView v = a.value();
        if (readCommon(n, v, e))
            continue;
        if (n == u"preview_limit")
            e.preview_limit = PublistParser::toInt(v);
        else if (n == u"display_type")
            e.display_type = cut(v);
        else if (n == u"image")
            e.image = cut(v);
    }
}

int idOf(const QXmlStreamAttributes& attrs) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == u"id") return PublistParser::toInt(a.value());
    return 0;
}

// The entity ids first, then the issue ids, each in document order, once each.
QList<int> memberIds(const std::vector<Member>& members, size_t from) {
    // Two passes share one seen set, so an id met as an entity is not repeated as an issue.
    // Members entity 5, publication 7, entity 7, publication 9 give 5, 7, 9.
    QList<int> ids;
    QSet<int> seen;
    for (bool publications : {false, true})
        for (size_t i = from; i < members.size(); ++i)
            if (members[i].isPublication == publications && !seen.contains(members[i].id)) {
                seen.insert(members[i].id);
                ids.append(members[i].id);
            }
    return ids;
}
}  // namespace

// " 42 " gives 42, while "4x", "" and "3000000000" give 0, so callers cannot tell a bad number
// from a real zero.
int PublistParser::toInt(QStringView text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool PublistParser::isWebUrl(QStringView url) {
    return url.startsWith(u"http://", Qt::CaseInsensitive) ||
           url.startsWith(u"https://", Qt::CaseInsensitive);
}

PublistDocument PublistParser::parse(const QByteArray& xml) {
    std::vector<PublistEntry> publications;
    PublistDocument doc = parse(xml, [&publications](PublistEntry&& issue) { publications.push_back(std::move(issue)); });
    // The sink has already filled the local list by now; it is handed over only for a well-formed
    // text, so a failed parse returns no issues.
    if (doc.wellFormed) doc.publications = std::move(publications);
    return doc;
}

PublistDocument PublistParser::parse(const QByteArray& xml, const IssueSink& onIssue) {
    PublistDocument doc;
    QXmlStreamReader reader(xml);
    int depth = 0;
    qsizetype count = 0;
    qsizetype issues = 0;
    bool sawRoot = false;
    // Per open element: the container it opened (index into open), or -1.
    std::vector<int> opened;
    std::vector<OpenContainer> open;
    std::vector<Member> members;

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++count > MAX_ELEMENTS) {
                doc.error = QStringLiteral("too many elements");
                return doc;
            }
            // The root is read at depth 0, so 256 nested levels pass and the 257th ends the parse
            // with wellFormed still false.
            if (depth >= MAX_DEPTH) {
                doc.error = QStringLiteral("elements nested too deeply");
                return doc;
            }
            ++depth;
            const QStringView name = reader.name();
            const QXmlStreamAttributes attrs = reader.attributes();
            if (!sawRoot) {
                sawRoot = true;
                for (const QXmlStreamAttribute& a : attrs) {
                    if (a.name() == u"error")
                        doc.isErrorAnswer = a.value() == u"true";
                    else if (a.name() == u"reason")
                        doc.reason = cut(a.value());
                }
            }
            const Kind kind = kindOf(name);
            const bool isPublication = kind == Kind::Publication;
            // Recorded before the MAX_ISSUES check, so a dropped issue still has its id in
            // memberIds. Nested categories, genres and pickers are not members themselves; only
            // what lies inside them counts for the outer container.
            if (!open.empty() && (isPublication || name == u"entity"))
                members.push_back({idOf(attrs), isPublication});

            int openedIndex = -1;
            if (isPublication) {
                if (++issues <= MAX_ISSUES) {
                    PublistEntry issue;
                    readIssue(attrs, issue, doc);
                    onIssue(std::move(issue));
                } else {
                    ++doc.droppedIssues;
                }
            } else if (kind != Kind::None) {
                std::vector<PublistEntry>& list = kind == Kind::Category ? doc.categories
                                                  : kind == Kind::Genre  ? doc.genres
                                                                         : doc.pickers;
                list.emplace_back();
                readContainer(attrs, list.back());
                openedIndex = int(open.size());
                open.push_back({&list, list.size() - 1, members.size()});
            }
            // Pushed for every element, with -1 for non-containers, so each end tag pops exactly
            // its own value.
            opened.push_back(openedIndex);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (!opened.empty()) {
                if (opened.back() >= 0) {
                    const OpenContainer c = open.back();
                    open.pop_back();
                    (*c.list)[c.index].memberIds = memberIds(members, c.firstMember);
                    // Members stay listed while an outer container is open, as it needs them too:
                    // a category holding entity 1 and then a genre with entity 2 starts at 0, the
                    // genre at 1, giving the genre 2 and the category 1, 2.
                    if (open.empty()) members.clear();
                }
                opened.pop_back();
            }
        }
    }
    // A text cut off midway ends the loop with a reader error, so containers whose end tag never
    // came are discarded with the rest.
    if (reader.hasError() || !sawRoot) {
        doc.error = sawRoot ? reader.errorString() : QStringLiteral("no root element");
        doc.publications.clear();
        doc.categories.clear();
        doc.genres.clear();
        doc.pickers.clear();
        return doc;
    }
    doc.wellFormed = true;
    return doc;
}
