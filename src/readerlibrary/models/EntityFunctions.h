#pragma once
// Comparators for sorting entities; each returns -1, 0 or 1.
#include "readerlibrary/models/IEntity.h"

class EntityFunctions {
public:
    // Descending ids: -1 when a.id is greater.
    static int idSorter(const IEntity& a, const IEntity& b) {
        if (a.id() == b.id()) return 0;
        return a.id() > b.id() ? -1 : 1;
    }
    // Ascending by plain comparison of the characters (upper case first).
    static int nameSorter(const IEntity& a, const IEntity& b) {
        const int c = QString::compare(a.name(), b.name(), Qt::CaseSensitive);
        if (c == 0) return 0;
        return c < 0 ? -1 : 1;
    }
};
