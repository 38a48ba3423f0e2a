/*
 * Gives a test a known process state and puts counters where resources or the catalogue would be
 * loaded. setUp clears what is left, makes two temporary directories and hands them to the test
 * environment; restart clears the singletons but keeps both directories, so a test can see what
 * survived on disk. Both install the hooks again. The log capture is separate: a test creates one
 * before the step whose messages it wants to check.
 */
#pragma once
// Per-test set-up shared by the configuration tests: a fresh storage
// directory, fresh singletons and stores, recorded services, captured log lines.
#include "ReaderTestEnvironment.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropertiesLoader.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "platform/device/RatingPrompt.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

// Collects messages for as long as it lives, then puts the previous handler back. The list is
// static because Qt takes a plain function as handler, so use one capture at a time.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static bool contains(const QString& text) {
        for (const QString& l : lines())
            if (l.contains(text)) return true;
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) {
        lines() << msg;
        fprintf(stderr, "%s\n", qPrintable(msg));
    }
    QtMessageHandler m_previous;
};

struct ConfigFixture {
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<QTemporaryDir> appDir;
    // Runs on across a restart, while resourceDownloads goes back to zero with each installHooks.
    int catalogueLoads = 0;
    int resourceDownloads = 0;

    void setUp() {
        tearDown();
        storage = std::make_unique<QTemporaryDir>();
        appDir = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(storage->path(), appDir->path());
        catalogueLoads = 0;
        installHooks();
        qunsetenv("KELBRIN_ACCOUNT_FILE");
    }
    void tearDown() {
        HttpRequest::setCacheDirectory({});
        AP::resetForTests();
        AppPropertiesLoader::resetForTests();
        LocalStore::resetAllForTests();
        qunsetenv("KELBRIN_ACCOUNT_FILE");
    }
    // Simulates a restart: the process's objects go, the storage stays.
    void restart() {
        AP::resetForTests();
        AppPropertiesLoader::resetForTests();
        LocalStore::resetAllForTests();
        SecretStore::resetForTests();
        // The reset is followed by an explicit choice, so a restarted test uses the key file
        // backend whatever it used before.
        SecretStore::setBackend(SecretStore::Backend::KeyFile);
        Colors::resetForTests();
        installHooks();
    }
    // The steps that belong to other parts are recorded, not run.
    void installHooks() {
        resourceDownloads = 0;
        // Without this, each restart would add another listener and one load would count several
        // times.
        AppPropertiesLoader::catalogueLoadWanted().removeAll();
        AppPropertiesLoader::catalogueLoadWanted().add([this] { ++catalogueLoads; });
        AppPropertiesLoader::hooks().startResourceDownload = [this](AppPropertiesLoader::Resource,
                                                                    std::function<void(bool)> done) {
            ++resourceDownloads;
            // Reports failure at once, so the caller is not left waiting.
            done(false);
        };
        AppPropertiesLoader::hooks().fetchWatermark = [](const QString&, std::function<void(const QString&)>) {};
    }
    static QString fixture(const QString& name) {
        return QDir(qEnvironmentVariable("READER_SOURCE_DIR")).filePath(QStringLiteral("tests/data/config/") + name);
    }
};
