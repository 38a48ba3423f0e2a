#pragma once
// Obtains the download manifest of one issue: the decrypted copy kept as the
// issue's marker file when there is one, otherwise the encrypted manifest
// from the content server (the issue URL with ".gzip" for ".zip"), decrypted
// with AES-CBC under the manifest key and initialisation vector (settings),
// stored as the marker file and read back. One finished() reports the outcome.
// The request has the policy's idle time-out and overall deadline; the manifest is
// parsed on a pool thread and the document handed to the delegate on the
// thread that asked. Which key is in use (account file or built-in default)
// is logged, never the key; a manifest that decrypts to no readable XML is
// logged as a likely wrong key or IV.
#include <QDomDocument>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include "readerlibrary/download/DownloadError.h"
#include "readerlibrary/download/DownloadPolicy.h"

class HttpRequest;
class PublicationModel;

class DownloadManifestLoader : public QObject {
    Q_OBJECT
public:
    // The manifest of the issue at `issueUrl`, whose marker file is `markerFile`.
    DownloadManifestLoader(const QString& issueUrl, const QString& markerFile, QObject* parent = nullptr,
                           DownloadPolicy policy = {});
    ~DownloadManifestLoader() override;

    // Starts loading; finished() follows once.
    void start();
    void getManifest() { start(); }
    // Ends the request; nothing more is reported.
    void stop();

    DownloadError error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    double progress() const { return m_done ? 1.0 : 0.0; }
    // The manifest, once finished() reported DownloadError::None.
    QDomDocument manifest() const { return m_manifest; }

    // The manifest address for an issue URL: its first ".zip" becomes ".gzip",
    // and the result is decoded and encoded again as a whole URL.
    static QUrl manifestUrl(const QString& issueUrl);
    // The manifest text of a decrypted body: UTF-8 without its trailing
    // characters below code 32 (the cipher's block filler).
    static QString manifestText(const QByteArray& plain);

    // The manifest key (64 hex digits) and initialisation vector (32 hex
    // digits), shared with the content server. Default: the demo publisher's.
    static QString manifestKeyHex();
    static QString manifestIvHex();
    // Set from the account file; until then the built-in default is used.
    static void setManifestKey(const QString& keyHex, const QString& ivHex);
    // "account file" or "built-in default".
    static QString manifestKeySource();

    // Upper bound of a manifest, encrypted or stored.
    static constexpr qint64 MAX_MANIFEST_BYTES = 16 * 1024 * 1024;

signals:
    // The one result: DownloadError::None with manifest() filled in.
    void finished(DownloadError error, const QString& text);

private:
    void fetch();
    void store(const QByteArray& cipher);
    void read(bool justDecrypted = false);
    void onParsed(bool justDecrypted, DownloadError error, const QString& text, const QDomDocument& doc);
    void fail(DownloadError error, const QString& text, bool deleteMarker);

    DownloadPolicy m_policy;
    QString m_issueUrl;
    QString m_markerFile;
    QString m_key;
    QString m_iv;
    HttpRequest* m_request = nullptr;
    QFuture<void> m_parse;
    QDomDocument m_manifest;
    DownloadError m_error = DownloadError::None;
    QString m_errorText;
    bool m_done = false;
    bool m_stopped = false;
};
