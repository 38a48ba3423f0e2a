#pragma once
// One group job of an issue download: the chunk URLs of one manifest group,
// the file they are joined into, and whether that file is a zip archive to
// unpack.
#include <QString>
#include <QStringList>
#include <memory>
#include "readerlibrary/utils/UnpackLimits.h"

class GroupInfo {
public:
    static inline const QString HEADER_GROUP = QStringLiteral("HEADER_GROUP");
    static inline const QString PAGE_GROUP = QStringLiteral("PAGE_GROUP");
    static inline const QString MEDIA_GROUP = QStringLiteral("MEDIA_GROUP");
    static inline const QString MEDIA_FILE_GROUPS = QStringLiteral("MEDIA_FILE_GROUPS");

    GroupInfo() = default;
    // issueFolder: the folder every file of the group must land in.
    GroupInfo(QStringList chunklist, QString writeFile, bool isUnzip, QString type, QString issueFolder = {})
        : chunklist(std::move(chunklist)), isUnzip(isUnzip), type(std::move(type)),
          writeFile(std::move(writeFile)), issueFolder(std::move(issueFolder)) {}

    QStringList chunklist;
    bool isUnzip = false;
    QString type;
    QString writeFile;
    QString issueFolder;
    // The manifest's PublicationChunkSize: every chunk but the group's last is
    // exactly this long, the last no longer. 0: unknown (only empty chunks fail).
    qint64 chunkSize = 0;
    // Chunks may be file URLs (an issue imported from a folder), of files
    // inside localChunkFolder only; otherwise only http and https chunks are
    // fetched.
    bool allowLocalFiles = false;
    QString localChunkFolder;
    // What the issue may still unpack, shared by all its groups.
    std::shared_ptr<UnpackBudget> unpackBudget;
};
