/*
 * Decides from an issue's manifest and the files on disk whether the issue has fully arrived.
 * check() reads the marker file and hands its bytes to checkManifest(), which parses the groups,
 * makes sure the issue folder is a real one, and then looks for the files of each known kind of
 * group. Archives still lying in the folder are looked at last. The first failed test gives the
 * verdict, so Complete means that none of them failed.
 */
#include "readerlibrary/models/IssueCompleteness.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include "platform/core/Zip.h"
#include "readerlibrary/models/IssueFileNames.h"

namespace {
// Not anchored, so it finds a uid anywhere in a name; isGroupArchiveName() has its own pattern
// that must fit the whole name.
const QRegularExpression& uidPattern() {
    static const QRegularExpression re(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    return re;
}

// Larger marker files are not read: no manifest of a real issue comes near.
constexpr qint64 MAX_MANIFEST_BYTES = 256 * 1024 * 1024;

// One child element of the manifest root: its tag name and the texts of its direct FileName
// children.
struct Group {
    QString element;
    QStringList fileNames;
};

// The groups of the manifest root, in document order; false when the text is
// not well-formed XML.
bool readGroups(const QByteArray& manifest, QList<Group>* groups) {
    QByteArray text = manifest;
    // The cipher's filler: trailing characters below code 32.
    while (!text.isEmpty() && quint8(text.back()) < 32) text.chop(1);
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement()) return false;
    while (xml.readNextStartElement()) {
        Group group{xml.name().toString(), {}};
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("FileName"))
                group.fileNames.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            else
                xml.skipCurrentElement();
        }
        groups->append(group);
    }
    // The loops end in the same way at a closing tag and at a parse error; only this test tells
    // them apart.
    return !xml.hasError();
}
}  // namespace

QString IssueCompleteness::pageMovieFolder(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? fileName.left(dot) : fileName;
    // The folder is the file name without extension and last character: "ab1.swf" lies in "ab".
    return stem.left(stem.size() - 1);
}

// Only names ending in lower-case ".swf" are looked for, and those with a uid in their folder name
// are passed over. A group with no such names, even an empty one, therefore counts as present.
bool IssueCompleteness::isPageGroupOnDevice(const QStringList& fileNames, const QString& issueFolder) {
    for (const QString& name : fileNames) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || QStringView(name).mid(dot + 1) != QLatin1String("swf")) continue;
        const QString base = pageMovieFolder(name);
        if (uidPattern().match(base).hasMatch()) continue;
        // For "ab1.swf" the entry is "ab/ab1.swf". Unlike a media group in checkManifest(), a name
        // refused here counts as missing.
        const ZipEntryTarget movie =
            resolveZipEntry(base + QLatin1Char('/') + name, issueFolder, issueFolder, ZipNames::Publisher);
        if (!movie.ok() || !QFileInfo(movie.destination).isFile()) return false;
    }
    return true;
}

bool IssueCompleteness::isGroupArchiveName(const QString& fileName) {
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\.zip$"));
    return re.match(fileName).hasMatch();
}

bool IssueCompleteness::isRealIssueFolder(const QString& folder, const QString& storageDir) {
    const QFileInfo info(folder);
    // isDir() follows links, so the link test is needed to turn away a link to a directory.
    if (info.isSymLink() || !info.isDir()) return false;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Canonical paths make the comparison hold when the storage path itself runs through links. A
    // path that does not exist gives an empty text, hence the isEmpty() test.
    return !parent.isEmpty() && parent == QFileInfo(storageDir).canonicalFilePath();
}

// Looser than isRealIssueFolder(): a folder not there yet is accepted too if its parent is the
// storage folder.
bool IssueCompleteness::mayHoldIssue(const QString& folder, const QString& storageDir) {
    const QFileInfo info(folder);
    // A dangling link does not "exist" but is a link all the same.
    if (!info.exists() && !info.isSymLink())
        return QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(storageDir).canonicalFilePath();
    return isRealIssueFolder(folder, storageDir);
}

IssueCompleteness::Verdict IssueCompleteness::check(const QString& storageDir, const QString& guid) {
    const QString marker = IssueFileNames::markerFile(storageDir, guid);
    if (marker.isEmpty()) return Verdict::NoManifest;
    QFile file(marker);
    // The size is tested before readAll(), so an oversized file never gets into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_MANIFEST_BYTES) return Verdict::NoManifest;
    return checkManifest(file.readAll(), storageDir, guid);
}

IssueCompleteness::Verdict IssueCompleteness::checkManifest(const QByteArray& manifest, const QString& storageDir,
                                                            const QString& guid) {
    QList<Group> groups;
    if (!readGroups(manifest, &groups)) return Verdict::NoManifest;
    const QString folder = IssueFileNames::issueFolder(storageDir, guid);
    // Comes before the group tests, so that no files are looked for through a linked folder.
    if (folder.isEmpty() || !isRealIssueFolder(folder, storageDir)) return Verdict::FolderRefused;

    // Groups with other tag names are ignored and cannot make an issue incomplete.
    for (const Group& group : groups) {
        if (group.element == QLatin1String("HeaderGroup")) {
            if (!QFileInfo(QDir(folder).filePath(QStringLiteral("index.xml"))).isFile()) return Verdict::NoIndex;
        } else if (group.element == QLatin1String("PageGroup")) {
            if (!isPageGroupOnDevice(group.fileNames, folder)) return Verdict::GroupMissing;
        } else if (group.element == QLatin1String("MediaFileGroups")) {
            // A group whose file name the downloader refuses has nothing to fetch.
            if (group.fileNames.isEmpty()) continue;
            // Only the first file name stands for a media group; further names are not looked at.
            const ZipEntryTarget target = resolveZipEntry(group.fileNames.first(), folder, folder, ZipNames::Publisher);
            if (target.ok() && !QFileInfo(target.destination).isFile()) return Verdict::GroupMissing;
        }
    }
    // A leftover archive named by a uid marks a group as cut off even when the files tested above
    // are present. Other zip files do not count, and subfolders are not searched.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden))
        if (isGroupArchiveName(name)) return Verdict::GroupCutOff;
    return Verdict::Complete;
}

QString IssueCompleteness::verdictText(Verdict v) {
    switch (v) {
        case Verdict::Complete: return QStringLiteral("complete");
        case Verdict::NoManifest: return QStringLiteral("no readable manifest");
        case Verdict::FolderRefused: return QStringLiteral("the issue folder is missing or not a real folder");
        case Verdict::NoIndex: return QStringLiteral("index.xml is missing");
        case Verdict::GroupMissing: return QStringLiteral("a group's files are missing");
        case Verdict::GroupCutOff: return QStringLiteral("a group was cut off");
    }
    // Reached only by a value outside the enumeration; a new verdict needs its own case above or
    // its text will be empty.
    return {};
}
