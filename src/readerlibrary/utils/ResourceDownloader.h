#pragma once
// Checks one downloadable resource and installs it when it changed. A HEAD
// request with the stored ETag decides; a changed archive is downloaded,
// unpacked into a temporary folder and swapped in only when complete, so a
// failed download or a damaged archive leaves the installed version (and
// its stored ETag) as it was.
#include "platform/core/Signal.h"
#include "readerlibrary/utils/ResourceType.h"
#include <QObject>

class HttpRequest;
struct HttpResult;

class ResourceDownloader : public QObject {
    Q_OBJECT
public:
    explicit ResourceDownloader(QObject* parent = nullptr);

    // The result comes through complete, exactly once per call.
    void download(const ResourceType& type, const QString& user = {}, const QString& password = {});

    // The type, and whether a new version was installed.
    Signal<const ResourceType&, bool> complete;

    // Largest archive accepted.
    static constexpr qint64 MAX_ARCHIVE_BYTES = 256 * 1024 * 1024;
    // Largest total of the entries' unpacked sizes accepted; below it, the
    // bounds of UnpackLimits for the archive's size apply.
    static constexpr qint64 MAX_UNPACKED_BYTES = qint64(1024) * 1024 * 1024;
    // A smaller total for tests; 0 restores the default.
    static void setMaxUnpackedBytesForTests(qint64 bytes);

    // The path an archive entry is written to below the resource folder, or
    // empty when the entry is skipped (hidden, system or outside the folder).
    static QString installPathFor(const QString& entryName);
    // A log text with every quotation of url shown without its query.
    static QString withoutQuery(QString text, const QString& url);

private:
    void check();
    void fetch();
    void onFetched(const HttpResult& result);
    void install(const QByteArray& body);
    void finish(bool installed, const QString& why = {});
    static QString lastPathPart(const QString& url);

    ResourceType m_type = ResourceType::Help;
    QString m_url;
    QString m_key;
    QString m_fileName;
    QString m_newEtag;
    HttpRequest* m_request = nullptr;
    bool m_done = false;
};

// Makes sure the publisher's watermark picture is in storage.
class CustomWatermarkDownloader : public QObject {
    Q_OBJECT
public:
    explicit CustomWatermarkDownloader(QObject* parent = nullptr);
    // The picture is kept under its file name in "customWatermark"; an
    // existing one is announced at once without a request.
    void download(const QString& url);
    // The "file://" URL of the stored picture.
    Signal<const QString&> watermarkReady;

    static constexpr qint64 MAX_PICTURE_BYTES = 32 * 1024 * 1024;
};
