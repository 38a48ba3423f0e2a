// The desktop updater's check: descriptor parsing, the version comparison,
// the platform's download address, and the update popups.
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>
#include "ReaderTestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/core/LocalStore.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/components/updater/UpdateConfirm.h"
#include "readerlibrary/components/updater/UpdateProgressPopup.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/updater/NativeUpdater.h"

namespace {
// The version and the namespace vary per test while both download addresses stay fixed, so a test
// can tell from the chosen address which platform's element was read.
QByteArray descriptor(const QString& version, const QString& ns = "http://ns.example/air/1.0") {
    return QStringLiteral(
               "<?xml version=\"1.0\"?><update xmlns=\"%1\"><versionNumber>%2</versionNumber>"
               "<windowsurl>http://dl.example/Reader.msi</windowsurl>"
               "<macurl>http://dl.example/Reader.dmg</macurl></update>")
        .arg(ns, version)
        .toUtf8();
}
}  // namespace

// A local HTTP server plays the update server: a test routes a descriptor, sets its address on a
// NativeUpdater, calls checkForUpdate and waits for one of the signals outdated, uptodate or
// failed. The address chosen for the download is then read from updateUrl or handed to an opener
// given to the constructor.
class TestUpdater : public QObject {
    Q_OBJECT
    QTemporaryDir storage;
    // The server listens for the whole run. init clears its routes and recorded requests, so
    // request counts start at zero in each test.
    TestHttpServer server;

private slots:
    void initTestCase() { QVERIFY(server.listen()); }
    void init() {
        resetReaderTestEnvironment(storage.path(), qEnvironmentVariable("READER_SOURCE_DIR") + "/src/app");
        // The Mac is the platform unless a test sets another, which is why check and the browser
        // test expect the .dmg address.
        Runtime::setPlatform(Runtime::Platform::Mac);
        server.clearRoutes();
        server.clearRequests();
    }
    void cleanup() {
        AP::resetForTests();
        LocalStore::resetAllForTests();
        Runtime::resetForTests();
    }

    void check_data() {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        // The versions are compared group by group: 2 equals 2, then 0 is less than 1, so the
        // third group no longer matters.
        QTest::newRow("2.0.1 against 2.1") << "2.0.1" << descriptor("2.1") << 200 << "outdated 2.0.1 2.1";
        // A missing group counts as zero, so 1.2 and 1.2.0 are the same version.
        QTest::newRow("1.2 against 1.2.0") << "1.2" << descriptor("1.2.0") << 200 << "uptodate";
        QTest::newRow("newer installed") << "3.0" << descriptor("2.9.9") << 200 << "uptodate";
        QTest::newRow("without namespace") << "1.0" << descriptor("1.1", "") << 200 << "outdated 1.0 1.1";
        QTest::newRow("not XML") << "1.0" << QByteArray("{\"versionNumber\": \"2\"}") << 200 << "failed";
        QTest::newRow("no versionNumber")
            << "1.0" << QByteArray("<update><macurl>x</macurl></update>") << 200 << "failed";
        // The version element is in a different namespace from its root element and therefore does
        // not count, which leaves a descriptor without a version.
        QTest::newRow("version in another namespace")
            << "1.0"
            << QByteArray(
                   "<u:update xmlns:u=\"urn:a\" "
                   "xmlns:v=\"urn:b\"><v:versionNumber>9</v:versionNumber></u:update>")
            << 200 << "failed";
        QTest::newRow("version without digits") << "1.0" << descriptor("latest") << 200 << "failed";
        // With status 500 the body is not considered, although it offers 9.0. A server error ends
        // as up to date, unlike an unreadable descriptor, which ends as failed.
        QTest::newRow("server error") << "1.0" << descriptor("9.0") << 500 << "uptodate";
    }
    void check() {
        QFETCH(QString, installed);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, result);
        server.route("/update.xml", TestHttpResponse::text(answer, status, "text/xml"));
        NativeUpdater u(nullptr, installed);
        u.updateDescriptorUrl = server.url("/update.xml").toString();
        // All three signals write into one list, so a second or contradictory answer breaks the
        // comparison as well as a wrong one. The short wait below gives such an extra signal time
        // to arrive.
        QStringList got;
        connect(&u, &NativeUpdater::outdated, this, [&](const QString& a, const QString& b) {
            got << QStringLiteral("outdated %1 %2").arg(a, b);
        });
        connect(&u, &NativeUpdater::uptodate, this, [&] { got << "uptodate"; });
        connect(&u, &NativeUpdater::failed, this, [&](const QString&) { got << "failed"; });
        u.checkForUpdate();
        QTRY_COMPARE(got.size(), 1);
        QTest::qWait(20);
        QCOMPARE(got, QStringList{result});
        if (result.startsWith("outdated")) QCOMPARE(u.updateUrl(), QString("http://dl.example/Reader.dmg"));
    }

    // A server is opened and closed again to get a well-formed local address on which nothing
    // answers. A failed connection is treated as up to date, not as an error.
    void unreachableDescriptorIsUpToDate() {
        TestHttpServer gone;
        QVERIFY(gone.listen());
        const QUrl url = gone.url("/update.xml");
        gone.close();
        NativeUpdater u(nullptr, "1.0");
        u.updateDescriptorUrl = url.toString();
        QSignalSpy up(&u, &NativeUpdater::uptodate);
        u.checkForUpdate();
        QTRY_COMPARE(up.size(), 1);
    }

    void linuxIsNotChecked() {
        Runtime::setPlatform(Runtime::Platform::Linux);
        server.route("/update.xml", TestHttpResponse::text(descriptor("9.0"), 200, "text/xml"));
        NativeUpdater u(nullptr, "1.0");
        u.updateDescriptorUrl = server.url("/update.xml").toString();
        QSignalSpy up(&u, &NativeUpdater::uptodate);
        QSignalSpy out(&u, &NativeUpdater::outdated);
        u.checkForUpdate();
        QTRY_COMPARE(up.size(), 1);
        QCOMPARE(out.size(), 0);
        // The descriptor on offer would be newer, so the count of zero shows that the platform is
        // tested before any request is sent.
        QCOMPARE(server.requestCount("/update.xml"), 0);
    }

    // A missing address is a mistake of the caller and is thrown from checkForUpdate itself,
    // without any signal.
    void emptyAddressIsRefused() {
        NativeUpdater u(nullptr, "1.0");
        QVERIFY_THROWS_EXCEPTION(std::logic_error, u.checkForUpdate());
    }

    void downloadAddress_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("url");
        // Only German on Windows has an address of its own, made by putting "-de" before the
        // extension: Reader.msi becomes Reader-de.msi. On the Mac the language changes nothing.
        QTest::newRow("windows, German") << int(Runtime::Platform::Windows) << "de-DE"
                                         << "http://dl.example/Reader-de.msi";
        QTest::newRow("windows, English") << int(Runtime::Platform::Windows) << "en-US"
                                          << "http://dl.example/Reader.msi";
        QTest::newRow("mac, German") << int(Runtime::Platform::Mac) << "de-DE"
                                     << "http://dl.example/Reader.dmg";
    }
    void downloadAddress() {
        QFETCH(int, platform);
        QFETCH(QString, language);
        QFETCH(QString, url);
        Runtime::setPlatform(Runtime::Platform(platform));
        Runtime::setLanguages({language, "en-US"});
        const auto d = NativeUpdater::parseDescriptor(descriptor("2.0"));
        QVERIFY(d);
        QCOMPARE(NativeUpdater::chooseUrl(*d), url);
    }

    void getUpdateHandsTheAddressToTheBrowser() {
        server.route("/update.xml", TestHttpResponse::text(descriptor("2.0"), 200, "text/xml"));
        QList<QUrl> opened;
        // The opener stands in for the browser and records each address. Before a check has chosen
        // an address, getUpdate does not call it.
        NativeUpdater u(nullptr, "1.0", [&](const QUrl& url) {
            opened << url;
            return true;
        });
        u.getUpdate();  // nothing chosen yet
        QVERIFY(opened.isEmpty());
        u.updateDescriptorUrl = server.url("/update.xml").toString();
        QSignalSpy out(&u, &NativeUpdater::outdated);
        u.checkForUpdate();
        QTRY_COMPARE(out.size(), 1);
        int exits = 0;
        // The update asks the program to exit some time after the address was opened. The listener
        // counts that request and cancels it, since the test process has to go on.
        C::exiting().add([&](ExitNotice& n) {
            ++exits;
            n.preventDefault();
        });
        u.getUpdate();
        QCOMPARE(opened, QList<QUrl>{QUrl("http://dl.example/Reader.dmg")});
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 3000);
    }

    void popups() {
        UpdateConfirm confirm;
        confirm.setCurrentVersion("2.0.1");
        confirm.setNewVersion("2.1");
        QCOMPARE(confirm.width(), 400);
        QCOMPARE(confirm.messageLbl->text(), QString("Version 2.1 is available. You are using version 2.0.1."));
        QCOMPARE(confirm.title.get(), QString("Update available"));
        QList<bool> commits;
        // The dialog lives on the stack, so it must not delete itself when the button closes it.
        confirm.setDeleteOnClose(false);
        confirm.closed.add([&](bool commit, const QVariant&) { commits << commit; });
        confirm.open();
        confirm.updateBtn->click();
        QCOMPARE(commits, QList<bool>{true});

        UpdateProgressPopup progress;
        // The percentage is cut off and not rounded, so 0.999 shows 99. Only a full 1 switches
        // from the number to the processing label and the spinner.
        progress.setProgressPercent(0.999);
        // isHidden is asked because the popup is never shown: isVisible would be false for its
        // children whatever their own state.
        QVERIFY(!progress.percent->isHidden());
        QVERIFY(progress.processingLbl->isHidden());
        QVERIFY(progress.spinner->isHidden());
        QCOMPARE(progress.percent->text(), QString("99"));
        progress.setProgressPercent(1);
        QVERIFY(progress.percent->isHidden());
        QVERIFY(progress.downloadingLbl->isHidden());
        QVERIFY(!progress.processingLbl->isHidden());
        QVERIFY(!progress.spinner->isHidden());
        QVERIFY(!progress.closesOnPressOutside());
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
