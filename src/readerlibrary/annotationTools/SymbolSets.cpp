/*
 * Supplies the fixed symbol sets, built on the first call and returned by value from then on; Qt's
 * implicit sharing makes each returned list a cheap copy until someone changes it.
 */
#include "readerlibrary/annotationTools/SymbolSets.h"

QList<QStringList> SymbolSets::getAll() {
    // Roman numeral characters U+2160.. and U+2170.. are one character each.
    static const QList<QStringList> sets = {
        {QStringLiteral("\u2160"), QStringLiteral("\u2161"), QStringLiteral("\u2162"), QStringLiteral("\u2163"),
         QStringLiteral("\u2164"), QStringLiteral("\u2165"), QStringLiteral("\u2166")},
        {QStringLiteral("\u2170"), QStringLiteral("\u2171"), QStringLiteral("\u2172"), QStringLiteral("\u2173"),
         QStringLiteral("\u2174"), QStringLiteral("\u2175"), QStringLiteral("\u2176")},
        {QStringLiteral("\u2190"), QStringLiteral("\u2191"), QStringLiteral("\u2192"), QStringLiteral("\u2193")},
    };
    return sets;
}
