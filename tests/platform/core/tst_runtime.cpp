/*
 * Tests Runtime, the process-wide holder of platform, screen, storage folder and lifecycle state.
 * Tests set a value through a static setter or fire an event, then check what the getters and
 * listeners report. All of this state is shared by the whole process, so cleanup() resets it after
 * each test and data row, and the tests for default values rely on that.
 */
#include <sys/stat.h>
#include <QtTest>
#include "platform/core/Runtime.h"

class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Runtime::resetForTests(); }

    // Sets nothing beforehand, so it checks the state Runtime has at the start or after a reset.
    void linuxIsDesktopByDefault() {
        QVERIFY(Runtime::isDesktop());
        QVERIFY(!Runtime::isAndroid());
        QVERIFY(!Runtime::isMac());
        QVERIFY(!Runtime::isWindows());
    }
    void platformTest_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("mac");
        QTest::addColumn<bool>("windows");
        // Android is the only row that is not a desktop; mac and windows are true for desktop and
        // for their own test as well. The enum travels as an int and is cast back in the test.
        QTest::newRow("android") << int(Runtime::Platform::Android) << true << false << false << false;
        QTest::newRow("mac") << int(Runtime::Platform::Mac) << false << true << true << false;
        QTest::newRow("windows") << int(Runtime::Platform::Windows) << false << true << false << true;
        QTest::newRow("linux") << int(Runtime::Platform::Linux) << false << true << false << false;
    }
    void platformTest() {
        QFETCH(int, platform);
        Runtime::setPlatform(Runtime::Platform(platform));
        QTEST(Runtime::isAndroid(), "android");
        QTEST(Runtime::isDesktop(), "desktop");
        QTEST(Runtime::isMac(), "mac");
        QTEST(Runtime::isWindows(), "windows");
    }
    void storageDirectoryIsASettingAndIsCreated() {
        QTemporaryDir tmp;
        // Two levels that do not exist yet, so the parent has to be created along with the folder
        // itself.
        const QString dir = tmp.filePath("store/here");
        Runtime::setStorageDirectory(dir);
        QCOMPARE(Runtime::storageDirectory(), dir);
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(Runtime::storagePath("a.xml"), dir + "/a.xml");
    }
    // Created for the user only, whatever the process's umask lets through.
    void storageDirectoryIsPrivate() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("store/here");
        Runtime::setStorageDirectory(dir);
        // With umask 022 a folder made with default rights would be 0755, so 0700 has to be set on
        // purpose. The old mask is back before the first check, because a failing QCOMPARE leaves
        // the function at once.
        const mode_t previous = umask(022);
        Runtime::storageDirectory();
        umask(previous);
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // The parent created on the way must be just as private as the folder asked for.
        QCOMPARE(stat(QFile::encodeName(tmp.filePath("store")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }
    void dpiClasses_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dpiClass");
        QTest::newRow("ldpi") << 120 << 120;
        QTest::newRow("desktop 96") << 96 << 120;
        QTest::newRow("mdpi") << 160 << 160;
        QTest::newRow("hdpi") << 240 << 240;
        QTest::newRow("xhdpi") << 320 << 320;
        QTest::newRow("xxhdpi") << 480 << 480;
        QTest::newRow("xxxhdpi") << 640 << 640;
        // A value between two classes goes to the nearer one: 300 is 20 away from 320 but 60 from
        // 240. Values below the lowest class, such as 96, end up at 120.
        QTest::newRow("between") << 300 << 320;
    }
    void dpiClasses() {
        QFETCH(int, dpi);
        Runtime::setScreenDpi(dpi);
        QTEST(Runtime::dpiClass(), "dpiClass");
    }
    void lifecycleSignalsReachListeners() {
        QStringList seen;
        QObject ctx;
        Runtime::activate().add([&] { seen << "activate"; }, &ctx);
        Runtime::deactivate().add([&] { seen << "deactivate"; }, &ctx);
        Runtime::networkChange().add([&] { seen << "network"; }, &ctx);
        // Joins the arguments with commas and adds the reason after a slash, which gives
        // "a.annotation/standard" below.
        Runtime::invoke().add([&](const QStringList& args, const QString& reason) { seen << args.join(',') + "/" + reason; }, &ctx);
        Runtime::fireActivate();
        QVERIFY(Runtime::isActive());
        Runtime::fireNetworkChange();
        Runtime::fireInvoke({"a.annotation"}, "standard");
        Runtime::fireDeactivate();
        QVERIFY(!Runtime::isActive());
        // The list follows the order of firing, not the order in which the listeners were added.
        QCOMPARE(seen, QStringList({"activate", "network", "a.annotation/standard", "deactivate"}));
    }
    void settingsComeBackAfterReset() {
        Runtime::setScreenSize({320, 480});
        Runtime::setLanguages({"de-DE"});
        Runtime::setDescriptor({"com.x", "X", "1.2.3", "x"});
        QCOMPARE(Runtime::screenSize(), QSize(320, 480));
        QCOMPARE(Runtime::languages(), QStringList({"de-DE"}));
        QCOMPARE(Runtime::descriptor().version, QString("1.2.3"));
        Runtime::resetForTests();
        QCOMPARE(Runtime::screenSize(), QSize(1024, 768));
        // No dpi is set in this test, so 160 is the class of the default screen; it also shows
        // that nothing is left over from dpiClasses().
        QCOMPARE(Runtime::dpiClass(), 160);
    }
};

QTEST_GUILESS_MAIN(TestRuntime)
#include "tst_runtime.moc"
