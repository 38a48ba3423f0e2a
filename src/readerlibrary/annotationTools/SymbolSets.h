#pragma once
// The symbol sets offered by the symbol tool, each a list of one-character texts.
#include <QList>
#include <QStringList>

class SymbolSets {
public:
    // Major-chord numerals (I to VII), minor-chord numerals (i to vii) and
    // four arrows, in this order.
    static QList<QStringList> getAll();
};
