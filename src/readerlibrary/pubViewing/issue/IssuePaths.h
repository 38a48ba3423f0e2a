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
    // The path of `relative` below `base` (a folder inside `root`) once its
    // ".." segments are resolved, when that path still lies inside `root`
    // ("../A2/t.jpg" of a page folder names another page's file); "" when it
    // is empty, absolute, holds a backslash or drive colon, or leaves `root`.
    static QString resolveBelow(const QString& root, const QString& base, const QString& relative);

    // While one lives, the calls above on its thread remember where the
    // folders they look at really lead (their canonical paths), so that
    // building an issue model, which asks about the same few folders for
    // every page, does not walk every path from the root again. Files are
    // still looked at each time (a link is always followed); make one only
    // for a stretch of work during which the issue folder does not change.
    class FolderCache {
    public:
        FolderCache();
        ~FolderCache();
        FolderCache(const FolderCache&) = delete;
        FolderCache& operator=(const FolderCache&) = delete;

    private:
        bool m_owns;
    };
};
