#pragma once
// Per-test set-up of the catalogue tests: a fresh storage directory, fresh
// singletons and stores, a catalogue service made per test with a recorded
// download queue, and recorded alerts.
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/shell/CatalogueAlerts.h"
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

// What the catalogue asked of the download queue; a requested issue counts
// as queued until it is stopped.
struct RecordedQueue {
    QList<int> downloads;  // ids of downloadRequested, in order
    QList<int> stops;      // ids of stopDownloadRequested

    void attach(Pubstore* store) {
        QObject::connect(store, &Pubstore::downloadRequested, store, [this](const PublicationModelPtr& p) {
            downloads.append(p->id());
            p->setQueueState(QueueState::Waiting);
        });
        QObject::connect(store, &Pubstore::stopDownloadRequested, store, [this](const PublicationModelPtr& p) {
            stops.append(p->id());
            p->setQueueState(QueueState::None);
        });
    }
};

struct PubstoreFixture {
    std::unique_ptr<QTemporaryDir> storage;
    RecordedQueue queue;
    // Whether a store made by store() gets the recorded queue.
    bool attachQueue = true;
    std::unique_ptr<Pubstore> pubstore;
    std::unique_ptr<CatalogueAlerts> catalogueAlerts;
    // What catalogueLoadRefused said, in order.
    QList<QPair<CatalogueRefusal, QString>> refusals;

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
        attachQueue = true;
        refusals.clear();
    }
    // The catalogue service of the test, made on first use with the recorded
    // queue and the shell's alerts attached.
    Pubstore* store(const Pubstore::Settings& settings = {}) {
        if (pubstore) return pubstore.get();
        pubstore = std::make_unique<Pubstore>(settings);
        Pubstore::setInstance(pubstore.get());
        if (attachQueue) queue.attach(pubstore.get());
        QObject::connect(pubstore.get(), &Pubstore::catalogueLoadRefused, pubstore.get(),
                         [this](CatalogueRefusal r, const QString& m) { refusals.append({r, m}); });
        catalogueAlerts = std::make_unique<CatalogueAlerts>(pubstore.get());
        return pubstore.get();
    }
    void dropStore() {
        catalogueAlerts.reset();
        pubstore.reset();
        Pubstore::resetForTests();
    }
    void tearDown() {
        dropStore();
        AP::resetForTests();
        LocalStore::resetAllForTests();
    }
    // A restart: the objects go without writing anything, the files stay.
    void restartWithoutFlush() {
        LocalStore::resetAllForTests();
        dropStore();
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
