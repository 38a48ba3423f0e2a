/*
 * Delivers an issue's manifest as a parsed document, from the marker file if it exists and
 * otherwise from the issue's address. Fetched bytes are decrypted, saved as the marker file and
 * then read back from it, so new and stored manifests pass the same size, depth and parse checks.
 * The outcome goes to the delegate as a document or an error text; without a delegate, errors are
 * only logged.
 */
#include "readerlibrary/pubstore/download/DownloadManifestLoader.h"
#include "platform/core/XmlLimits.h"
#include "platform/core/AesCbc.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Timer.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kTag = QStringLiteral("DownloadManifestLoader");
// The demo content server's manifest key and IV; accounts override them.
QString g_keyHex = QStringLiteral("dc83a84a211a19f9a510d7cce16b10ead740aa7213ba28ec10101fa428799670");
QString g_ivHex = QStringLiteral("e0cf25c621f36f671d1b933d20477d77");
int g_idleTimeoutMs = 30000;

// A non-empty error text is the sign of failure, because an empty file also returns empty bytes.
// The size is checked before reading, and a file of exactly the limit still passes.
QByteArray readBounded(const QString& path, QString* error, bool* tooLarge = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    if (f.size() > DownloadManifestLoader::MAX_MANIFEST_BYTES) {
        *error = QStringLiteral("%1 is too large").arg(path);
        if (tooLarge) *tooLarge = true;
        return {};
    }
    return f.readAll();
}
}  // namespace

QString DownloadManifestLoader::manifestKeyHex() { return g_keyHex; }
QString DownloadManifestLoader::manifestIvHex() { return g_ivHex; }
// Each loader copies key and IV when constructed, so a change here reaches only loaders made
// afterwards.
void DownloadManifestLoader::setManifestKey(const QString& keyHex, const QString& ivHex) {
    g_keyHex = keyHex;
    g_ivHex = ivHex;
}
int DownloadManifestLoader::idleTimeoutMs() { return g_idleTimeoutMs; }
void DownloadManifestLoader::setIdleTimeoutMs(int ms) { g_idleTimeoutMs = ms; }

DownloadManifestLoader::DownloadManifestLoader(const QString& issueUrl, const QString& markerFile, QObject* parent)
    : QObject(parent), m_issueUrl(issueUrl), m_markerFile(markerFile), m_key(g_keyHex), m_iv(g_ivHex) {}

DownloadManifestLoader::~DownloadManifestLoader() = default;

// Swaps the first ".zip" for ".gzip", then undoes percent encoding: "a%20b.zip" becomes "a
// b.gzip", and tolerant parsing accepts the space. An address without ".zip" keeps its name.
QUrl DownloadManifestLoader::manifestUrl(const QString& issueUrl) {
    QString address = issueUrl;
    const qsizetype zip = address.indexOf(QLatin1String(".zip"));
    if (zip >= 0) address.replace(zip, 4, QStringLiteral(".gzip"));
    return QUrl(QUrl::fromPercentEncoding(address.toUtf8()), QUrl::TolerantMode);
}

// Decryption leaves any padding in place, so trailing characters below 32 are cut here: "</a>"
// followed by three bytes of value 3 becomes "</a>". Line ends go too, while a trailing space,
// code 32, stays.
QString DownloadManifestLoader::manifestText(const QByteArray& plain) {
    QString text = QString::fromUtf8(plain);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() < 32) --end;
    text.truncate(end);
    return text;
}

// An existing marker file is used without asking the server. Its read is put off by a zero timer,
// so the delegate is not called from inside getManifest().
void DownloadManifestLoader::getManifest() {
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
            const QByteArray body = readBounded(url.toLocalFile(), &error);
            if (!error.isEmpty()) return fail(error, false);
            store(body);
        });
        return;
    }
    m_request = new HttpRequest(this);
    m_request->setIdleTimeout(g_idleTimeoutMs);
    m_request->setMaxBodySize(MAX_MANIFEST_BYTES);
    connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& result) {
        // deleteLater() rather than delete, because this handler runs inside the request's own
        // signal.
        m_request->deleteLater();
        m_request = nullptr;
        if (!result.ok()) {
            const QString text = result.errorText.isEmpty() ? QStringLiteral("HTTP status %1").arg(result.status)
                                                            : result.errorText;
            return fail(text, false);
        }
        store(result.body);
    });
    m_request->get(url);
}

void DownloadManifestLoader::store(const QByteArray& cipher) {
    const AesResult plain = AesCbc::decrypt(cipher, m_key, m_iv, AesCbc::Padding::None);
    if (!plain.ok) return fail(QStringLiteral("Cannot decrypt the manifest: %1").arg(plain.error), false);
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(m_markerFile).absolutePath());
    // The marker appears under its name only on commit(), so a failed write leaves no partial file
    // that getManifest() would take for a stored manifest.
    QSaveFile file(m_markerFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain.data) != plain.data.size() || !file.commit())
        return fail(QStringLiteral("Cannot store the manifest %1: %2").arg(m_markerFile, file.errorString()), false);
    read();
}

void DownloadManifestLoader::read() {
    QString error;
    bool tooLarge = false;
    const QByteArray bytes = readBounded(m_markerFile, &error, &tooLarge);
    // A marker file too large to be a manifest can never be read: it goes, so
    // that the next download fetches the manifest again.
    if (!error.isEmpty()) return fail(error, tooLarge);
    const QString text = manifestText(bytes);
    QString depthError;
    // Nesting is checked on the plain text, before setContent() builds a tree from it. Failing
    // here or in the parse deletes the marker, since reading the same bytes again would fail the
    // same way.
    if (!XmlLimits::depthWithin(text, XmlLimits::MAX_DEPTH, &depthError))
        return fail(QStringLiteral("Manifest is not readable XML: ") + depthError, true);
    QDomDocument doc;
    QString parseError;
    int line = 0;
    if (!doc.setContent(text, &parseError, &line) || doc.documentElement().isNull())
        return fail(QStringLiteral("Manifest is not readable XML (line %1: %2)").arg(line).arg(parseError), true);
    if (delegate) delegate->onManifestLoaded(doc);
}

void DownloadManifestLoader::fail(const QString& text, bool deleteMarker) {
    // Removed before the delegate hears of the error, so a getManifest() called from its handler
    // fetches afresh. Errors that say nothing about the marker's content, such as a failed
    // request, leave the file alone.
    if (deleteMarker) QFile::remove(m_markerFile);
    Log::warn(kTag, text);
    if (delegate) delegate->onManifestError(text);
}
