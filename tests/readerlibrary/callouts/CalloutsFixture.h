/*
 * Builds and takes down the process-wide state a callout test runs in, so that one test leaves
 * nothing behind for the next. A test calls setUp, then pointAt if it needs the demo publisher,
 * then openWindow, and ends with tearDown. Much of the state sits in singletons (AP, LocalStore,
 * Pubstore, RM, AppEventHandler), which is why set-up, restart and teardown reset them explicitly
 * besides releasing the fixture's own pointers. LogCapture stands apart and gathers log messages
 * into one static list.
 */
#pragma once
// Set-up of the callout and popup tests: a fresh storage folder and process
// state, the texts of the source tree, a theme, the services as the
// application's owner builds them, and an application window whose first
// screen holds an app bar (the anchor of the callouts), routed by the
// application event handler.
#include "DemoPublisher.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/shell/ReaderServices.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Every message logged while it lives, debug lines of the reader included.
class LogCapture {
public:
    LogCapture() {
        // The list is static and outlives the capture, so it is emptied at the start: lines stay
        // readable after a capture ends, until the next one begins. Captures therefore must not be
        // nested.
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kelbrin.*.debug=true"));
        // While installed, the handler stores messages without passing them to the previous one,
        // so they do not appear in the test's output.
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList& lines() {
        // Static because the message handler is a plain function without an instance to write to.
        static QStringList l;
        return l;
    }
    static QStringList holding(const QString& text) {
        QStringList out;
        for (const QString& l : lines())
            if (l.contains(text)) out << l;
        return out;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { lines() << msg; }
    QtMessageHandler m_previous;
};

struct CalloutsFixture {
    // Members are destroyed in reverse order: the window before the services, and the folder last.
    // dropWindowAndServices() and tearDown() keep the same order.
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<ReaderServices> services;
    std::unique_ptr<TabbedViewNavigatorApplication> app;
    // Owned by the window's view; turns null by itself when the window is destroyed.
    QPointer<AppBar> bar;

    static QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
    static QString screensDir() {
        const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens/callouts");
        QDir().mkpath(dir);
        return dir;
    }
    static QString account() { return DemoPublisher::settings().value("accountName").toString(); }
    static QString accountPassword() { return DemoPublisher::settings().value("accountPassword").toString(); }
    static QJsonObject registeredUser() {
        return DemoPublisher::settings().value("users").toArray().at(0).toObject();
    }

    // A fresh process state; the theme and the platform asked for.
    void setUp(bool dark = true, Runtime::Platform platform = Runtime::Platform::Linux) {
        // Does nothing on the first call; on a later one it clears away whatever an earlier set-up
        // left.
        tearDown();
        storage = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(storage->path(), sourceDir() + QStringLiteral("/src/app"));
        LocalStore::resetAllForTests();
        AP::resetForTests();
        ViewTransition::setDefaultDuration(0);
        Runtime::setScreenDpi(160);
        Density::setApplicationDpi(160);
        Runtime::setPlatform(platform);
        Colors::applyAccountLook(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 QStringLiteral("0x3498DB"), std::nullopt);
        RM::resetForTests();
        RM::loadCompiledBundles(sourceDir() + QStringLiteral("/src/app/assets/LocalizedStrings"));
        // Last, so the services start with the storage folder, platform, colours and texts already
        // in place.
        startServices();
    }

    void startServices() {
        services = std::make_unique<ReaderServices>();
        // These values are set here and not in setUp() because restart() resets AP and needs them
        // filled in again.
        AP* ap = AP::i();
        ap->assetsDir = sourceDir() + QStringLiteral("/src/app/assets");
        ap->appID = QStringLiteral("com.kelbrin.soravel");
        ap->appStoreID = QStringLiteral("com.kelbrin.soravel");
        ap->appVersion = QStringLiteral("1.2.3");
        ap->appPresentationName.set(QStringLiteral("Kelbrin"));
        ap->coreBuildNumber.set(QStringLiteral("77"));
        ap->defaultUser = account();
        ap->defaultPassword = accountPassword();
        ap->usingAllEntities = false;
    }

    // The services aimed at a demo publisher, for the account in "lastLogin".
    void pointAt(const DemoPublisher& demo) {
        // restart() resets AP and does not call this, so a test that needs the publisher
        // afterwards must call it again.
        AP* ap = AP::i();
        ap->loginScript = demo.url(QStringLiteral("getPublications.php")).toString();
        ap->incrementDownloadUrl = demo.url(QStringLiteral("increment_download_count.php")).toString();
        ap->appName = QStringLiteral("kelbrin");
        ap->osNameAndVersion = QStringLiteral("Linux 6.1");
        // A login already stored is kept, so calling this after a restart does not replace the
        // user who logged in before it.
        if (LastLoginStore::username().isEmpty()) LastLoginStore::store(account(), accountPassword());
    }

    // The application window: one tab whose screen holds an app bar at the
    // top, routed by the application event handler.
    void openWindow(QSize size = QSize(800, 600)) {
        app = std::make_unique<TabbedViewNavigatorApplication>();
        auto* nav = new ViewNavigator;
        nav->setFirstView([] { return new View; });
        app->addNavigator(nav);
        app->resize(size);
        app->setTabBarVisible(false);
        View* view = nav->activeView();
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        bar = new AppBar(view);
        bar->title.set(QStringLiteral("Kelbrin"));
        bar->showSettingsButton.set(true);
        column->addWidget(bar);
        // The stretch takes the spare height, which holds the bar at the top edge.
        column->addStretch(1);
        AppEventHandler::setApplication(app.get());
        AppEventHandler::creationCompleteHandler();
        app->show();
        // Clicks and screenshots need a window that is on screen. On failure QVERIFY records it
        // and leaves only this helper; the calling test runs on.
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }

    void screenshot(const QString& name) {
        // Handles pending layout and paint events first, so the picture shows the current state.
        QApplication::processEvents();
        const QImage shot = app->grab().toImage();
        QVERIFY2(shot.save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")),
                 qPrintable(name));
    }

    // A restart: everything goes, the files stay; the stores are read again.
    void restart() {
        LocalStore::resetAllForTests();
        dropWindowAndServices();
        AP::resetForTests();
        // Repeated after the window and services are gone, so that stores they touched while
        // closing are dropped too and the new services read from the files.
        LocalStore::resetAllForTests();
        // No window is opened here: app and bar stay null until the test calls openWindow() again.
        startServices();
    }

    void dropWindowAndServices() {
        // Popups go while the window still exists, and the window goes while the services its
        // widgets may use still exist.
        PopUpManager::removeAll();
        QApplication::processEvents();
        app.reset();
        AppEventHandler::resetForTests();
        services.reset();
        Pubstore::resetForTests();
    }

    void tearDown() {
        // The folder marks a fixture that is set up, so a second call, or one without setUp(),
        // returns at once.
        if (!storage) return;
        dropWindowAndServices();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        QApplication::processEvents();
        // Deletes the folder with its files, hence after everything that could still write there.
        storage.reset();
    }

    // Every file below the storage folder that holds the text (as UTF-8 or UTF-16).
    QStringList filesHolding(const QString& text) const {
        QStringList found;
        QDirIterator it(storage->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            // Two bytes per UTF-16 unit in the machine's byte order: "ab" is sought as 61 00 62 00
            // on a little-endian one.
            const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            // Compares raw bytes, so encoded or encrypted text is not found. The text must not be
            // empty, since an empty one matches every file.
            if (bytes.contains(text.toUtf8()) || bytes.contains(utf16)) found << f.fileName();
        }
        return found;
    }
};
