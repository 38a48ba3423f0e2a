#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include <QDir>
#include <QFileInfo>
#include "platform/core/Log.h"
#include "platform/core/Zip.h"

namespace {
const QString TAG = QStringLiteral("IssuePaths");

// The canonical form of the deepest existing ancestor of `path` followed by
// the rest of it: where the path really leads once links are followed.
QString realTarget(const QString& path) {
    QString existing = path;
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return {};
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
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
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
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
