/*
 * Turns a bundle's navigation address into a named request and builds the addresses going the
 * other way. The font size links the two directions: a request stores it in the local store, and
 * the next entry address reads it back.
 */
#include "readerlibrary/pubViewing/markup/html/HtmlBundle.h"
#include <QUrl>
#include "platform/core/LocalStore.h"
#include "readerlibrary/utils/AP.h"

namespace {
const QString FONT_KEY = QStringLiteral("qvfontsize");
QString decode(const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()); }
}  // namespace

HtmlBundle::Request HtmlBundle::read(const QString& location) {
    Request r;
    const int first = location.indexOf(QLatin1Char('?'));
    if (first < 0) return r;
    const int second = location.indexOf(QLatin1Char('?'), first + 1);
    const QString query = location.mid(first + 1, second < 0 ? -1 : second - first - 1);
    if (query.isEmpty()) return r;
    r.valid = true;
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // A piece without a name or without "=" spoils the whole request, though the other pairs
        // are still collected: "a=1&b" keeps a but is not valid. A trailing "&" has the same
        // effect.
        if (eq <= 0) {
            r.valid = false;
            continue;
        }
        // A name sent twice keeps its last value.
        r.params.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    // Handles names that were encoded twice: "close%255Fclick" becomes "close%5Fclick" in the pair
    // and "close_click" here.
    if (r.params.contains(QStringLiteral("event"))) r.event = decode(r.params.value(QStringLiteral("event")));
    return r;
}

QString HtmlBundle::storedFontSize() { return LocalStore::named(AP::RZSTORE)->value(FONT_KEY).toString(); }

void HtmlBundle::storeFontSize(const Request& r) {
    LocalStore* store = LocalStore::named(AP::RZSTORE);
    if (r.has(QStringLiteral("fontsize")))
        store->setValue(FONT_KEY, r.param(QStringLiteral("fontsize")));
    else
        store->remove(FONT_KEY);
}

QString HtmlBundle::entryUrl(const QString& url, bool customerLook) {
    if (!customerLook || url.isEmpty()) return url;
    QString base = url;
    const int q = base.indexOf(QLatin1Char('?'));
    if (q >= 0) base.truncate(q);
    const QString stored = storedFontSize();
    if (stored.isEmpty()) return base;
    // The stored text only has to contain the word, so "x-large" gives "large"; a text with none
    // of the three leaves the value empty.
    QString size;
    if (stored.contains(QLatin1String("large")))
        size = QStringLiteral("large");
    else if (stored.contains(QLatin1String("medium")))
        size = QStringLiteral("medium");
    else if (stored.contains(QLatin1String("small")))
        size = QStringLiteral("small");
    return base + QStringLiteral("?fontsize=") + size;
}

QString HtmlBundle::pageAddress(const QString& sectionPage, const QString& currentSection) {
    if (sectionPage.contains(QLatin1Char(':'))) return sectionPage;
    // "4" in section "B" gives "B:4"; with no section name it gives ":4".
    return currentSection + QLatin1Char(':') + sectionPage;
}
