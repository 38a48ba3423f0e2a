#include "readerlibrary/models/IssueFileNames.h"

#include <algorithm>

namespace {
constexpr int GUID_LENGTH = 36;

// The first ".swf" of the file's own name: a folder whose name holds ".swf"
// keeps it, so that the derived file lies beside the movie (a replacement in
// the folder part named a folder that does not exist, and the preview was
// never written).
QString replaceFirstSwf(const QString& path, const QString& replacement) {
    const qsizetype nameStart = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype at = path.indexOf(QStringLiteral(".swf"), nameStart);
    if (at < 0) return path;
    QString out = path;
    out.replace(at, 4, replacement);
    return out;
}
}  // namespace

QString IssueFileNames::guidFromUrl(const QString& url) {
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const qsizetype start = dot >= GUID_LENGTH ? dot - GUID_LENGTH : 0;
    return url.mid(start, dot - start);
}

bool IssueFileNames::isSafeGuid(const QString& guid) {
    if (guid.isEmpty() || guid == QLatin1String(".") || guid == QLatin1String("..")) return false;
    for (const QChar c : guid) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
        if (c.unicode() < 32 || c.unicode() == 127) return false;
    }
    return true;
}

bool IssueFileNames::hasGuidForm(const QString& text) {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

QString IssueFileNames::issueFolder(const QString& storageDir, const QString& guid) {
    if (!isSafeGuid(guid) || storageDir.isEmpty()) return {};
    return storageDir + QLatin1Char('/') + guid;
}

QString IssueFileNames::markerFile(const QString& storageDir, const QString& guid) {
    if (!isSafeGuid(guid) || storageDir.isEmpty()) return {};
    return storageDir + QLatin1Char('/') + guid + QStringLiteral(".xml");
}

QString IssueFileNames::previewFileName(const QString& swfPath) {
    return replaceFirstSwf(swfPath, QStringLiteral("preview.jpg"));
}

QString IssueFileNames::thumbnailFileName(const QString& swfPath) {
    return replaceFirstSwf(swfPath, QStringLiteral(".jpg"));
}
