#pragma once

// Test helper: runs the demo publisher (tools/demo-publisher/publisher.py) as a
// child process on a free loopback port, and drives its control endpoint.
//
//     DemoPublisher pub;
//     QVERIFY2(pub.start(), qPrintable(pub.errorString()));   // packs the demo data if needed
//     QUrl publist = pub.url("getPublications.php");
//     pub.setFault({DemoPublisher::FaultKind::Status, "*/chunk_page_0001*", 2});
//     ...
//     QJsonArray seen = pub.requests();     // every request the server received
//     QJsonArray reports = pub.reports();   // download reports it recorded
//
// All calls are synchronous (they do not spin the caller's event loop) and are
// meant for the test thread. The destructor stops the server.
//
// Link the CMake target `demo_publisher_support`.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

class DemoPublisher : public QObject
{
    Q_OBJECT
public:
    // What a fault switch does to the requests whose path matches it.
    enum class FaultKind {
        Status,        // answer with `status` (default 500) and no body
        CloseMidBody,  // send the headers and `afterBytes` of the body, then close the connection
        Truncate,      // the normal answer with only the first `afterBytes` bytes (Content-Length of the short body)
        Damage,        // the normal answer, full length, every byte from `afterBytes` on inverted
        Hang,          // send nothing for `hangMs` (0: until the faults are cleared or the server stops), then the normal answer
        Stall,         // send the headers and `afterBytes` of the body, then nothing for `hangMs` (0: until cleared), then the rest
    };

    struct Fault {
        FaultKind kind = FaultKind::Status;
        // Request path to match, without the query: an exact path ("/getPublications.php")
        // or a glob with '*' ("*/chunk_page_*").
        QString path;
        // How many matching requests the fault hits; -1 hits every one.
        int times = -1;
        int status = 500;
        // Body bytes sent intact before CloseMidBody/Truncate/Damage/Stall act; -1 means half of the body.
        qint64 afterBytes = -1;
        int hangMs = 0;
    };

    explicit DemoPublisher(QObject *parent = nullptr);
    ~DemoPublisher() override;

    // Packs the demo catalogue into dataDir if it is missing or stale (empty
    // dataDir: defaultDataDir()), then starts the server on a free port of
    // 127.0.0.1 and waits until it listens. Returns false with errorString()
    // set when packing or starting fails or takes longer than timeoutMs.
    bool start(const QString &dataDir = QString(), int timeoutMs = 120000);
    // Packs the large (~100 MB) benchmark edition as well at the next start(); use it with a data
    // folder of its own (largeDataDir()), since every issue of the folder is in the catalogue.
    void setLargeEdition(bool on) { m_largeEdition = on; }
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QUrl baseUrl() const;
    // baseUrl() resolved with a relative path and optional query, e.g. url("publist/allEntities").
    QUrl url(const QString &relativePath) const;
    QString dataDir() const { return m_dataDir; }
    // The publist of the demo account (or of the given user) as the reader requests it:
    // getPublications.php with appID, isGoogle, appVersion, username and password.
    QUrl publistUrl(const QString &username = QString(), const QString &password = QString()) const;

    // Fault switches. setFault adds one switch (several may be active); clearFaults removes them all
    // and releases hanging answers.
    bool setFault(const Fault &fault);
    bool clearFaults();

    // Serves the same publist body under a new ETag from now on.
    bool changeEtag();
    // Changes the catalogue itself (adds one late issue, or removes it again on the next call):
    // the publist answers 200 with a new body and a new ETag.
    bool changeCatalogue();

    // Puts the packed issue `guid` into a reader storage folder as a finished download leaves it
    // (the decrypted manifest "<guid>.xml" and the unpacked groups in "<guid>/"), without any
    // request. Call it after start(); false with errorString() on failure.
    bool installIssue(const QString &guid, const QString &storageDir) const;

    // Every request received since start (or clearLog): objects with "method", "path", "query",
    // "headers" (object, lower-case names), "body" (text), "status" (the answer's status).
    QJsonArray requests() const;
    // Every download report received: objects with "path", "method", "params" (object of the
    // query and form fields), "time".
    QJsonArray reports() const;
    bool clearLog();

    // The demo settings shared with the packer and the demo account: "aesKeyHex", "aesIvHex",
    // "accountName", "accountPassword", "users" (registered users with "username"/"password"), ...
    static QJsonObject settings();
    // Where start() packs the demo data by default: <build dir>/demo-data.
    static QString defaultDataDir();
    // <build dir>/demo-data-large, for the large benchmark edition.
    static QString largeDataDir();
    // tools/demo-publisher in the source tree.
    static QString toolDir();

private:
    // One blocking HTTP request to the control endpoint; returns the body, or a null
    // QByteArray (and sets m_error) on failure.
    QByteArray control(const QByteArray &method, const QString &path, const QByteArray &body = {}) const;

    QProcess m_process;
    QString m_dataDir;
    quint16 m_port = 0;
    bool m_largeEdition = false;
    mutable QString m_error;
};
