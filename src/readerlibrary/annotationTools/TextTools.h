#pragma once
// Identifiers of the annotation tools that place text on a page.
#include <QString>
#include <QStringList>

class TextTools {
public:
    static inline const QString FREETEXT = QStringLiteral("FREETEXT");
    static inline const QString SYMBOL = QStringLiteral("SYMBOL");

    // In the order the tool bar offers them.
    static QStringList getAll() { return {FREETEXT, SYMBOL}; }
};
