#pragma once
// Per-test set-up of the catalogue tests: a fresh storage directory, fresh
// singletons and stores, a recorded download queue and recorded alerts.
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/pubstore/Pubstore.h"
#include "readerlibrary/pubstore/models/DownloadQueueLink.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// What the catalogue asked of the download queue.
struct RecordedQueue {
    QList<int> downloads;     // ids handed to downloadPub, in order
    QList<int> stops;         // ids handed to stopDownloadingPub
    QSet<int> queued;         // ids that count as queued (downloadPub adds)

    void install() {
        DownloadQueueLink::isQueued = [this](int id) { return queued.contains(id); };
        DownloadQueueLink::downloadPub = [this](const std::shared_ptr<PublicationModel>& p) {
            downloads.append(p->id());
            queued.insert(p->id());
        };
        DownloadQueueLink::stopDownloadingPub = [this](const std::shared_ptr<PublicationModel>& p) {
            stops.append(p->id());
            queued.remove(p->id());
        };
    }
    static void uninstall() {
        DownloadQueueLink::isQueued = {};
        DownloadQueueLink::downloadPub = {};
        DownloadQueueLink::stopDownloadingPub = {};
    }
};

struct PubstoreFixture {
    std::unique_ptr<QTemporaryDir> storage;
    RecordedQueue queue;

    void setUp() {
        tearDown();
        Runtime::resetForTests();
        storage = std::make_unique<QTemporaryDir>();
        Runtime::setStorageDirectory(storage->path());
        SecretStore::resetForTests();
        SecretStore::setBackend(SecretStore::Backend::KeyFile);
        C::resetForTests();
        C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
        queue = RecordedQueue{};
        queue.install();
    }
    void tearDown() {
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        RecordedQueue::uninstall();
    }
    // A restart: the objects go without writing anything, the files stay.
    void restartWithoutFlush() {
        LocalStore::resetAllForTests();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
    }
    QList<RecordingAlertPresenter::Alert> alerts() const {
        return static_cast<RecordingAlertPresenter*>(C::alertPresenter())->alerts;
    }
    // The record of an entity in the store "entities" as it reads back from disk.
    template <typename T>
    static std::shared_ptr<T> storedEntity(const QString& user, int id) {
        Pubstore::registerRecordClasses();
        for (const QVariant& v : LocalStore::named("entities")->value(user).toList())
            if (auto e = LocalStore::recordFrom<T>(v); e && e->id() == id) return e;
        return nullptr;
    }
    QString path(const QString& relative) const { return storage->filePath(relative); }

    // An issue on the device: its marker file and a folder holding index.xml.
    void placeIssue(const QString& guid, bool marker = true, bool folder = true,
                    const QByteArray& index = "<project name=\"From folder\"/>") const {
        if (marker) {
            QFile f(path(guid + ".xml"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<manifest/>");
        }
        if (folder) {
            QVERIFY(QDir().mkpath(path(guid)));
            QFile f(path(guid + "/index.xml"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(index);
        }
    }
};

// A guid of the form the server uses.
inline QString uuid(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }
inline QString issueUrl(int n) { return QStringLiteral("http://cdn.example/content/%1/%1.zip").arg(uuid(n)); }
