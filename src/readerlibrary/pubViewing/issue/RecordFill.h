#pragma once
// The one rule that fills the markup, asset and slide records from the
// children of their manifest element: a child whose name equals a field's
// name sets it from its text. "true"/"false" in any letter case are
// Booleans (a text field then holds "true" or "false"); otherwise a text
// field takes the text, a number field its value (empty: 0, not a number:
// NaN), an integer field its value without fraction, and a Boolean field
// follows the record's rule for other texts. Absent children leave the
// field as it was.
#include <QDomElement>
#include <QHash>
#include <QString>
#include <cmath>
#include <type_traits>
#include <variant>

namespace RecordFill {

// How a Boolean field reads a text other than true/false: markups and
// slides take any non-empty text as true; assets take anything (the empty
// text included) as true.
enum class BoolRule { NonEmptyIsTrue, AnyTextIsTrue };

template <typename T>
using Field = std::variant<QString T::*, double T::*, int T::*, bool T::*>;

double number(const QString& text);

template <typename T>
void fill(T& record, const QDomElement& element, const QHash<QString, Field<T>>& fields, BoolRule rule) {
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const auto it = fields.constFind(c.tagName());
        if (it == fields.constEnd()) continue;
        const QString text = c.text();
        const bool isTrue = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const bool isFalse = text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        const bool word = isTrue || isFalse;
        std::visit(
            [&](auto member) {
                using V = std::decay_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<V, QString>) {
                    record.*member = word ? (isTrue ? QStringLiteral("true") : QStringLiteral("false")) : text;
                } else if constexpr (std::is_same_v<V, double>) {
                    record.*member = word ? (isTrue ? 1.0 : 0.0) : number(text);
                } else if constexpr (std::is_same_v<V, int>) {
                    const double d = word ? (isTrue ? 1.0 : 0.0) : number(text);
                    record.*member = std::isfinite(d) && std::abs(d) < 2147483647.0 ? int(d) : 0;
                } else {
                    if (word)
                        record.*member = isTrue;
                    else
                        record.*member = rule == BoolRule::AnyTextIsTrue || !text.isEmpty();
                }
            },
            *it);
    }
}

}  // namespace RecordFill
