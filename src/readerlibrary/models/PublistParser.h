#pragma once
// Reads a publist answer in one streaming pass into flat entries, one per
// entity (elements named "publication", "category", "genre", "picker" at any
// depth, the root included), each kind in document order. Only the
// attributes the models use are kept; no element tree is built.
//
// A text that is not well-formed XML, nests deeper than MAX_DEPTH or holds
// more than MAX_ELEMENTS elements gives a document with wellFormed false.
// Issues beyond MAX_ISSUES are dropped (logged), the rest is kept. An issue
// whose url is neither http nor https loses its url (logged): catalogue
// issues are only ever fetched from the web.
//
// Pure data: parse() may run on any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

// One entity of a publist: the attributes its model reads from the element.
struct PublistEntry {
    int id = 0;
    QString name;
    QString description;
    // Issues.
    QString url;
    QString issue_tag;
    bool is_showcase = false;
    QString date;  // display_date when the element has one, else date
    QString keywords;
    QString periodical_id;
    QString edition_id;
    QString issue_id;
    // Containers.
    int preview_limit = 0;
    QString display_type;
    QString image;
    // Ids of the "entity" elements below the container, then those of the
    // "publication" elements below it, each in document order, duplicates dropped.
    QList<int> memberIds;
};

struct PublistDocument {
    bool wellFormed = false;
    QString error;  // why it could not be read
    // The root's attributes error="true" and reason.
    bool isErrorAnswer = false;
    QString reason;
    // Entities by kind, each in document order.
    std::vector<PublistEntry> publications, categories, genres, pickers;
    // Issues dropped above MAX_ISSUES, and issue urls dropped for their scheme.
    qsizetype droppedIssues = 0;
    qsizetype refusedUrls = 0;
};

class PublistParser {
public:
    static constexpr int MAX_DEPTH = 256;
    static constexpr qsizetype MAX_ELEMENTS = 2'000'000;
    // Far above any real publisher's catalogue.
    static constexpr qsizetype MAX_ISSUES = 100'000;
    // Longest attribute text kept; longer ones are cut.
    static constexpr qsizetype MAX_ATTRIBUTE_LENGTH = 64 * 1024;

    static PublistDocument parse(const QByteArray& xml);
    // The same, with each issue handed to onIssue as soon as it is read
    // (in document order) instead of being kept in `publications`; on a text
    // that turns out not to be well-formed the issues handed over are to be
    // dropped by the caller.
    using IssueSink = std::function<void(PublistEntry&&)>;
    static PublistDocument parse(const QByteArray& xml, const IssueSink& onIssue);
    // The attribute read as a 32-bit integer after trimming; 0 when not a
    // number or out of range.
    static int toInt(QStringView text);
    // True for an http or https address (the only ones a catalogue issue may carry).
    static bool isWebUrl(QStringView url);
};
