#pragma once
// Resolves file names read from an issue's manifest against the issue folder.
// A name that would lead outside the folder (absolute, a drive letter, a ".."
// segment, a backslash, or a symbolic link pointing out) resolves to "" and is
// logged: the reader then treats the file as missing.
#include <QString>

class IssuePaths {
public:
    // The path of `relative` inside `folder` (folder + "/" + relative), or ""
    // when it is empty or would leave the folder. The file need not exist.
    static QString resolveInside(const QString& folder, const QString& relative);
    // The same for a path that is already absolute: itself when it lies inside
    // the folder, else "".
    static QString keepInside(const QString& folder, const QString& absolutePath);
};
