/*
 * Brings an issue's manifest into memory as an XML document, from the decrypted marker file when
 * there is one, otherwise by fetching, decrypting and storing it first. fetch leads to store and
 * store to read, so both ways end in the same parse of the file on disk. The parse runs on a pool
 * thread and queues its result to onParsed on the loader's thread; finished is emitted from there
 * or from fail. After stop, steps still pending end without that signal.
 */
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/utils/ManifestKey.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include "platform/core/AesCbc.h"
#include "platform/core/FileOps.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Timer.h"
#include "platform/core/XmlLimits.h"
#include "readerlibrary/download/PublicationDownloader.h"

namespace {
const QString kTag = QStringLiteral("DownloadManifestLoader");

// The groups a manifest may list chunks in.
int countChunks(const QDomElement& root) {
    // Counts the Chunk elements directly inside a child of the root. It stops one past the limit,
    // which is enough to tell that there are too many: a limit of 10 would end the count at 11.
    int n = 0;
    for (QDomElement group = root.firstChildElement(); !group.isNull(); group = group.nextSiblingElement())
        for (QDomElement c = group.firstChildElement(QStringLiteral("Chunk")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("Chunk")))
            if (++n > PublicationDownloader::MAX_CHUNKS) return n;
    return n;
}

QByteArray readBounded(const QString& path, QString* error, bool* tooLarge = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    // The size is checked before anything is read, so an oversized file is not loaded; one of
    // exactly the maximum is accepted. Callers recognise failure by the error text, since an empty
    // file also gives empty bytes.
    if (f.size() > DownloadManifestLoader::MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("%1 is too large").arg(path);
        if (tooLarge) *tooLarge = true;
        return {};
    }
    return f.readAll();
}
}  // namespace

QString DownloadManifestLoader::manifestKeyHex() { return ManifestKey::keyHex(); }
QString DownloadManifestLoader::manifestIvHex() { return ManifestKey::ivHex(); }
void DownloadManifestLoader::setManifestKey(const QString& keyHex, const QString& ivHex) {
    ManifestKey::set(keyHex, ivHex);
}
QString DownloadManifestLoader::manifestKeySource() {
    return ManifestKey::source();
}

DownloadManifestLoader::DownloadManifestLoader(const QString& issueUrl, const QString& markerFile, QObject* parent,
                                               DownloadPolicy policy)
    : QObject(parent), m_policy(policy), m_issueUrl(issueUrl), m_markerFile(markerFile), m_key(ManifestKey::keyHex()), m_iv(ManifestKey::ivHex()) {}

// Blocks until a running parse has ended, because that parse uses the loader.
DownloadManifestLoader::~DownloadManifestLoader() { m_parse.waitForFinished(); }

QUrl DownloadManifestLoader::manifestUrl(const QString& issueUrl) {
    QString address = issueUrl;
    // Only the first .zip is replaced: issues/a.zip becomes issues/a.gzip, whatever follows it
    // stays, and an address without .zip is used as it is.
    const qsizetype zip = address.indexOf(QLatin1String(".zip"));
    if (zip >= 0) address.replace(zip, 4, QStringLiteral(".gzip"));
    // Percent escapes are decoded first; tolerant mode then accepts the raw characters, such as
    // the space from %20.
    return QUrl(QUrl::fromPercentEncoding(address.toUtf8()), QUrl::TolerantMode);
}

QString DownloadManifestLoader::manifestText(const QByteArray& plain) {
    QString text = QString::fromUtf8(plain);
    // Decryption leaves any padding in place, so trailing characters below 32 are cut here. Line
    // ends go with them: "abc" followed by characters 13 and 10 becomes "abc", while a trailing
    // space, 32, stays.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() < 32) --end;
    text.truncate(end);
    return text;
}

void DownloadManifestLoader::stop() {
    // A queued timer or a running parse is not called back; the flag makes it end quietly when its
    // turn comes.
    m_stopped = true;
    if (m_request) {
        // Disconnecting before the abort keeps it from being reported as a failed fetch.
        m_request->disconnect(this);
        m_request->abort();
        m_request->deleteLater();
        m_request = nullptr;
    }
}

void DownloadManifestLoader::start() {
    // An existing marker file spares the fetch. If its content proves unreadable, this run fails
    // and deletes the file; it does not go on to fetch.
    if (QFileInfo::exists(m_markerFile))
        Timer::once(0, this, [this] { read(); });
    else
        fetch();
}

void DownloadManifestLoader::fetch() {
    const QUrl url = manifestUrl(m_issueUrl);
    if (url.isLocalFile()) {
        // An issue imported from a folder keeps its encrypted manifest there.
        Timer::once(0, this, [this, url] {
            QString error;
            // Without the tooLarge argument an oversized local manifest is reported like one that
            // cannot be opened, as ManifestUnavailable.
            const QByteArray body = readBounded(url.toLocalFile(), &error);
            if (!error.isEmpty()) return fail(DownloadError::ManifestUnavailable, error, false);
            store(body);
        });
        return;
    }
    m_request = new HttpRequest(this);
    m_request->setIdleTimeout(m_policy.manifestIdleTimeoutMs);
    m_request->setDeadline(m_policy.manifestDeadlineMs);
    m_request->setMaxBodySize(MAX_MANIFEST_BYTES);
    connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& result) {
        // The request is still emitting finished, so it is deleted later; clearing the pointer
        // keeps stop from touching it again.
        m_request->deleteLater();
        m_request = nullptr;
        if (!result.ok()) {
            const QString text = result.errorText.isEmpty() ? QStringLiteral("HTTP status %1").arg(result.status)
                                                            : result.errorText;
            return fail(DownloadError::ManifestUnavailable, text, false);
        }
        store(result.body);
    });
    m_request->get(url);
}

void DownloadManifestLoader::store(const QByteArray& cipher) {
    if (m_stopped) return;
    Log::info(kTag, QStringLiteral("Manifest key in use: %1").arg(manifestKeySource()));
    // With no padding check, a wrong key can still pass here and give garbage. That shows up only
    // as unreadable XML in the parse, which is why read is told that the text was just decrypted.
    const AesResult plain = AesCbc::decrypt(cipher, m_key, m_iv, AesCbc::Padding::None);
    if (!plain.ok)
        return fail(
            DownloadError::ManifestUnreadable,
            QStringLiteral("Cannot decrypt the manifest (wrong manifest key or IV?): %1").arg(plain.error),
            false);
    // QSaveFile creates its temporary file in the target's folder, so that folder is prepared
    // first.
    FileOps::makePrivatePath(QFileInfo(m_markerFile).absolutePath());
    // The file gets its final name only on commit, so a failed write leaves no partial marker file
    // for the next start to find.
    QSaveFile file(m_markerFile);
    // The decrypted manifest is the user's alone, like the stores.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(FileOps::PRIVATE_FILE) ||
        file.write(plain.data) != plain.data.size() || !file.commit())
        return fail(DownloadError::WriteFailed,
                    QStringLiteral("Cannot store the manifest %1: %2").arg(m_markerFile, file.errorString()),
                    false);
    read(true);
}

void DownloadManifestLoader::read(bool justDecrypted) {
    if (m_stopped) return;
    const QString marker = m_markerFile;
    // Parsed on a pool thread: a huge manifest must not hold the interface.
    // Only values cross back; the document is handed over, not shared.
    // `this` outlives the run (the destructor waits for it); the queued report
    // is dropped when the loader is gone by the time it arrives.
    m_parse = QtConcurrent::run([this, marker, justDecrypted] {
        QString error;
        bool tooLarge = false;
        DownloadError kind = DownloadError::None;
        QDomDocument doc;
        const QByteArray bytes = readBounded(marker, &error, &tooLarge);
        if (!error.isEmpty()) {
            // An oversized file counts as unreadable and is deleted later on; one that merely
            // could not be opened is kept.
            kind = tooLarge ? DownloadError::ManifestUnreadable : DownloadError::ManifestUnavailable;
        } else {
            const QString text = manifestText(bytes);
            QString depthError;
            QString parseError;
            int line = 0;
            // The nesting depth is checked on the text, before setContent builds a tree from it.
            if (!XmlLimits::depthWithin(text, XmlLimits::MAX_DEPTH, &depthError)) {
                kind = DownloadError::ManifestUnreadable;
                error = QStringLiteral("Manifest is not readable XML: ") + depthError;
            } else if (!doc.setContent(text, &parseError, &line) || doc.documentElement().isNull()) {
                kind = DownloadError::ManifestUnreadable;
                error =
                    QStringLiteral("Manifest is not readable XML (line %1: %2)").arg(line).arg(parseError);
            } else if (const int chunks = countChunks(doc.documentElement());
                       chunks > PublicationDownloader::MAX_CHUNKS) {
                kind = DownloadError::TooLarge;
                error = QStringLiteral("The manifest lists more than %1 chunks")
                            .arg(PublicationDownloader::MAX_CHUNKS);
                // Drops the oversized tree here, so that it is not carried over to the loader's
                // thread.
                doc = QDomDocument();
            }
        }
        // Queued, so that onParsed sets the members on the loader's thread and not on the pool
        // thread.
        QMetaObject::invokeMethod(
            this, [this, justDecrypted, kind, error, doc] { onParsed(justDecrypted, kind, error, doc); },
            Qt::QueuedConnection);
    });
}

void DownloadManifestLoader::onParsed(bool justDecrypted, DownloadError error, const QString& text,
                                      const QDomDocument& doc) {
    // Only a fresh decryption points to the key; an older marker file may have become unreadable
    // in other ways.
    if (error == DownloadError::ManifestUnreadable && justDecrypted)
        Log::warn(
            kTag,
            QStringLiteral(
                "The decrypted manifest is not readable: wrong manifest key or IV? (manifest key in use: %1)")
                .arg(manifestKeySource()));
    // A marker file that is no manifest can never be read: it goes, so that
    // the next download fetches the manifest again.
    if (m_stopped) return;
    if (error != DownloadError::None) return fail(error, text, error != DownloadError::ManifestUnavailable);
    // The result is stored before the signal, so a listener can already query it from its slot.
    m_manifest = doc;
    m_done = true;
    emit finished(DownloadError::None, QString());
}

void DownloadManifestLoader::fail(DownloadError error, const QString& text, bool deleteMarker) {
    if (deleteMarker) QFile::remove(m_markerFile);
    Log::warn(kTag, text);
    // After a stop the text has still been logged, but no error is recorded and no signal goes
    // out.
    if (m_stopped) return;
    m_error = error;
    m_errorText = text;
    m_done = true;
    emit finished(error, text);
}
