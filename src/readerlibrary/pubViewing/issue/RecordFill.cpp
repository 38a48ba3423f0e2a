/*
 * Trims before testing for empty, so a text of blanks gives 0 while unreadable text gives NaN.
 */
#include "readerlibrary/pubViewing/issue/RecordFill.h"
#include <limits>

double RecordFill::number(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : std::numeric_limits<double>::quiet_NaN();
}
