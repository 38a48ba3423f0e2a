#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include "platform/core/Log.h"
#include "platform/core/Zip.h"

namespace {
const QString TAG = QStringLiteral("IssuePaths");

// The canonical paths known to the thread's FolderCache, or null.
thread_local QHash<QString, QString>* t_canonical = nullptr;

// Where a path really leads, "" when it does not exist; `exists` tells
// whether it does. With a cache, a path that is no link leads to where its
// folder leads, followed by its own name; only links and the folders not
// seen yet are resolved by the file system.
QString canonicalOf(const QString& path, bool* exists = nullptr) {
    if (!t_canonical || !QDir::isAbsolutePath(path)) {
        const QFileInfo info(path);
        if (exists) *exists = info.exists();
        return info.canonicalFilePath();
    }
    if (auto it = t_canonical->constFind(path); it != t_canonical->constEnd()) {
        if (exists) *exists = true;
        return *it;
    }
    const QFileInfo info(path);
    // Asked first, the link test's look at the disk also answers the others for a path that is no link.
    const bool link = info.isSymLink();
    const bool there = info.exists();
    if (exists) *exists = there;
    if (!there) return {};
    QString canonical;
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || link) {
        canonical = info.canonicalFilePath();
    } else {
        const QString parent = slash == 0 ? QStringLiteral("/") : canonicalOf(path.left(slash));
        if (!parent.isEmpty())
            canonical = parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
    }
    // Only folders are kept: a file is looked at anew each time.
    if (!canonical.isEmpty() && info.isDir()) t_canonical->insert(path, canonical);
    return canonical;
}

// The canonical form of the deepest existing ancestor of `path` followed by
// the rest of it: where the path really leads once links are followed. An
// existing path that cannot be resolved leads nowhere.
QString realTarget(const QString& path) {
    QString existing = path;
    QString rest;
    while (!existing.isEmpty()) {
        bool exists = false;
        const QString canonical = canonicalOf(existing, &exists);
        if (exists) return canonical.isEmpty() ? QString() : canonical + rest;
        const int slash = int(existing.lastIndexOf(QLatin1Char('/')));
        if (slash <= 0) return {};
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    return {};
}

bool within(const QString& canonicalFolder, const QString& target) {
    return target == canonicalFolder || target.startsWith(canonicalFolder + QLatin1Char('/'));
}
}  // namespace

QString IssuePaths::resolveInside(const QString& folder, const QString& relative) {
    if (folder.isEmpty() || relative.trimmed().isEmpty()) return {};
    // The name is judged by the one rule that also guards unpacked entries;
    // links on disk are followed by keepInside below.
    const ZipEntryTarget named = resolveZipEntry(relative, folder, folder, ZipNames::Strict);
    if (!named.ok()) {
        Log::warn(TAG, QStringLiteral("file name leaves the issue folder, treated as missing: %1 (%2)")
                           .arg(relative, named.refusal));
        return {};
    }
    QString joined = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    if (keepInside(folder, joined).isEmpty()) return {};
    return joined;
}

QString IssuePaths::keepInside(const QString& folder, const QString& absolutePath) {
    const QString canonicalFolder = canonicalOf(QDir::cleanPath(folder));
    if (canonicalFolder.isEmpty()) return {};
    const QString target = realTarget(QDir::cleanPath(absolutePath));
    if (target.isEmpty() || !within(canonicalFolder, target)) {
        Log::warn(
            TAG,
            QStringLiteral("file lies outside the issue folder, treated as missing: %1").arg(absolutePath));
        return {};
    }
    return absolutePath;
}

QString IssuePaths::resolveBelow(const QString& root, const QString& base, const QString& relative) {
    if (root.isEmpty() || base.isEmpty() || relative.trimmed().isEmpty()) return {};
    if (QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\')) || relative.contains(QLatin1Char(':'))) {
        Log::warn(TAG, QStringLiteral("file name is not relative, treated as missing: %1").arg(relative));
        return {};
    }
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + relative);
    const QString cleanRoot = QDir::cleanPath(root);
    if (!joined.startsWith(cleanRoot + QLatin1Char('/'))) {
        Log::warn(TAG, QStringLiteral("file name leaves the issue folder, treated as missing: %1").arg(relative));
        return {};
    }
    return keepInside(root, joined);
}

// A cache made while another one lives on the thread shares it; the outer one lets it go.
IssuePaths::FolderCache::FolderCache() : m_owns(!t_canonical) {
    if (m_owns) t_canonical = new QHash<QString, QString>;
}

IssuePaths::FolderCache::~FolderCache() {
    if (!m_owns) return;
    delete t_canonical;
    t_canonical = nullptr;
}
