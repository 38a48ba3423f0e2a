/*
 * Puts the process-wide state that store screens read into a known condition and builds the
 * service and navigator on top of it. setUp() comes first, since it clears what the other methods
 * write to. store() then creates the catalogue service, load() waits for its answer, open() shows
 * a first screen and push() adds further ones. The fixture owns the service and the navigator, so
 * the raw pointers it hands out are valid only until tearDown() or the next call that replaces the
 * object.
 */
#pragma once
// Set-up of the store tests: a fresh storage directory and process state, the
// texts of the source tree, a theme, the device class asked for, and a
// catalogue service aimed at a publist address (the demo publisher's, or a
// test server's) for the demo account.
#include "DemoPublisher.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Desktop runs as the Linux platform, the other three as Android. Phone and PhoneTiles both count
// as phones, but only Phone uses the phone renderer.
enum class Device { Desktop, Tablet, Phone, PhoneTiles };

inline const char* deviceName(Device d) {
    switch (d) {
        case Device::Desktop:
            return "desktop";
        case Device::Tablet:
            return "tablet";
        case Device::Phone:
            return "phone";
        case Device::PhoneTiles:
            return "phone-tiles";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new device is not named here.
    return "";
}

struct StoreFixture {
    // Declared first and so destroyed last: the folder is still there while the navigator and the
    // service go away.
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<Pubstore> pubstore;
    std::unique_ptr<ViewNavigator> nav;

    static QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
    static QString screensDir() {
        const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens");
        QDir().mkpath(dir);
        return dir;
    }
    static QString account() { return DemoPublisher::settings().value("accountName").toString(); }
    static QString password() { return DemoPublisher::settings().value("accountPassword").toString(); }

    // Starts with tearDown(), so a test may call it again to change device or theme. Each call
    // gets a new storage folder.
    void setUp(Device device, bool dark = true, bool kolwen = false) {
        tearDown();
        storage = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(storage->path(), sourceDir() + QStringLiteral("/src/app"));
        LocalStore::resetAllForTests();
        AP::resetForTests();
        ViewTransition::setDefaultDuration(0);
        Runtime::setScreenDpi(160);
        Density::setApplicationDpi(160);
        Runtime::setPlatform(device == Device::Desktop ? Runtime::Platform::Linux
                                                       : Runtime::Platform::Android);
        // Must run before the style rule below, which copies the background colour as a plain
        // number and would otherwise hold the earlier theme's.
        Colors::applyAccountLook(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 QStringLiteral("0x3498DB"), std::nullopt);
        RM::resetForTests();
        RM::loadCompiledBundles(sourceDir() + QStringLiteral("/src/app/assets/LocalizedStrings"));
        AP* ap = AP::i();
        ap->usingDarkTheme = dark;
        ap->qvStyle = kolwen;
        ap->isPhone.set(device == Device::Phone || device == Device::PhoneTiles);
        ap->isUsingPhoneRenderer = device == Device::Phone;
        ap->assetsDir = sourceDir() + QStringLiteral("/src/app/assets");
        ap->pickerCacheFolder = storage->filePath(QStringLiteral("pickerCache"));
        QDir().mkpath(ap->pickerCacheFolder);
        ap->appID = QStringLiteral("com.kelbrin.soravel");
        StyleManager::setRule(
            QStringLiteral("storeRendererColors"),
            {{QStringLiteral("alternatingItemColors"),
              QVariant::fromValue(QList<quint32>{kolwen ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get()})}});
        // The image cache is shared by the whole process. Emptied, it cannot answer with a picture
        // that an earlier test loaded from the same address.
        StorefrontImageCache::getInstance()->cache->removeAll();
    }

    // The catalogue service for the demo account, reading the publist at url.
    Pubstore* store(const QUrl& publistUrl) {
        // These settings are lost at the next setUp(), so store() has to follow it. They and the
        // login are in place before the service is created.
        AP* ap = AP::i();
        ap->usingAllEntities = false;
        ap->loginScript = publistUrl.toString();
        ap->appStoreID = QStringLiteral("com.kelbrin.soravel");
        LastLoginStore::store(account(), password());
        pubstore = std::make_unique<Pubstore>();
        Pubstore::setInstance(pubstore.get());
        return pubstore.get();
    }
    // True only when the catalogue is ready. Needs store() first. An answer that is already there
    // returns at once; otherwise events are processed for up to 20 seconds, and running out of
    // time counts as not loaded.
    bool load() {
        pubstore->loadPublist(false);
        if (!pubstore->pubsLoading()) return pubstore->pubsReady();
        return QTest::qWaitFor([this] { return !pubstore->pubsLoading(); }, 20000) && pubstore->pubsReady();
    }

    // A navigator at a size holding a store screen (the storefront without data).
    StoreView* open(QSize size, const QVariant& data = {}) {
        nav = std::make_unique<ViewNavigator>();
        nav->resize(size);
        nav->setFirstView([] { return new StoreView; }, data);
        nav->show();
        // Null if the active view is not a StoreView, so a caller can check the result.
        auto* view = qobject_cast<StoreView*>(nav->activeView());
        // The activation asks for the catalogue again; its answer comes first.
        if (pubstore) QTest::qWaitFor([this] { return !pubstore->pubsLoading(); }, 20000);
        QCoreApplication::processEvents();
        return view;
    }
    // Needs open() first, because the navigator is created there. The short wait lets events run
    // before the new top view is read.
    StoreView* push(int containerId) {
        nav->pushView(new StoreView, QVariantMap{{QStringLiteral("selectedContainerId"), containerId}});
        QTest::qWait(10);
        return qobject_cast<StoreView*>(nav->activeView());
    }

    // Screens go before the service they may still use, and the shared state is reset last.
    // Calling it twice does no harm, as resetting an empty pointer does nothing. The storage
    // folder stays until the next setUp() or the end of the fixture.
    void tearDown() {
        nav.reset();
        PopUpManager::removeAll();
        pubstore.reset();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
    }
};
