/*
 * Vets a folder before import by reading its encrypted manifest and testing the chunk paths listed
 * in it. check() goes step by step through folder, manifest path, size, decryption, nesting depth,
 * XML and finally the chunks. Each chunk text becomes a URL through chunkUrl() and is resolved on
 * disk by chunkFileInside(); the first failure ends the check with its reason. No state is kept
 * between calls.
 */
#include "readerlibrary/download/ImportedIssueCheck.h"
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include "platform/core/AesCbc.h"
#include "platform/core/XmlLimits.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/utils/ManifestKey.h"

QUrl ImportedIssueCheck::chunkUrl(const QString& baseUrl, const QString& chunk) {
    // Decoding first makes both spellings meet: "a%20b" and "a b" each become "a b" before QUrl
    // escapes it again.
    return QUrl(QUrl::fromPercentEncoding((baseUrl + chunk).toUtf8()), QUrl::TolerantMode);
}

QString ImportedIssueCheck::chunkFileInside(const QUrl& chunk, const QString& folder) {
    if (!chunk.isLocalFile()) return {};
    // canonicalFilePath() follows links and is empty for a path that does not exist, so a missing
    // folder or file ends in the empty result.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(chunk.toLocalFile());
    const QString resolved = file.canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !QFileInfo(resolved).isFile()) return {};
    // The added slash keeps siblings out: with the root /x/issue, /x/issue2/a.zip does not match.
    return resolved.startsWith(root + QLatin1Char('/')) ? resolved : QString();
}

ImportedIssueCheck::Result ImportedIssueCheck::check(const QString& folder, const QString& guid,
                                                     const QString& baseUrl) {
    const auto refuse = [](const QString& text) { return Result{false, text}; };
    if (!QFileInfo(folder).isDir()) return refuse(QStringLiteral("%1 is not a folder").arg(folder));
    const QString manifestPath = QFileInfo(folder).absoluteFilePath() + QLatin1Char('/') + guid +
                                 QStringLiteral(".gzip");
    // guid is part of this path, so the manifest must pass the same test as a chunk before it is
    // opened.
    if (chunkFileInside(QUrl::fromLocalFile(manifestPath), folder).isEmpty())
        return refuse(QStringLiteral("the manifest %1 is no file of the folder").arg(manifestPath));
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("cannot read %1").arg(manifestPath));
    if (file.size() > DownloadManifestLoader::MAX_MANIFEST_BYTES)
        return refuse(QStringLiteral("the manifest %1 is too large").arg(manifestPath));
    const AesResult plain =
        AesCbc::decrypt(file.readAll(), ManifestKey::keyHex(), ManifestKey::ivHex(), AesCbc::Padding::None);
    if (!plain.ok) return refuse(QStringLiteral("cannot decrypt the manifest: ") + plain.error);
    const QString text = DownloadManifestLoader::manifestText(plain.data);
    QString error;
    // Depth is tested on the plain text, before a document tree is built from it.
    if (!XmlLimits::depthWithin(text, XmlLimits::MAX_DEPTH, &error))
        return refuse(QStringLiteral("the manifest is not readable XML: ") + error);
    QDomDocument doc;
    int line = 0;
    if (!doc.setContent(text, &error, &line) || doc.documentElement().isNull())
        return refuse(QStringLiteral("the manifest is not readable XML (line %1: %2)").arg(line).arg(error));

    int chunks = 0;
    const QDomElement root = doc.documentElement();
    for (QDomElement group = root.firstChildElement(); !group.isNull(); group = group.nextSiblingElement()) {
        for (QDomElement c = group.firstChildElement(QStringLiteral("Chunk")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("Chunk"))) {
            // Counting before the comparison lets a manifest with exactly MAX_CHUNKS chunks pass.
            if (++chunks > PublicationDownloader::MAX_CHUNKS)
                return refuse(QStringLiteral("the manifest lists more than %1 chunks")
                                  .arg(PublicationDownloader::MAX_CHUNKS));
            if (chunkFileInside(chunkUrl(baseUrl, c.text()), folder).isEmpty())
                return refuse(QStringLiteral("the chunk \"%1\" is no file inside the folder").arg(c.text()));
        }
    }
    return Result{true, {}};
}
