/*
 * Gives a library test a clean process and a window to work on. setUp first runs tearDown, then
 * resets the process-wide state, loads texts and colours, and only after that builds the catalogue
 * and the stage, whose colour comes from the look just applied. The fixture owns the storage
 * folder, catalogue and stage, while Pubstore and PopUpManager are handed plain pointers to the
 * last two, so tearDown has to clear those as well. READER_SOURCE_DIR and READER_BUILD_DIR have to
 * be set in the environment.
 */
#pragma once
// Set-up of the library tests: a fresh storage folder and process state, the
// texts of the source tree, a theme and a device class, the catalogue service
// installed, and a window that serves as the popups' stage.
#include "DemoPublisher.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/catalogue/StorefrontImageCache.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct LibraryFixture {
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<Pubstore> pubstore;
    std::unique_ptr<QWidget> stage;

    static QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
    static QString screensDir() {
        const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens/library");
        QDir().mkpath(dir);
        return dir;
    }

    void setUp(bool dark = true, bool desktop = true, bool phone = false, bool kolwen = false) {
        // Lets a test call setUp again with other arguments: the old popups and stage go before
        // the state beneath them is reset.
        tearDown();
        storage = std::make_unique<QTemporaryDir>();
        resetReaderTestEnvironment(storage->path(), sourceDir() + QStringLiteral("/src/app"));
        LocalStore::resetAllForTests();
        AP::resetForTests();
        ViewTransition::setDefaultDuration(0);
        Runtime::setScreenDpi(160);
        Density::setApplicationDpi(160);
        Runtime::setPlatform(desktop ? Runtime::Platform::Linux : Runtime::Platform::Android);
        Colors::applyAccountLook(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 QStringLiteral("0x3498DB"), std::nullopt);
        RM::resetForTests();
        RM::loadCompiledBundles(sourceDir() + QStringLiteral("/src/app/assets/LocalizedStrings"));
        AP* ap = AP::i();
        ap->usingDarkTheme = dark;
        ap->qvStyle = kolwen;
        ap->isPhone.set(phone);
        // Follows phone here; a test that wants a phone with tiles overrides it after setUp.
        ap->isUsingPhoneRenderer = phone;
        ap->assetsDir = sourceDir() + QStringLiteral("/src/app/assets");
        // A list of one colour gives the rows no alternation: white in the customer look, else the
        // background colour of the theme.
        StyleManager::setRule(
            QStringLiteral("storeRendererColors"),
            {{QStringLiteral("alternatingItemColors"),
              QVariant::fromValue(QList<quint32>{kolwen ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get()})}});
        StorefrontImageCache::getInstance()->cache->removeAll();
        pubstore = std::make_unique<Pubstore>();
        Pubstore::setInstance(pubstore.get());
        stage = std::make_unique<QWidget>();
        stage->resize(900, 640);
        stage->setAutoFillBackground(true);
        QPalette pal = stage->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(Colors::BACKGROUND_COLOR.get() & 0xFFFFFF));
        stage->setPalette(pal);
        PopUpManager::setStage(stage.get());
        stage->show();
        // A failed check here returns from setUp alone; the calling test function still runs on.
        QVERIFY(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Resolves symbolic links in the temporary path. Needs setUp to have run, as storage is null
    // before it.
    QString storagePath() const { return QFileInfo(storage->path()).canonicalFilePath(); }

    void screenshot(const QString& name) {
        QApplication::processEvents();
        QVERIFY2(stage->grab().save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")),
                 qPrintable(name));
    }

    // The popups go first, while their stage still exists, and the events they posted are handled
    // before the stage is destroyed. The storage folder goes last, after the stores. Also works
    // when nothing was set up, since resetting an empty pointer does nothing.
    void tearDown() {
        PopUpManager::removeAll();
        QApplication::processEvents();
        PopUpManager::setStage(nullptr);
        stage.reset();
        pubstore.reset();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        storage.reset();
    }
};
