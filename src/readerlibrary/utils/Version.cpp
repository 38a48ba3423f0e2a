#include "readerlibrary/utils/Version.h"

#include <QStringList>
#include <stdexcept>

namespace {

// The leading decimal digits of one part with leading zeros removed, so that
// numbers of any length compare without overflow. A part that does not begin
// with a digit has no number.
struct Part {
    bool isNumber = false;
    QString digits;  // without leading zeros; empty means 0
};

Part readPart(const QStringList& parts, qsizetype index) {
    if (index >= parts.size()) return {true, {}};  // a missing part counts 0
    const QString& text = parts.at(index);
    qsizetype end = 0;
    while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9') ++end;
    if (end == 0) return {};
    qsizetype start = 0;
    while (start < end && text.at(start) == u'0') ++start;
    return {true, text.mid(start, end - start)};
}

int compareDigits(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Version::Version(const QString& text) {
    if (text.isNull()) throw std::invalid_argument("Version cannot be null");
    bool hasDigit = false;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') { hasDigit = true; break; }
    if (!hasDigit) throw std::invalid_argument("Invalid version format");
    m_version = text;
}

int Version::compareTo(const Version* other) const {
    if (!other) return 1;
    const QStringList mine = m_version.split(u'.');
    const QStringList theirs = other->m_version.split(u'.');
    const qsizetype count = std::max(mine.size(), theirs.size());
    for (qsizetype i = 0; i < count; ++i) {
        Part a = readPart(mine, i);
        Part b = readPart(theirs, i);
        // A part without a number is neither smaller nor larger: move on.
        if (!a.isNumber || !b.isNumber) continue;
        if (int c = compareDigits(a.digits, b.digits)) return c;
    }
    return 0;
}
