#pragma once
// The page address: the text form of one page of a section, "<section>:<page>"
// with pages counted from 1 ("Local:3" is the third page of Local). Go-to
// requests, the last page read, the table of contents, HTML bundles and push
// messages all use it.
#include <QString>
#include <optional>

struct PageAddress {
    // The part before the first colon, possibly empty; so a section whose name
    // holds a colon cannot be addressed.
    QString sectionName;
    // The part between the first and the second colon read as a number: an
    // empty part gives 0, a part that is no number gives NaN.
    double pageNumber = 0;

    // None for a text without any colon, which is no page address.
    static std::optional<PageAddress> parse(const QString& text);
    static bool isPageAddress(const QString& text) { return text.contains(u':'); }
    // "<sectionName>:<pageInSection>".
    static QString make(const QString& sectionName, int pageInSection);
};
