#pragma once
// Zip entry names and file names from a downloaded issue are outside input:
// where they may be written is decided by the one rule of platform/core/Zip
// (resolveZipEntry), read as the publisher writes them ("\" and "/" both
// separate folders, one leading separator is dropped).
#include <QString>
#include "platform/core/Zip.h"

class ZipEntryPath {
public:
    using Resolved = ZipEntryTarget;

    // `entryName` resolved from `root`; the result must lie inside
    // `allowedFolder` (itself `root` or a folder below it). Pass canonical paths.
    static Resolved resolve(const QString& entryName, const QString& root, const QString& allowedFolder) {
        return resolveZipEntry(entryName, root, allowedFolder, ZipNames::Publisher);
    }

    // A page movie: the text after the last "." is exactly "swf".
    static bool isPageMovie(const QString& path);
};
