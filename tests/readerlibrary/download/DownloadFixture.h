#pragma once
// Shared set-up of the whole-download tests and the download runner: the
// reader's settings pointed at a demo publisher, and issue models made from
// the demo catalogue.
#include "platform/core/Runtime.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <memory>

namespace DownloadFixture {

inline void pointReaderAt(const QUrl& publisherBase, const QString& storageDir) {
    Runtime::setStorageDirectory(storageDir);
    AP* ap = AP::i();
    ap->incrementDownloadUrl = publisherBase.resolved(QUrl(QStringLiteral("increment_download_count.php"))).toString();
    ap->appName = QStringLiteral("kelbrin");
    ap->appVersion = QStringLiteral("1.0.0");
    ap->appID = QStringLiteral("com.kelbrin.soravel");
    ap->osNameAndVersion = QStringLiteral("Linux 6.1");
}

// The catalogue record of a demo issue (catalogue.json of the packed data).
inline QJsonObject catalogueIssue(const QString& dataDir, int index) {
    QFile f(QDir(dataDir).filePath(QStringLiteral("catalogue.json")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("issues")).toArray().at(index).toObject();
}

inline std::shared_ptr<PublicationModel> issueModel(const QUrl& publisherBase, const QJsonObject& issue) {
    const QString guid = issue.value(QStringLiteral("guid")).toString();
    auto pub = std::make_shared<PublicationModel>();
    pub->setId(issue.value(QStringLiteral("id")).toInt());
    pub->setName(issue.value(QStringLiteral("name")).toString());
    pub->setGuid(guid);
    pub->setUrl(publisherBase.resolved(QUrl(QStringLiteral("content/%1/%1.zip").arg(guid))).toString());
    pub->setIssueId(issue.value(QStringLiteral("issue_id")).toString());
    pub->setEditionId(issue.value(QStringLiteral("edition_id")).toString());
    pub->setIssueTag(issue.value(QStringLiteral("issue_tag")).toString());
    return pub;
}

}  // namespace DownloadFixture
