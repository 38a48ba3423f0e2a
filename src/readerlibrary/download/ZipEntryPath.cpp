/*
 * Looks only at the last path component, case-sensitively: "a/b.swf" passes, "a.swf/b" and "b.SWF"
 * do not.
 */
#include "readerlibrary/download/ZipEntryPath.h"

bool ZipEntryPath::isPageMovie(const QString& path) {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot + 1) == QLatin1String("swf");
}
