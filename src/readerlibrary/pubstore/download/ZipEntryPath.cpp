/*
 * Turns a zip entry name into a destination path or a reason for refusing it. resolve() first has
 * normalise() judge the name alone, then joins it to the root and compares the cleaned result with
 * the allowed folder. All of it is text work; the disk is not consulted for links.
 */
#include "readerlibrary/pubstore/download/ZipEntryPath.h"
#include <QDir>
#include <QRegularExpression>

QString ZipEntryPath::normalise(const QString& entryName, QString* refusal) {
    auto refuse = [&](const QString& why) {
        if (refusal) *refusal = why;
        return QString();
    };
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "\pages\1.swf" becomes "pages/1.swf", while "//host/x" keeps one slash and is refused below.
    // Dropping the slash first also exposes the drive in "/C:/x".
    if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    if (name.isEmpty()) return refuse(QStringLiteral("empty name"));
    if (name.startsWith(QLatin1Char('/'))) return refuse(QStringLiteral("absolute path"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return refuse(QStringLiteral("drive or volume prefix"));
    if (name.contains(QChar(0))) return refuse(QStringLiteral("control character in name"));
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Only a whole part counts; "a..b" is accepted.
        if (part == QLatin1String("..")) return refuse(QStringLiteral("'..' part"));
    }
    if (name.endsWith(QLatin1Char('/'))) return refuse(QStringLiteral("folder entry"));
    return name;
}

bool ZipEntryPath::isInside(const QString& path, const QString& folder) {
    QString prefix = folder;
    // The closing slash keeps "/data/issue10/a" from passing as inside "/data/issue1".
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

ZipEntryPath::Resolved ZipEntryPath::resolve(const QString& entryName, const QString& root,
                                             const QString& allowedFolder) {
    Resolved r;
    const QString relative = normalise(entryName, &r.refusal);
    if (relative.isEmpty()) return r;
    // Names count from the root, not from the allowed folder: with "/data" and "/data/i1",
    // "i2/p.swf" is refused.
    const QString destination = QDir::cleanPath(QDir(root).absolutePath() + QLatin1Char('/') + relative);
    if (!isInside(destination, QDir::cleanPath(QDir(allowedFolder).absolutePath()))) {
        r.refusal = QStringLiteral("outside the issue folder");
        return r;
    }
    r.destination = destination;
    return r;
}

bool ZipEntryPath::isPageMovie(const QString& path) {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Case matters: "1.SWF" is not a page movie.
    return dot >= 0 && name.mid(dot + 1) == QLatin1String("swf");
}
