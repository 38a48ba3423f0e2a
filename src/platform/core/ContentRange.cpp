/*
 * Matches the whole header value against one pattern and turns its captures into numbers, or
 * returns nothing when it does not fit.
 */
#include "platform/core/ContentRange.h"

#include <QRegularExpression>

std::optional<ContentRange> ContentRange::parse(const QByteArray& value) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(value));
    if (!m.hasMatch()) return std::nullopt;
    ContentRange r;
    r.first = m.captured(1).toLongLong();
    r.last = m.captured(2).toLongLong();
    r.total = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
    // Equal ends are valid: 0-0 is one byte, while 5-4 is refused.
    if (r.last < r.first) return std::nullopt;
    return r;
}
