/*
 * Keeps downloaded resources up to date and fetches watermark pictures. A resource with a stored
 * version mark is first checked by a HEAD request; a changed or unknown one is fetched, unpacked
 * on a worker thread into a fresh folder, and swapped in on the object's own thread. The new mark
 * is stored last, and finish() reports the outcome through complete. The steps pass type, address
 * and key along in members that download() overwrites, so one object must handle one download at a
 * time. Watermarks take a shorter path: an existing file is reused, otherwise a verified picture
 * is saved.
 */
#include "readerlibrary/utils/ResourceDownloader.h"
#include "platform/core/FileOps.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/UnpackLimits.h"
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent>

namespace {
const QString kTag = QStringLiteral("ResourceDownloader");
const QString kWatermarkTag = QStringLiteral("CustomWatermarkDownloader");

qint64 g_maxUnpackedBytes = ResourceDownloader::MAX_UNPACKED_BYTES;

LocalStore* rzstore() { return LocalStore::named(QStringLiteral("rzstore")); }

// The answer's ETag: that of its last "ETag" header. A header sent more than
// once arrives joined with ", ", so the last entry of that list is taken; a
// comma inside a quoted tag does not separate entries.
QByteArray etagOf(const HttpResult& r) {
    const QList<QByteArray> values = r.headerValues("etag");
    const QByteArray joined = values.isEmpty() ? QByteArray() : values.last();
    // With "a,1", "b" (quotes included) the comma at index 2 is inside quotes and skipped, the one
    // at 5 sets start to 6, and trimming leaves "b" with its quotes. The quotes stay part of the
    // mark that is stored and compared.
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        if (joined[i] == '"')
            quoted = !quoted;
        else if (joined[i] == ',' && !quoted)
            start = i + 1;
    }
    return joined.mid(start).trimmed();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an earlier file at that path as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Unpacks an archive into an empty folder by the bundle rules; returns an
// error text, empty on success.
QString unpackBundle(const QByteArray& body, const QString& folder, qint64 maxUnpacked) {
    ZipReader zip;
    if (!zip.openBytes(body)) return QStringLiteral("not a readable archive: ") + zip.errorString();
    // Entries cannot outgrow their declared sizes, so their sum bounds what
    // the bundle writes to disk. The bounds are those of an issue's groups:
    // each entry by its own ratio, the whole by the archive's size, and
    // never beyond the bundle's own cap.
    const QString refusal =
        zipSizeRefusal(zip.entries(), UnpackLimits::ENTRY_RATIO, UnpackLimits::ENTRY_ALLOWANCE,
                       UnpackLimits::forArchive(body.size(), maxUnpacked));
    // Refused before the first entry is written, from the declared sizes alone.
    if (!refusal.isEmpty()) return QStringLiteral("the archive unpacks too far: ") + refusal;
    for (const ZipEntry& e : zip.entries()) {
        if (e.isSymlink || e.isSpecial) continue;
        const QString relative = ResourceDownloader::installPathFor(e.name);
        // An empty path means the entry is not wanted; it is passed over without failing the
        // bundle.
        if (relative.isEmpty()) continue;
        const QString target = folder + QLatin1Char('/') + relative;
        if (relative.endsWith('/')) {
            if (!FileOps::makePrivatePath(target)) return QStringLiteral("cannot create ") + target;
            continue;
        }
        FileOps::makePrivatePath(QFileInfo(target).absolutePath());
        QSaveFile out(target);
        // Permissions are set while the file is still empty, so its content is not written under
        // wider ones.
        if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(FileOps::PRIVATE_FILE))
            return QStringLiteral("cannot write ") + target;
        // Returning here leaves the entries written so far in the folder; install() removes it.
        if (!zip.extract(e.index, &out)) return QStringLiteral("damaged entry %1: %2").arg(e.name, zip.errorString());
        if (!out.commit()) return QStringLiteral("cannot write ") + target;
    }
    return {};
}

// Puts a finished folder in place of the installed one.
QString swapIn(const QString& fresh, const QString& installed) {
    const QString old = installed + QStringLiteral(".old");
    // A leftover from an interrupted swap would block the rename below, since QDir::rename does
    // not replace an existing folder.
    QDir(old).removeRecursively();
    if (QFileInfo::exists(installed) && !QDir().rename(installed, old))
        return QStringLiteral("cannot move the installed version aside");
    if (!QDir().rename(fresh, installed)) {
        // Brings the previous version back; on a first installation there is none and this rename
        // does nothing.
        QDir().rename(old, installed);
        return QStringLiteral("cannot put the new version in place");
    }
    QDir(old).removeRecursively();
    return {};
}
}  // namespace

ResourceDownloader::ResourceDownloader(QObject* parent) : QObject(parent) {}

void ResourceDownloader::setMaxUnpackedBytesForTests(qint64 bytes) {
    // Zero or a negative number restores the normal cap.
    g_maxUnpackedBytes = bytes > 0 ? bytes : MAX_UNPACKED_BYTES;
}

// The path excludes the query, so an address ending in "/files/pack.zip?u=x" gives "pack.zip"; one
// ending in a slash gives an empty text.
QString ResourceDownloader::lastPathPart(const QString& url) { return QUrl(url).path().section('/', -1); }

QString ResourceDownloader::installPathFor(const QString& entryName) {
    QString name = entryName;
    name.replace('\\', '/');
    if (name.contains(QLatin1String("__MACOSX")) || name.contains(QLatin1String("DS_STORE")) ||
        name.contains(QLatin1String("/.")))
        return {};
    const int slash = name.indexOf('/');
    // The archive's top folder is dropped: "skin\img\a.png" becomes "img/a.png", "skin/" becomes
    // empty and is skipped, and "a.png" without a folder stays as it is.
    if (slash >= 0) name = name.mid(slash + 1);
    if (name.isEmpty()) return {};
    // Only plain relative names stay inside the resource's folder.
    const QString plain = name.endsWith('/') ? name.chopped(1) : name;
    // Tested after the top folder is gone, because that is the name joined to the target: "x//a"
    // begins with a slash only once "x/" is removed.
    if (plain.isEmpty() || !isSafeZipEntryName(plain)) return {};
    return name;
}

void ResourceDownloader::download(const ResourceType& type, const QString& user, const QString& password) {
    m_type = type;
    m_url = type.getUrl(user, password);
    type.getSaveDirectory();
    m_key = type.getEtagKey(user);
    // This name is used when the answer is not an archive. The publist is saved under the last
    // login's user name, other resources under the last part of their address.
    m_fileName = type == ResourceType::Publist
                     ? LocalStore::named(QStringLiteral("lastLogin"))->value(QStringLiteral("username")).toString()
                     : lastPathPart(m_url);
    m_done = false;
    Log::info(kTag, QStringLiteral("checking %1%2").arg(type.text, user.isEmpty() ? QString() : " for " + user));
    // Without a stored mark there is nothing to compare, so the HEAD request is skipped.
    if (!rzstore()->contains(m_key))
        fetch();
    else
        check();
}

void ResourceDownloader::check() {
    m_request = new HttpRequest(this);
    m_request->setCachePolicy(HttpRequest::CachePolicy::NoCache);
    connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& r) {
        m_request->deleteLater();
        m_request = nullptr;
        if (r.status == 0) return finish(false, QStringLiteral("check failed: ") + r.errorText);
        const QString stored = rzstore()->value(m_key).toString();
        const QByteArray etag = etagOf(r);
        // Without an ETag the file name in the address serves as the mark, as it does in
        // onFetched(): a stored "pack-1.zip" against an address ending in "pack-2.zip" counts as
        // changed.
        const bool unchanged = !etag.isEmpty() ? QString::fromUtf8(etag) == stored : lastPathPart(m_url) == stored;
        if (unchanged) return finish(false, QStringLiteral("unchanged"));
        fetch();
    });
    m_request->head(QUrl(m_url));
}

void ResourceDownloader::fetch() {
    m_request = new HttpRequest(this);
    m_request->setCachePolicy(HttpRequest::CachePolicy::NoCache);
    m_request->setMaxBodySize(MAX_ARCHIVE_BYTES);
    connect(m_request, &HttpRequest::finished, this, &ResourceDownloader::onFetched);
    m_request->get(QUrl(m_url));
}

void ResourceDownloader::onFetched(const HttpResult& r) {
    // Deleted later, not at once, because this runs inside the request's own finished signal.
    m_request->deleteLater();
    m_request = nullptr;
    // Only a successful answer is a new version: an error page never replaces
    // the installed bundle.
    if (!r.ok()) return finish(false, QStringLiteral("download failed (%1): %2").arg(r.status).arg(r.errorText));
    const QByteArray etag = etagOf(r);
    // Only remembered here; it reaches the store after the swap has succeeded.
    m_newEtag = etag.isEmpty() ? lastPathPart(m_url) : QString::fromUtf8(etag);
    install(r.body);
}

void ResourceDownloader::install(const QByteArray& body) {
    const QString folder = m_type.saveDirectoryPath();
    // A sibling of the installed folder, so the swap is a rename under the same parent; the random
    // suffix keeps remains of an earlier run out of the new version.
    const QString fresh = folder + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const bool isArchive = m_url.indexOf(QLatin1String(".zip")) == m_url.size() - 4;
    // The worker gets copies of what it needs and touches no member of this object.
    const QString fileName = m_fileName;
    const qint64 maxUnpacked = g_maxUnpackedBytes;
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, fresh, folder] {
        watcher->deleteLater();
        QString error = watcher->result();
        if (error.isEmpty()) error = swapIn(fresh, folder);
        // After a successful swap this path no longer exists; after a failure it holds a partial
        // version that must go.
        QDir(fresh).removeRecursively();
        if (!error.isEmpty()) return finish(false, error);
        // Stored only now: with the mark written before a failing swap, the next check would
        // answer "unchanged" and the new version would not be fetched.
        rzstore()->setValue(m_key, m_newEtag);
        finish(true);
    });
    watcher->setFuture(QtConcurrent::run([body, fresh, isArchive, fileName, maxUnpacked]() -> QString {
        if (!FileOps::makePrivatePath(fresh)) return QStringLiteral("cannot create ") + fresh;
        if (isArchive) return unpackBundle(body, fresh, maxUnpacked);
        // A plain file keeps its name; one that is not a plain name is refused.
        if (fileName.isEmpty() || !isSafeZipEntryName(fileName) || fileName.contains('/'))
            return QStringLiteral("no plain file name for the resource");
        QString error;
        writeFile(fresh + QLatin1Char('/') + fileName, body, &error);
        return error;
    }));
}

// Network error texts quote the address; the query of a catalogue address
// holds the user's password, so it is left out of the log.
QString ResourceDownloader::withoutQuery(QString text, const QString& url) {
    const QUrl u(url);
    if (!u.hasQuery()) return text;
    const QString shown = u.adjusted(QUrl::RemoveQuery).toString() + QStringLiteral("?…");
    // The error text may spell the address in another encoding, for example a space as "%20", so
    // several forms are replaced.
    for (const QString& form : {url, u.toString(), u.toString(QUrl::FullyEncoded), u.toDisplayString(),
                                u.toString(QUrl::FullyDecoded)})
        text.replace(form, shown);
    return text;
}

void ResourceDownloader::finish(bool installed, const QString& why) {
    // Lets complete fire at most once per download(). The flag is set before the dispatch, so a
    // listener that starts the next download() from there has its reset kept.
    if (m_done) return;
    m_done = true;
    if (installed)
        Log::info(kTag, m_type.text + QStringLiteral(" installed"));
    else
        Log::info(kTag, QStringLiteral("%1 not installed: %2").arg(m_type.text, withoutQuery(why, m_url)));
    complete.dispatch(m_type, installed);
}

CustomWatermarkDownloader::CustomWatermarkDownloader(QObject* parent) : QObject(parent) {}

void CustomWatermarkDownloader::download(const QString& url) {
    const QString folder = Runtime::storagePath(QStringLiteral("customWatermark"));
    QDir().mkpath(folder);
    // Taken from the raw address, so a query would stay in the name; the test for "?" below turns
    // such addresses down.
    const QString name = url.section('/', -1);
    if (name.isEmpty() || !isSafeZipEntryName(name) || name.contains('?')) {
        Log::warn(kWatermarkTag, QStringLiteral("the watermark address names no file: ") + url);
        return;
    }
    const QString target = folder + QLatin1Char('/') + name;
    // A file of this name is used without asking the server, so a changed picture needs a new
    // name. The signal then fires inside this call, and listeners must be connected beforehand.
    if (QFileInfo::exists(target)) {
        watermarkReady.dispatch(C::getFileUrlFromNativePath(target));
        return;
    }
    auto* request = new HttpRequest(this);
    request->setMaxBodySize(MAX_PICTURE_BYTES);
    connect(request, &HttpRequest::finished, this, [this, request, target](const HttpResult& r) {
        request->deleteLater();
        Log::info(kWatermarkTag, QStringLiteral("status %1").arg(r.status));
        // Keep only a successful answer that is a picture.
        if (!r.ok() || QImage::fromData(r.body).isNull()) {
            Log::warn(kWatermarkTag, r.ok() ? QStringLiteral("the answer is not a picture") : r.errorText);
            return;
        }
        QString error;
        if (!writeFile(target, r.body, &error)) return Log::warn(kWatermarkTag, error);
        watermarkReady.dispatch(C::getFileUrlFromNativePath(target));
    });
    request->get(QUrl(url));
}
