/*
 * Walks the on-demand assets named in an issue's XML files and copies or deletes them one after
 * another. start() lists the folder, readFiles() gathers the paths into m_assets, and next() takes
 * one, resolves it and passes it to the subclass's handle(), which leads back to next() when its
 * file operation has ended. An empty list leads to finish(). stop() only sets a flag that later
 * steps test, so a file operation already under way is not interrupted.
 */
#include "readerlibrary/download/OnDemandAssets.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Timer.h"
#include "readerlibrary/download/OnDemandDeleter.h"
#include "readerlibrary/download/OnDemandImporter.h"
#include "readerlibrary/download/ZipEntryPath.h"
#include "readerlibrary/models/PublicationModel.h"
#include "platform/core/XmlLimits.h"
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

OnDemandAssetWalker::OnDemandAssetWalker(std::shared_ptr<PublicationModel> pub, QString tag, bool lastFileFirst,
                                         QObject* parent)
    : QObject(parent), m_pub(std::move(pub)), m_tag(std::move(tag)), m_lastFileFirst(lastFileFirst) {}

QStringList OnDemandAssetWalker::assetPaths(const QByteArray& xml, bool* ok) {
    QDomDocument doc;
    const bool parsed = XmlLimits::depthWithin(xml) && bool(doc.setContent(xml));
    // Sets an empty list from unreadable XML apart from one that simply names no on-demand asset.
    if (ok) *ok = parsed;
    QStringList paths;
    if (!parsed) return paths;
    const QDomNodeList assets = doc.elementsByTagName(QStringLiteral("Asset"));
    for (int i = 0; i < assets.size(); ++i) {
        const QDomElement asset = assets.at(i).toElement();
        if (asset.firstChildElement(QStringLiteral("onDemand")).text() != QLatin1String("true")) continue;
        paths.append(asset.firstChildElement(QStringLiteral("value")).text());
    }
    return paths;
}

void OnDemandAssetWalker::start() {
    m_folder = m_pub ? m_pub->pathToFolder() : QString();
    if (m_folder.isEmpty()) {
        // Deferred so that finished() is not emitted from inside start().
        Timer::once(0, this, [this] { finish(); });
        return;
    }
    FileOps::list(m_folder, this, [this](const FileListResult& listing) {
        if (m_stopped) return;
        if (!listing.ok) {
            finish();
            return;
        }
        QStringList files;
        for (const FileEntry& e : listing.entries)
            if (!e.isDir && e.name.endsWith(QLatin1String(".xml"))) files.append(e.path);
        // Only the order of the files is turned round; the assets within one file keep their
        // document order.
        if (m_lastFileFirst) std::reverse(files.begin(), files.end());
        readFiles(files);
    });
}

void OnDemandAssetWalker::stop() { m_stopped = true; }

double OnDemandAssetWalker::progress() const {
    if (m_done) return 1;
    if (m_listed == 0) return 0;
    // m_assets holds what is still to be taken: with 10 listed and 4 left the result is 0.6. The
    // asset being handled already counts as done.
    return double(m_listed - m_assets.size()) / double(m_listed);
}

void OnDemandAssetWalker::readFiles(QStringList files) {
    for (const QString& path : files) {
        QFile file(path);
        // The size is tested before anything is read; ok is then overwritten by the parse result,
        // so both kinds of failure share one warning.
        bool ok = file.open(QIODevice::ReadOnly) && file.size() <= MAX_XML_BYTES;
        const QStringList found = ok ? assetPaths(file.readAll(), &ok) : QStringList();
        if (!ok) {
            Log::warn(m_tag, QStringLiteral("onXmlReadError() %1").arg(path));
            continue;
        }
        m_assets += found;
    }
    m_listed = m_assets.size();
    Timer::once(0, this, [this] { next(); });
}

void OnDemandAssetWalker::next() {
    if (m_stopped) return;
    // Refused paths are passed over in this loop; the first accepted one leaves it, and its
    // handler brings control back here.
    while (!m_assets.isEmpty()) {
        const QString path = m_assets.takeFirst();
        const ZipEntryPath::Resolved dest = ZipEntryPath::resolve(path, m_folder, m_folder);
        if (!dest.ok()) {
            Log::warn(m_tag, QStringLiteral("Skipped asset %1: %2").arg(path, dest.refusal));
            continue;
        }
        handle(dest.destination, path);
        return;
    }
    finish();
}

void OnDemandAssetWalker::finish() {
    // Keeps finished() to one emission, and silent after stop().
    if (m_stopped || m_done) return;
    m_done = true;
    emit finished(DownloadError::None, QString());
}

// Importer ---------------------------------------------------------------

OnDemandImporter::OnDemandImporter(std::shared_ptr<PublicationModel> pub, QObject* parent)
    : OnDemandAssetWalker(std::move(pub), QStringLiteral("OnDemandImporter"), true, parent) {}

void OnDemandImporter::handle(const QString& destination, const QString& path) {
    const QUrl source(m_pub->baseURL() + path);
    const QString from = source.isLocalFile() ? source.toLocalFile() : QString();
    if (from.isEmpty()) {
        Log::warn(m_tag, QStringLiteral("onAssetCopyFailed() not a local file: %1").arg(source.toString()));
        // Going through the timer instead of calling next() directly keeps a long run of refused
        // assets from nesting ever deeper on the stack.
        Timer::once(0, this, [this] { next(); });
        return;
    }
    FileOps::copy(from, destination, this, [this, destination](const FileResult& r) {
        if (r.ok)
            Log::info(m_tag, QStringLiteral("onAssetCopySuccess() %1").arg(QFileInfo(destination).fileName()));
        else
            Log::warn(m_tag, QStringLiteral("onAssetCopyFailed() %1").arg(r.error));
        // Called after a failed copy too; otherwise one missing file would end the walk without
        // finished().
        next();
    }, true);
}

// Deleter ----------------------------------------------------------------

OnDemandDeleter::OnDemandDeleter(std::shared_ptr<PublicationModel> pub, QObject* parent)
    : OnDemandAssetWalker(std::move(pub), QStringLiteral("OnDemandDeleter"), false, parent) {}

void OnDemandDeleter::handle(const QString& destination, const QString& path) {
    FileOps::remove(destination, this, [this, destination](const FileResult& r) {
        if (r.ok)
            Log::info(m_tag, QStringLiteral("onAssetDeleteSuccess() %1").arg(QFileInfo(destination).fileName()));
        else
            Log::warn(m_tag, QStringLiteral("onAssetDeleteFailed() %1").arg(r.error));
        // Also reached when the removal failed, so the remaining assets still get their turn.
        next();
    });
}
