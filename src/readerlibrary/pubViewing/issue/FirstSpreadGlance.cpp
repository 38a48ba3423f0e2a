/*
 * Scans the raw bytes of a manifest once, without a parser, and assembles a smaller one from
 * copied ranges. run() checks the encoding, then hops from one '<' to the next; markup() sorts out
 * what stands there, startTag() pushes an element with a role derived from its parent, and close()
 * pops it and files its range under that role. When the scan ends with the root closed and a
 * section chosen, assemble() sorts that section's pages and copies the pieces out. Any doubt on
 * the way makes a step return false, which ends in an empty answer.
 */
#include "readerlibrary/pubViewing/issue/FirstSpreadGlance.h"
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cstring>
#include <vector>
#include "platform/core/XmlLimits.h"

namespace {
// A half-open byte range [from, to) of the scanned text; from stays -1 until the piece has been
// found.
struct Span {
    qsizetype from = -1, to = -1;
    bool valid() const { return from >= 0; }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A value is compared as written only when the parser reads it the same:
// no reference to decode and no line break or tab to normalize.
bool plain(QByteArrayView v) {
    for (char c : v)
        if (c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}

// The model's reading of PageInSection: a whole number, 0 when it is none.
int pageKey(QByteArrayView raw) {
    // " 12 " gives 12, while "", "3a" and a number too large for int leave ok false and give 0.
    bool ok = false;
    const int v = QString::fromUtf8(raw).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Holds views and offsets into the caller's bytes, not copies, so those bytes must stay alive and
// unchanged until run() returns. The result is a QByteArray with its own data. An instance serves
// one run, as its flags are not reset.
class Glance {
public:
    explicit Glance(const QByteArray& xml) : m_d(xml.constData()), m_n(xml.size()) {}

    QByteArray run() {
        qsizetype pos = 0;
        if (!prolog(&pos)) return {};
        // Text between tags is skipped unread. A successful markup() leaves pos beyond the '<' it
        // was given, so the loop moves forward each time.
        while (pos < m_n) {
            const char* lt = static_cast<const char*>(std::memchr(m_d + pos, '<', size_t(m_n - pos)));
            if (!lt) break;
            pos = lt - m_d;
            if (!markup(&pos)) return {};
        }
        // The scan goes on to the end even after a section is chosen: the source pages may come
        // after the sections, and a later one may replace an earlier one of the same id. A
        // document cut short leaves elements on the stack and is refused here.
        if (!m_rootDone || !m_stack.empty() || !m_chosen) return {};
        return assemble();
    }

private:
    // What an element means at its place, not by name alone. Children of an Other element are
    // Other too, so a "Page" nested somewhere unexpected is not mistaken for a page of the
    // section.
    enum class Role {
        Other,
        Root,
        SourcePages,
        SourcePage,
        Sections,
        Section,
        SectionName,
        SectionId,
        Pages,
        Page,
        PageRef
    };
    struct Open {
        QByteArrayView name;
        qsizetype from = 0;         // its '<'
        qsizetype contentFrom = 0;  // just after its start tag
        Role role = Role::Other;
        QByteArrayView id;  // a source page's id
    };
    struct Page {
        Span element;
        int key = 0;
        QByteArrayView ref;
    };
    struct SectionRead {
        Span startTag, name, id;
        bool pagesSeen = false;
        std::vector<Page> pages;
    };
    struct Attribute {
        QByteArrayView name, value;
    };

    QByteArrayView view(Span s) const { return QByteArrayView(m_d + s.from, s.to - s.from); }
    bool startsWith(qsizetype pos, const char* text) const {
        const qsizetype len = qsizetype(std::strlen(text));
        return pos + len <= m_n && std::memcmp(m_d + pos, text, size_t(len)) == 0;
    }
    // The position just after the next `text` from pos, or -1.
    qsizetype after(qsizetype pos, QByteArrayView text) const {
        // pos must not lie beyond the end; callers pass the position just after an opening they
        // have matched.
        const qsizetype at = QByteArrayView(m_d + pos, m_n - pos).indexOf(text);
        return at < 0 ? -1 : pos + at + text.size();
    }

    // A UTF-8 document (with or without its byte order mark) whose
    // declaration, if any, names no other encoding.
    bool prolog(qsizetype* pos) {
        // In UTF-16 or UTF-32 an ASCII character such as '<' carries zero bytes, which UTF-8 text
        // does not have here.
        for (qsizetype i = 0; i < std::min<qsizetype>(4, m_n); ++i)
            if (m_d[i] == 0) return false;  // UTF-16 or UTF-32
        if (startsWith(0, "\xFE\xFF") || startsWith(0, "\xFF\xFE")) return false;
        if (startsWith(0, "\xEF\xBB\xBF")) *pos = 3;
        // The space test tells the declaration from an instruction such as "<?xml-stylesheet". In
        // that case pos stays put and run() reads it as ordinary markup.
        if (!startsWith(*pos, "<?xml") || *pos + 5 >= m_n || !isSpace(m_d[*pos + 5])) return true;
        const qsizetype end = after(*pos, "?>");
        if (end < 0) return false;
        const QByteArrayView decl(m_d + *pos, end - *pos);
        // A declaration that names no encoding passes, since UTF-8 is then the default. For
        // encoding="UTF-8" the loop steps over '=' to the quote, and the text up to the matching
        // quote is compared without regard to case.
        const qsizetype enc = decl.indexOf("encoding");
        if (enc >= 0) {
            qsizetype i = enc + 8;
            while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '=')) ++i;
            if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return false;
            const qsizetype close = decl.indexOf(decl[i], i + 1);
            if (close < 0) return false;
            if (decl.sliced(i + 1, close - i - 1).compare("utf-8", Qt::CaseInsensitive) != 0) return false;
        }
        *pos = end;
        return true;
    }

    // Reads the markup at pos (a '<') and moves pos past it.
    bool markup(qsizetype* pos) {
        const qsizetype lt = *pos;
        // Inside a page reference nothing but text and the end tag is accepted, because close()
        // takes the content as one unbroken range of bytes.
        const bool inRef = !m_stack.empty() && m_stack.back().role == Role::PageRef;
        if (startsWith(lt, "<!--")) {
            *pos = after(lt + 4, "-->");
            return *pos >= 0 && !inRef;
        }
        if (startsWith(lt, "<![CDATA[")) {
            *pos = after(lt + 9, "]]>");
            return *pos >= 0 && !inRef;
        }
        if (startsWith(lt, "<?")) {
            *pos = after(lt + 2, "?>");
            return *pos >= 0 && !inRef;
        }
        // Has to follow the comment and CDATA tests, as both of those also begin with "<!".
        if (startsWith(lt, "<!")) return false;  // a document type declaration
        if (startsWith(lt, "</")) return endTag(pos);
        return !inRef && startTag(pos);
    }

    bool startTag(qsizetype* pos) {
        const qsizetype lt = *pos;
        qsizetype i = lt + 1;
        while (i < m_n && !isSpace(m_d[i]) && m_d[i] != '/' && m_d[i] != '>') ++i;
        if (i == lt + 1 || i >= m_n) return false;
        const QByteArrayView name(m_d + lt + 1, i - lt - 1);
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        for (;;) {
            while (i < m_n && isSpace(m_d[i])) ++i;
            if (i >= m_n) return false;
            if (m_d[i] == '>') {
                ++i;
                break;
            }
            if (m_d[i] == '/') {
                if (i + 1 >= m_n || m_d[i + 1] != '>') return false;
                selfClosing = true;
                i += 2;
                break;
            }
            const qsizetype nameFrom = i;
            while (i < m_n && !isSpace(m_d[i]) && m_d[i] != '=' && m_d[i] != '>' && m_d[i] != '/') ++i;
            if (i == nameFrom) return false;
            const QByteArrayView attributeName(m_d + nameFrom, i - nameFrom);
            while (i < m_n && isSpace(m_d[i])) ++i;
            if (i >= m_n || m_d[i] != '=') return false;
            ++i;
            while (i < m_n && isSpace(m_d[i])) ++i;
            if (i >= m_n || (m_d[i] != '"' && m_d[i] != '\'')) return false;
            // Looks for the same quote that opened the value, so a '>' or '/' inside it, as in
            // title="a>b", does not end the tag.
            const char* close =
                static_cast<const char*>(std::memchr(m_d + i + 1, m_d[i], size_t(m_n - i - 1)));
            if (!close) return false;
            attributes.push_back({attributeName, QByteArrayView(m_d + i + 1, close - m_d - i - 1)});
            i = close - m_d + 1;
        }
        *pos = i;
        // Tested before the push, so the stack holds at most MAX_DEPTH elements; a self-closing
        // one counts as well.
        if (m_stack.size() >= size_t(XmlLimits::MAX_DEPTH)) return false;
        auto attribute = [&](const char* wanted, QByteArrayView* value) {
            for (const Attribute& a : attributes)
                if (a.name == wanted) {
                    *value = a.value;
                    return true;
                }
            *value = {};
            return false;
        };

        Open open{name, lt, i, Role::Other, {}};
        const Role parent = m_stack.empty() ? Role::Other : m_stack.back().role;
        if (m_stack.empty()) {
            // A second root is refused, and so is a self-closing one: its start tag is copied as
            // it stands and must be able to hold content.
            if (m_rootSeen || selfClosing) return false;
            m_rootSeen = true;
            m_rootTag = {lt, i};
            m_rootName = name;
            open.role = Role::Root;
        } else if (parent == Role::Root) {
            if (name == "SourcePages" && !m_sourcePagesSeen) {
                m_sourcePagesSeen = true;
                open.role = Role::SourcePages;
            } else if (name == "Sections" && !m_sectionsSeen) {
                m_sectionsSeen = true;
                open.role = Role::Sections;
            }
        } else if (parent == Role::SourcePages && name == "SourcePage") {
            attribute("id", &open.id);
            if (!plain(open.id)) return false;
            open.role = Role::SourcePage;
        } else if (parent == Role::Sections && name == "Section" && !m_chosen) {
            // Each new section overwrites the previous one, which had no pages. Once one is
            // chosen, later sections get the role Other and cannot disturb what was kept.
            m_section = SectionRead{};
            m_section.startTag = {lt, i};
            open.role = Role::Section;
        } else if (parent == Role::Section) {
            if (name == "name" && !m_section.name.valid()) open.role = Role::SectionName;
            if (name == "id" && !m_section.id.valid()) open.role = Role::SectionId;
            if (name == "Pages" && !m_section.pagesSeen) {
                m_section.pagesSeen = true;
                open.role = Role::Pages;
            }
        } else if (parent == Role::Pages && name == "Page") {
            QByteArrayView number;
            attribute("PageInSection", &number);
            // The parser would decode a reference, reading "&#49;" as 1, whereas pageKey sees the
            // raw bytes and would give 0.
            if (number.contains('&')) return false;
            m_page = Page{};
            m_page.key = pageKey(number);
            m_refSeen = false;
            open.role = Role::Page;
        } else if (parent == Role::Page && name == "SourcePageRef" && !m_refSeen) {
            m_refSeen = true;
            open.role = Role::PageRef;
        }
        m_stack.push_back(open);
        // A self-closing element is pushed and closed at once, so it goes through the same
        // bookkeeping as a pair of tags.
        return selfClosing ? close(lt, i) : true;
    }

    bool endTag(qsizetype* pos) {
        const qsizetype lt = *pos;
        qsizetype i = lt + 2;
        while (i < m_n && !isSpace(m_d[i]) && m_d[i] != '>') ++i;
        const QByteArrayView name(m_d + lt + 2, i - lt - 2);
        while (i < m_n && isSpace(m_d[i])) ++i;
        if (i >= m_n || m_d[i] != '>') return false;
        *pos = i + 1;
        // Names must match byte for byte with the innermost open element, which is what keeps the
        // ranges properly nested.
        if (m_stack.empty() || m_stack.back().name != name) return false;
        return close(lt, i + 1);
    }

    // The element on top of the stack ends: its end tag lies at [endFrom, end).
    bool close(qsizetype endFrom, qsizetype end) {
        // Copied, not referenced, because pop_back destroys the entry.
        const Open open = m_stack.back();
        m_stack.pop_back();
        const Span element{open.from, end};
        switch (open.role) {
            case Role::Root:
                m_rootDone = true;
                break;
            case Role::SourcePage:
                m_sourcePages.insert(open.id, element);  // a later one of the same id replaces it
                break;
            case Role::SectionName:
                m_section.name = element;
                break;
            case Role::SectionId:
                m_section.id = element;
                break;
            case Role::PageRef: {
                // For a self-closing element endFrom is its own '<', which lies before
                // contentFrom. With "<SourcePageRef/>" at 100, that is 100 - 116 = -16, and the
                // maximum makes it an empty text.
                const QByteArrayView text(m_d + open.contentFrom,
                                          std::max<qsizetype>(0, endFrom - open.contentFrom));
                if (!plain(text)) return false;
                m_page.ref = text;
                break;
            }
            case Role::Page:
                m_page.element = element;
                m_section.pages.push_back(m_page);
                break;
            case Role::Section:
                // Decided at the end tag, when the pages are known; a section without any leaves
                // the choice to the next.
                if (!m_section.pages.empty()) m_chosen = true;
                break;
            default:
                break;
        }
        return true;
    }

    // The small manifest: the pages that open the section, in the order
    // the model sorts them, and their source pages.
    QByteArray assemble() const {
        // Needs at least one page, which m_chosen guarantees. A copy is sorted, as the method is
        // const.
        std::vector<Page> pages = m_section.pages;
        // Stable, so pages with equal keys keep their document order; those without a usable
        // number have key 0. Keys 3, 1, 2, 0 become 0, 1, 2, 3, of which 0, 1 and 3 are taken
        // below.
        std::stable_sort(pages.begin(), pages.end(),
                         [](const Page& a, const Page& b) { return a.key < b.key; });
        std::vector<Page> opening{pages.front()};
        if (pages.size() > 1) opening.push_back(pages[1]);
        if (pages.size() > 2) opening.push_back(pages.back());
        QByteArray out("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        out += view(m_rootTag);
        out += "<SourcePages>";
        std::vector<QByteArrayView> written;
        for (const Page& p : opening) {
            // Two pages may refer to the same source page, which is then written once.
            if (std::find(written.begin(), written.end(), p.ref) != written.end()) continue;
            const auto it = m_sourcePages.constFind(p.ref);
            if (it == m_sourcePages.constEnd()) return {};  // shown blank; the whole manifest tells
            out += view(*it);
            written.push_back(p.ref);
        }
        out += "</SourcePages><Sections>";
        // This start tag can be copied as is: a section with pages was not self-closing, so the
        // end tag written below fits it.
        out += view(m_section.startTag);
        if (m_section.name.valid()) out += view(m_section.name);
        if (m_section.id.valid()) out += view(m_section.id);
        out += "<Pages>";
        for (const Page& p : opening) out += view(p.element);
        out += "</Pages></Section></Sections></";
        // Taken from the original tag, so that a namespace prefix, if there is one, matches at
        // both ends.
        out += m_rootName;
        out += '>';
        return out;
    }

    const char* m_d;
    const qsizetype m_n;
    std::vector<Open> m_stack;
    bool m_rootSeen = false, m_rootDone = false;
    Span m_rootTag;
    QByteArrayView m_rootName;
    bool m_sourcePagesSeen = false, m_sectionsSeen = false;
    // Keys are views into the scanned bytes, which spares a copy of each id.
    QHash<QByteArrayView, Span> m_sourcePages;
    SectionRead m_section;  // the section being read, then the one chosen
    bool m_chosen = false;
    Page m_page;  // the page being read
    bool m_refSeen = false;
};
}  // namespace

// The temporary Glance lives until run() has returned, and xml outlives it.
QByteArray FirstSpreadGlance::manifestOfFirstSpread(const QByteArray& xml) { return Glance(xml).run(); }
