#pragma once
// Where one zip entry may be written. Entry names come from a downloaded
// archive, so they are outside input: "\" and "/" both separate folders, one
// leading separator is dropped, and a name that is absolute, carries a drive
// or volume prefix, holds a ".." part or would resolve outside the allowed
// folder is refused.
#include <QString>

class ZipEntryPath {
public:
    struct Resolved {
        QString destination;   // absolute, cleaned path; empty when refused
        QString refusal;       // why the entry is refused; empty when accepted
        bool ok() const { return refusal.isEmpty(); }
    };

    // Resolves `entryName` part by part from `root`; the result must lie inside
    // `allowedFolder` (itself `root` or a folder below it). Both folders are
    // taken as given: pass canonical paths.
    static Resolved resolve(const QString& entryName, const QString& root, const QString& allowedFolder);

    // The entry name as a relative path with "/" separators, one leading
    // separator dropped; empty when the name is unsafe in itself.
    static QString normalise(const QString& entryName, QString* refusal = nullptr);

    // True when `path` lies strictly inside `folder` (both absolute, cleaned).
    static bool isInside(const QString& path, const QString& folder);

    // A page movie: the text after the last "." is exactly "swf".
    static bool isPageMovie(const QString& path);
};
