/*
 * Gives a fuzz entry a clean reader to work in and the means to report a broken property.
 * Process-wide settings are made once, on first use; singletons are dropped before and after an
 * input, so that one input's state does not reach the next. The hooks are put back after a drop,
 * both at the start and on a restart.
 */
#include "FuzzSupport.h"
#include "ReaderTestEnvironment.h"

#include "platform/core/LocalStore.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropertiesLoader.h"
#include "readerlibrary/utils/Colors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <cstdio>
#include <cstdlib>

void fault(const char* what) {
    std::fprintf(stderr, "reader fuzz entry: %s\n", what);
    std::abort();
}

QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running an event.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool isInside(const QString& path, const QString& folder) {
    const QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(folder);
    // The added slash keeps "/a/bc" from counting as inside "/a/b". Cleaning turns "/a/b/../c"
    // into "/a/c", which is outside, and the folder itself does not count.
    return !base.isEmpty() && clean.startsWith(base + QLatin1Char('/')) && clean.size() > base.size() + 1;
}

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
}

void dropSingletons() {
    Pubstore::resetForTests();
    AP::resetForTests();
    AppPropertiesLoader::resetForTests();
    LocalStore::resetAllForTests();
    // Objects handed to deleteLater() go now instead of living on into the next input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void installAppPropertiesHooks() {
    // Work that belongs to other parts is not run: no catalogue load (no one
    // listens for it), no resource or watermark download.
    AppPropertiesLoader::catalogueLoadWanted().removeAll();
    AppPropertiesLoader::Hooks& h = AppPropertiesLoader::hooks();
    // Answers "failed" at once, so a caller waiting for the download can go on; the watermark hook
    // gives no answer.
    h.startResourceDownload = [](AppPropertiesLoader::Resource, std::function<void(bool)> done) { done(false); };
    h.fetchWatermark = [](const QString&, std::function<void(const QString&)>) {};
}

}  // namespace

ProcessSetUp::ProcessSetUp() {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    if (qEnvironmentVariableIsEmpty("READER_FUZZ_VERBOSE")) qInstallMessageHandler(quietHandler);
    QDir().mkpath(appDir.filePath(QStringLiteral("assets")));
}

ProcessSetUp& processSetUp() {
    static ProcessSetUp s;
    return s;
}

FreshReader::FreshReader() {
    ProcessSetUp& p = processSetUp();
    dropSingletons();
    resetReaderTestEnvironment(m_storage.path(), p.appDir.path());
    installAppPropertiesHooks();
}

FreshReader::~FreshReader() {
    // Queued events are delivered while their receivers still exist. The storage folder is a
    // member, so it is removed after this body has dropped the singletons.
    QCoreApplication::processEvents();
    dropSingletons();
}

void FreshReader::restart() {
    dropSingletons();
    SecretStore::resetForTests();
    SecretStore::setBackend(SecretStore::Backend::KeyFile);
    Colors::resetForTests();
    installAppPropertiesHooks();
}
