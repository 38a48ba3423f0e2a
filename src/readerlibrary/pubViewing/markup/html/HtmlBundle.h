#pragma once
// The navigation protocol of HTML bundles in the customer look: a bundle
// page asks the reader for something by navigating to a location whose query
// names an event ("?event=goto&section_page=4"); the reader cancels the
// navigation and acts on the event. Also the entry address of a bundle,
// which carries the font size the bundle last asked for.
#include <QMap>
#include <QString>

class HtmlBundle {
public:
    // The query of a location: the text between its first "?" and the next
    // "?" (or the end), split at "&" into percent-decoded name=value pairs.
    struct Request {
        bool valid = false;  // the query is made of name=value pairs
        QString event;       // "event", decoded once more; empty when none
        QMap<QString, QString> params;
        QString param(const QString& name) const { return params.value(name); }
        bool has(const QString& name) const { return params.contains(name); }
    };
    static Request read(const QString& location);

    // The bundle's entry address in the customer look: its query dropped,
    // then "?fontsize=large|medium|small" (or nothing after "=") when a
    // font size is stored; unchanged outside the customer look.
    static QString entryUrl(const QString& url, bool customerLook);

    // The stored font size (key "qvfontsize" of the store "rzstore").
    static QString storedFontSize();
    // Stores the "fontsize" parameter as sent; a request without it clears it.
    static void storeFontSize(const Request& r);

    // The page address of a "goto": "B:2" as it is, "4" within the current section.
    static QString pageAddress(const QString& sectionPage, const QString& currentSection);
};
