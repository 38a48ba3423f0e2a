// The account file read through AP::accountConfig(): settings, derived
// URLs, platform forcing, the last-login rules, the locale rule and failures.
#include "ConfigFixture.h"
#include "platform/device/LocalNotifications.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include <QJsonDocument>
#include <QJsonObject>
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <unistd.h>

namespace {
// Lets the settings table name a field as text. A name in the table must match one here exactly;
// an unknown one returns a text that contains it, which then shows in a failed string comparison.
QVariant field(AP* ap, const QString& name) {
    if (name == "loginScript") return ap->loginScript;
    if (name == "oldLoginScript") return ap->oldLoginScript;
    if (name == "appPropertiesScript") return ap->appPropertiesScript;
    if (name == "incrementDownloadUrl") return ap->incrementDownloadUrl;
    if (name == "serverString") return ap->serverString;
    if (name == "bxpluginPath") return ap->bxpluginPath;
    if (name == "host") return ap->host;
    if (name == "defaultUser") return ap->defaultUser;
    if (name == "defaultPassword") return ap->defaultPassword;
    if (name == "folarioAppID") return ap->folarioAppID;
    if (name == "usingDarkTheme") return ap->usingDarkTheme;
    if (name == "BRAND_COLOR") return Colors::BRAND_COLOR.get();
    if (name == "BACKGROUND_COLOR") return Colors::BACKGROUND_COLOR.get();
    if (name == "MAIN_TEXT_COLOR") return Colors::MAIN_TEXT_COLOR.get();
    if (name == "isUsingPhoneRenderer") return ap->isUsingPhoneRenderer;
    if (name == "usePageTurners") return ap->usePageTurners.get();
    if (name == "hideInfoButton") return ap->hideInfoButton.get();
    if (name == "usingAllEntities") return ap->usingAllEntities;
    if (name == "coreBuildNumber") return ap->coreBuildNumber.get();
    if (name == "portalUrl") return ap->portalUrl.get();
    if (name == "continuousPlayEnabled") return ap->continuousPlayEnabled.get();
    if (name == "annotationEnabled") return ap->annotationEnabled.get();
    if (name == "musicPlayerEnabled") return ap->musicPlayerEnabled.get();
    if (name == "searchAvailable") return ap->searchAvailable.get();
    if (name == "categoriesEnabled") return ap->categoriesEnabled;
    if (name == "presentationAppName") return ap->presentationAppName.get();
    if (name == "appName") return ap->appName;
    if (name == "updateURL") return ap->updateURL;
    if (name == "helpURL") return ap->helpURL.get();
    if (name == "googlePlayStoreID") return ap->googlePlayStoreID;
    if (name == "shareSheetCreated") return ap->shareSheetCreated;
    // When no transform is set, this gives a value that no row of the table expects.
    if (name == "favoriteTint") return ap->favoriteImageColorTransform.value_or(0xDEAD);
    return QStringLiteral("<unknown field %1>").arg(name);
}

// Gives the raw UTF-16 bytes in the machine's byte order, for searching in files. A 13-character
// password becomes 26 bytes. The length is passed explicitly because these bytes contain zeros, at
// which a plain C string would end.
QByteArray utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
}  // namespace

// Each row gets a fresh fixture from init. Most tests read a file through start(); those that only
// need a few elements pass XML text straight to AccountConfig::apply, and the failure tests call
// accountConfig themselves because start() waits for a success that must not come.
class TestAccountConfig : public QObject {
    Q_OBJECT
    ConfigFixture fx;

    // Reads a fixture through accountConfig and waits until it is applied.
    AP* start(const QString& fixtureName) {
        // The variable has to be set before accountConfig runs, and setUp clears it, so every test
        // names its own file.
        qputenv("KELBRIN_ACCOUNT_FILE", ConfigFixture::fixture(fixtureName).toUtf8());
        AP* ap = AP::i();
        ap->accountConfig();
        // The file is applied while the event loop runs, so this waits up to five seconds. The
        // null return tells the caller that nothing was applied, which is why the tests check the
        // result first.
        if (!QTest::qWaitFor([ap] { return ap->appXmlParsed; }, 5000)) return nullptr;
        return ap;
    }

private slots:
    void init() { fx.setUp(); }
    void cleanup() {
        fx.tearDown();
        // The platform and the build.prop path are process-wide, and the fixture's tearDown does
        // not touch them. Without these two lines a test that runs as Android would change the
        // tests after it.
        Runtime::resetForTests();
        AccountConfig::setAndroidBuildPropPath(QStringLiteral("/system/build.prop"));
    }

    void deviceProperties() {
        const QString prop = QDir(fx.appDir->path()).filePath("build.prop");
        QFile f(prop);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Brand and model are joined to the device name and the release gives the system version.
        // The first line checks that a comment does not disturb the reading.
        f.write("# comment\nro.build.version.release=13\nro.product.brand=Nordwind\nro.product.model=NW 7\n");
        f.close();
        AccountConfig::setAndroidBuildPropPath(prop);
        // Path and platform are both set before the account file is read, so the device properties
        // come from this file and not from the system's path.
        Runtime::setPlatform(Runtime::Platform::Android);
        AP* ap = start(QStringLiteral("minimal.xml"));
        QVERIFY(ap);
        // Retried, because the device name may arrive after appXmlParsed has been set.
        QTRY_COMPARE(ap->deviceName, QStringLiteral("Nordwind NW 7"));
        QCOMPARE(ap->osNameAndVersion, QStringLiteral("Android 13"));
        QVERIFY(ap->osversion.has_value());
    }

    // Each row reads one fixture on one platform and checks a single field, so a failure names the
    // rule that broke. Rows that share a fixture still read it anew.
    void settings_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("android");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");

        // A string literal turns into a QString inside the QVariant, while bool and quint32 keep
        // their type. settings() chooses its comparison by that type, so write a colour as quint32
        // and a flag as a plain bool.
        auto row = [](const char* tag, const char* fixture, bool android, const char* name, const QVariant& v) {
            QTest::newRow(tag) << QString::fromLatin1(fixture) << android << QString::fromLatin1(name) << v;
        };
        // Script choice: the old login script unless categories are available.
        row("no categories: zencart login", "minimal.xml", false, "loginScript", "http://pub.invalid:8080/bx/zencartlogin.php");
        row("categories: publications script", "full.xml", false, "loginScript", "http://pub.invalid/bxplugin/getPublications.php");
        row("app properties script", "minimal.xml", false, "appPropertiesScript", "http://pub.invalid:8080/bx/get_app_properties.php");
        row("download report script", "minimal.xml", false, "incrementDownloadUrl", "http://pub.invalid:8080/bx/increment_download_count.php");
        row("server string", "minimal.xml", false, "serverString", "http://pub.invalid:8080/bx/");
        row("bxpluginPath trimmed", "minimal.xml", false, "bxpluginPath", "http://pub.invalid:8080/bx/");
        row("default host drops the port", "minimal.xml", false, "host", "http://pub.invalid");
        row("default user trimmed", "minimal.xml", false, "defaultUser", "demo-user");
        // The expected form has underscores, which is also how the shipped file's id is expected
        // further down.
        row("app id key", "minimal.xml", false, "folarioAppID", "a_b_c");
        row("presentation name defaults to appName", "minimal.xml", false, "presentationAppName", "KelbrinSoravel");
        row("own id gives the short name", "minimal.xml", false, "appName", "KelbrinSoravel");
        row("help URL missing stays null", "minimal.xml", false, "helpURL", QString());
        // allEntities without host: the server name, port dropped; https stays https.
        row("allEntities without host", "allentities-nohost-http.xml", false, "appPropertiesScript", "http://pub.invalid/properties");
        row("allEntities without host keeps https", "allentities-nohost.xml", false, "appPropertiesScript", "https://pub.invalid/properties");
        row("allEntities download report", "allentities-nohost-http.xml", false, "incrementDownloadUrl", "http://pub.invalid/analytics/download");
        row("allEntities flag", "allentities-nohost.xml", false, "usingAllEntities", true);
        row("allEntities with host", "allentities-host.xml", false, "appPropertiesScript", "http://kts.invalid:9000/properties");
        row("allEntities keeps the catalogue script", "allentities-host.xml", false, "loginScript", "http://pub.invalid/bx/zencartlogin.php");
        // account overrides both defaults, untrimmed.
        row("account sets the user", "account-override.xml", false, "defaultUser", " shared-account ");
        row("account sets the password", "account-override.xml", false, "defaultPassword", " shared-account ");
        // Theme: "light" exactly.
        row("Light selects dark", "theme-capital.xml", false, "usingDarkTheme", true);
        row("Light gives white text", "theme-capital.xml", false, "MAIN_TEXT_COLOR", quint32(0xFFFFFF));
        row("hex brand colour", "theme-capital.xml", false, "BRAND_COLOR", quint32(0xFF0000));
        // Red as a decimal number is 255 * 65536 = 16711680, the same value as 0xFF0000, so both
        // spellings must give the same colour. The form with a leading # is expected to give 0.
        row("decimal brand colour", "full.xml", false, "BRAND_COLOR", quint32(0xFF0000));
        row("hash brand colour is black", "brand-hash.xml", false, "BRAND_COLOR", quint32(0));
        row("light theme", "full.xml", false, "usingDarkTheme", false);
        row("background override", "full.xml", false, "BACKGROUND_COLOR", quint32(0x123456));
        // The tint has to equal the brand colour that the same file sets, so the two rows must
        // change together.
        row("favourite tinted to the brand", "full.xml", false, "favoriteTint", quint32(0xFF0000));
        // Flags are the exact text "true".
        row("flag true", "full.xml", false, "continuousPlayEnabled", true);
        row("flag TRUE is false", "full.xml", false, "annotationEnabled", false);
        row("flag with blank is false", "full.xml", false, "musicPlayerEnabled", false);
        row("flag if present", "full.xml", false, "searchAvailable", true);
        row("library version", "full.xml", false, "coreBuildNumber", "4.2.1");
        row("portal trimmed", "full.xml", false, "portalUrl", "http://portal.invalid/");
        row("update URL trimmed", "full.xml", false, "updateURL", "http://update.invalid/descriptor.xml");
        row("presentation name", "full.xml", false, "presentationAppName", "Kelbrin Morgenblatt");
        row("google play id", "full.xml", false, "googlePlayStoreID", "play-id");
        row("no share sheet here", "full.xml", false, "shareSheetCreated", false);
        // Platform forcing.
        row("desktop: no phone renderer", "switches.xml", false, "isUsingPhoneRenderer", false);
        row("android: phone renderer", "switches.xml", true, "isUsingPhoneRenderer", true);
        row("desktop: page turners", "switches.xml", false, "usePageTurners", true);
        row("android: no page turners", "switches.xml", true, "usePageTurners", false);
        row("desktop: info button as set", "switches.xml", false, "hideInfoButton", false);
        row("android: info button hidden", "switches.xml", true, "hideInfoButton", true);
        // With a file that serves as the minimal case, the platform alone decides the default.
        row("phone renderer default on desktop", "minimal.xml", false, "isUsingPhoneRenderer", false);
        row("phone renderer default on android", "minimal.xml", true, "isUsingPhoneRenderer", true);
    }
    void settings() {
        QFETCH(QString, fixture);
        QFETCH(bool, android);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        // Must happen before start(), since the platform rules take effect while the account file
        // is applied.
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        AP* ap = start(fixture);
        QVERIFY(ap);
        const QVariant actual = field(ap, name);
        // Compares in the type of the expected value, so a mismatch is printed as text, flag or
        // number. The last branch serves the colours.
        if (expected.typeId() == QMetaType::QString)
            QCOMPARE(actual.toString(), expected.toString());
        else if (expected.typeId() == QMetaType::Bool)
            QCOMPARE(actual.toBool(), expected.toBool());
        else
            QCOMPARE(actual.toUInt(), expected.toUInt());
    }

    // Reads the account file from the source tree and not a fixture, so a change to that asset has
    // to be matched here.
    void shippedAccountFilePointsAtTheDemoPublisher() {
        qputenv("KELBRIN_ACCOUNT_FILE",
                QDir(qEnvironmentVariable("READER_SOURCE_DIR")).filePath("src/app/assets/Account.xml").toUtf8());
        AP* ap = AP::i();
        ap->accountConfig();
        QVERIFY(QTest::qWaitFor([ap] { return ap->appXmlParsed; }, 5000));
        QCOMPARE(ap->appPropertiesScript, QStringLiteral("http://127.0.0.1:8470/get_app_properties.php"));
        QCOMPARE(ap->loginScript, QStringLiteral("http://127.0.0.1:8470/getPublications.php"));
        // The host keeps its port here, unlike in the settings row where the default host is
        // derived from the script's address.
        QCOMPARE(ap->host, QStringLiteral("http://127.0.0.1:8470"));
        QCOMPARE(ap->folarioAppID, QStringLiteral("com_kelbrin_soravel"));
        QCOMPARE(ap->customer, QStringLiteral("Kelbrin"));
    }

    // Ties two files together: the account file in the assets and the demo publisher's settings
    // must hold the same key and IV, so a new key has to be entered in both.
    void shippedAccountFileNamesTheDemoManifestKey() {
        QFile settings(QDir(qEnvironmentVariable("READER_SOURCE_DIR")).filePath("tools/demo-publisher/demo-settings.json"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QJsonObject demo = QJsonDocument::fromJson(settings.readAll()).object();
        // The key is held statically and outlives a single test, so it is overwritten before the
        // account file is read.
        DownloadManifestLoader::setManifestKey(QString(64, '0'), QString(32, '0'));
        qputenv("KELBRIN_ACCOUNT_FILE",
                QDir(qEnvironmentVariable("READER_SOURCE_DIR")).filePath("src/app/assets/Account.xml").toUtf8());
        AP* ap = AP::i();
        ap->accountConfig();
        QVERIFY(QTest::qWaitFor([ap] { return ap->appXmlParsed; }, 5000));
        QCOMPARE(DownloadManifestLoader::manifestKeyHex(), demo.value("aesKeyHex").toString());
        QCOMPARE(DownloadManifestLoader::manifestIvHex(), demo.value("aesIvHex").toString());
    }

    void malformedManifestKeyIsIgnored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        // 62 is an even number of hex digits, so nothing but the length is wrong. The next row has
        // the right length but uses g, the first letter after the hex digits.
        QTest::newRow("short key") << QString(62, 'a') << QString(32, 'b');
        QTest::newRow("not hex") << QString(64, 'g') << QString(32, 'b');
        // A usable key without an IV is refused as well: the two are taken together or not at all.
        QTest::newRow("key without iv") << QString(64, 'a') << QString();
    }
    void malformedManifestKeyIsIgnored() {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        // The key and IV in force beforehand use digits that no row contains, so a partial
        // overwrite would show in one of the two comparisons.
        DownloadManifestLoader::setManifestKey(QString(64, '1'), QString(32, '2'));
        const QString xml = QStringLiteral("<account><customer>Kelbrin</customer><manifestKey>%1</manifestKey>"
                                           "<manifestIV>%2</manifestIV></account>").arg(key, iv);
        AccountConfig::apply(AP::i(), xml);
        QCOMPARE(DownloadManifestLoader::manifestKeyHex(), QString(64, '1'));
        QCOMPARE(DownloadManifestLoader::manifestIvHex(), QString(32, '2'));
    }

    // Which manifest key is in use is logged when the account file is read,
    // never the key or the IV themselves.
    void manifestKeySourceIsLogged_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("expected");
        // 16 digits repeated four times give the 64 of a key, and repeated twice the 32 of an IV.
        const QString key = QStringLiteral("0123456789abcdef").repeated(4);
        const QString iv = QStringLiteral("fedcba9876543210").repeated(2);
        const QString builtIn = QStringLiteral("the built-in default manifest key and IV are in use");
        QTest::newRow("account file") << key << iv << QStringLiteral("[AP] the manifest key and IV of the account file are in use");
        QTest::newRow("missing") << QString() << QString() << builtIn;
        // The key is good but the IV is two digits short, so the built-in pair must be used for
        // both.
        QTest::newRow("malformed") << key << iv.left(30) << builtIn;
    }
    void manifestKeySourceIsLogged() {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, expected);
        QString xml = QStringLiteral("<account><customer>Kelbrin</customer>");
        // For the missing case the elements are left out altogether and not written empty.
        if (!key.isEmpty()) xml += QStringLiteral("<manifestKey>%1</manifestKey><manifestIV>%2</manifestIV>").arg(key, iv);
        xml += QStringLiteral("</account>");
        // Has to exist before apply runs, since the message is logged during the reading.
        LogCapture log;
        QVERIFY(AccountConfig::apply(AP::i(), xml));
        QVERIFY2(LogCapture::contains(expected), qPrintable(LogCapture::lines().join('\n')));
        // Picks the message of the opposite case, so the test also fails when both sources are
        // reported.
        const QString other = expected.contains(QLatin1String("built-in")) ? QStringLiteral("of the account file are in use")
                                                                            : QStringLiteral("built-in default manifest key");
        QVERIFY(!LogCapture::contains(other));
        // Eight digits are enough to search for, so even a shortened key in the log would be
        // caught. Without a key this is skipped, because an empty search text would match any
        // line.
        if (!key.isEmpty()) {
            QVERIFY(!LogCapture::contains(key.left(8)));
            QVERIFY(!LogCapture::contains(iv.left(8)));
        }
    }

    void applicationEndsByRequestingAppProperties() {
        AP* ap = start(QStringLiteral("minimal.xml"));
        QVERIFY(ap);
        // The request is accepted because this file yields an app properties script. The malformed
        // file test further down shows the refusal when there is none.
        QVERIFY(AppPropertiesLoader::request());
        QVERIFY(ap->pubServerReachability.get());
        // The server to watch is the app properties script itself, not the host or the catalogue
        // script.
        QCOMPARE(ap->pubServerReachability.get()->server, ap->appPropertiesScript);
        QVERIFY(!ap->pubServerReachability.get()->isOnline.get());  // not tested before a network change
    }

    // A German language or a German region is enough for de_DE, as de-AT and en-DE show. The other
    // rows get en_US, also for a language that is neither German nor English.
    void locale_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de-AT") << "de-AT" << "de_DE";
        QTest::newRow("en-DE") << "en-DE" << "de_DE";
        QTest::newRow("en-US") << "en-US" << "en_US";
        QTest::newRow("fr-FR") << "fr-FR" << "en_US";
    }
    void locale() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The second entry is German on purpose: if the whole list were searched, fr-FR would come
        // out as de_DE and not as en_US.
        Runtime::setLanguages({language, QStringLiteral("de-DE")});  // only the first counts
        AP* ap = start(QStringLiteral("minimal.xml"));
        QVERIFY(ap);
        QCOMPARE(ap->currentUserLanguage, expected);
        // The chain has a single entry, so texts are looked up in the chosen locale without a
        // second one to fall back on.
        QCOMPARE(RM::localeChain(), QStringList{expected});
    }

    // Covers who wins between the file's default login and an earlier one. The earlier login is
    // kept only when the file speaks of registered users and there really was a login before.
    void lastLogin_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("earlierLogin");
        QTest::addColumn<QString>("expectUser");
        QTest::addColumn<QString>("expectPassword");
        QTest::newRow("no registered users: defaults overwrite")
            << "no-zencart-users.xml" << true << "demo-user" << "Zq7-demo-Secret!";
        QTest::newRow("registered users: the logged-in user stays")
            << "zencart-users.xml" << true << "reader@kelbrin.example" << "morning-paper";
        QTest::newRow("registered users, first start: defaults")
            << "zencart-users.xml" << false << "demo-user" << "Zq7-demo-Secret!";
    }
    void lastLogin() {
        QFETCH(QString, fixture);
        QFETCH(bool, earlierLogin);
        QFETCH(QString, expectUser);
        QFETCH(QString, expectPassword);
        if (earlierLogin) LastLoginStore::store(QStringLiteral("reader@kelbrin.example"), QStringLiteral("morning-paper"));
        // Clears the memory after the earlier login, so that start() finds it the way a new
        // process would, from the storage directory.
        fx.restart();
        QVERIFY(start(fixture));
        fx.restart();  // what the next start finds on disk
        QCOMPARE(LastLoginStore::username(), expectUser);
        // The replacement text makes a missing password look different from an empty one in the
        // failure output.
        QCOMPARE(LastLoginStore::password().value_or(QStringLiteral("<none>")), expectPassword);
    }

    // Searches every stored file for the reader's password and the account file's default one, as
    // plain bytes and as UTF-16, since text may be stored in either form.
    void storedPasswordIsNeverInClear() {
        LastLoginStore::store(QStringLiteral("reader@kelbrin.example"), QStringLiteral("morning-paper"));
        QVERIFY(start(QStringLiteral("zencart-users.xml")));
        // Whatever is still in memory goes to disk first; otherwise the search could miss a file
        // that is written later.
        LocalStore::flushAll();
        int files = 0;
        // Hidden files and subdirectories are included, so the search does not depend on where a
        // store or a key is kept.
        QDirIterator it(fx.storage->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            ++files;
            for (const QString& secret : {QStringLiteral("morning-paper"), QStringLiteral("Zq7-demo-Secret!")}) {
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(f.fileName()));
                QVERIFY2(!bytes.contains(utf16(secret)), qPrintable(f.fileName()));
            }
        }
        // An empty directory would pass the loop without a single check, so at least one file must
        // have been read.
        QVERIFY(files > 0);
        QVERIFY(QFile::exists(LocalStore::filePathFor(LastLoginStore::STORE)));
        // The password must still come back in full, so it was neither dropped nor stored in a
        // form that cannot be reversed.
        QCOMPARE(LastLoginStore::password().value_or(QString()), QStringLiteral("morning-paper"));
    }

    void unreadableAccountFileExits() {
        // File permissions do not stop root, so the file would be read and the expected failure
        // would never occur.
        if (geteuid() == 0) QSKIP("root reads every file");
        const QString path = QDir(fx.appDir->path()).filePath("locked.xml");
        QVERIFY(QFile::copy(ConfigFixture::fixture("minimal.xml"), path));
        // Removes all permissions, after the copy has been made: the file exists but cannot be
        // opened, which is a different case from a missing file.
        QFile::setPermissions(path, QFileDevice::Permissions());
        LogCapture log;
        int exitNotices = 0;
        // Counts the notices and prevents the exit itself, which would otherwise end the test
        // program.
        const int id = C::exiting().add([&](ExitNotice& n) {
            ++exitNotices;
            n.preventDefault();
        });
        qputenv("KELBRIN_ACCOUNT_FILE", path.toUtf8());
        AP::i()->accountConfig();
        QVERIFY(QTest::qWaitFor([&] { return exitNotices == 1; }, 3000));
        // The handler refers to local variables of this test, so it is removed before they go out
        // of scope.
        C::exiting().remove(id);
        QVERIFY(LogCapture::contains(QStringLiteral("cannot be read")));
        QVERIFY(!AP::i()->appXmlParsed);
    }

    void passwordWithoutKeyIsNotStored() {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Points the session bus at a path that does not exist, so the keychain backend chosen
        // next cannot obtain a key.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        SecretStore::setBackend(SecretStore::Backend::Keychain);
        LastLoginStore::store(QStringLiteral("reader@kelbrin.example"), QStringLiteral("morning-paper"));
        // Put back before the first check, which could leave the function early. An empty value is
        // treated as unset, because qgetenv returns an empty array for a variable that does not
        // exist.
        if (bus.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS"); else qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        // The restart also switches the backend back to the key file, so what follows shows what
        // was stored and not whether the keychain can be reached.
        fx.restart();
        // The user name is kept even though the password could not be protected; only the password
        // is left out.
        QCOMPARE(LastLoginStore::username(), QStringLiteral("reader@kelbrin.example"));
        QVERIFY(!LastLoginStore::hasPassword());
        QVERIFY(!LastLoginStore::password());
    }

    void androidRoutesNotificationsToTheEventHandler() {
        auto* service = new RecordingLocalNotifications;
        // Ownership passes to LocalNotifications here. The raw pointer is kept for sending notices
        // and must not be used once the instance is replaced at the end.
        LocalNotifications::setInstance(std::unique_ptr<LocalNotifications>(service));
        Runtime::setPlatform(Runtime::Platform::Android);
        // Service and platform have to be in place first, so that the handler connects to the
        // recording service and sees Android.
        AppEventHandler::listenToServices();
        QVERIFY(start(QStringLiteral("minimal.xml")));
        LocalNotification n;
        n.payload = QStringLiteral(R"({"message":"Issue ready","title":"Kelbrin","alert":"Kelbrin"})");
        // The second argument says whether the application is in the foreground, and in that case
        // the payload's message and title appear as an alert.
        service->notificationReceived.dispatch(n, true);
        // The cast is unchecked and relies on the test environment having installed the recording
        // presenter.
        auto* presenter = static_cast<RecordingAlertPresenter*>(C::alertPresenter());
        QCOMPARE(presenter->alerts.size(), 1);
        QCOMPARE(presenter->alerts[0].message, QStringLiteral("Issue ready"));
        QCOMPARE(presenter->alerts[0].title, QStringLiteral("Kelbrin"));
        service->notificationSelected.dispatch(n, false);  // in the background: logged only
        // The count is still one, so the second notice, sent as being in the background, raised no
        // alert of its own.
        QCOMPARE(presenter->alerts.size(), 1);
        LocalNotifications::setInstance(nullptr);
    }

    void missingAccountFileExits() {
        LogCapture log;
        int exitNotices = 0;
        const int id = C::exiting().add([&](ExitNotice& n) {
            ++exitNotices;
            n.preventDefault();  // keep the test running
        });
        qputenv("KELBRIN_ACCOUNT_FILE", QDir(fx.appDir->path()).filePath("nothing-here.xml").toUtf8());
        AP::i()->accountConfig();
        // A fixed wait and not a wait for the first notice, so that a second one would also be
        // counted and fail the comparison with 1.
        QTest::qWait(50);
        C::exiting().remove(id);
        // The message speaks of Account.xml although the variable named another file.
        QVERIFY(LogCapture::contains(QStringLiteral("[AP] No Account.xml found")));
        QCOMPARE(exitNotices, 1);
        QVERIFY(!AP::i()->appXmlParsed);
    }

    // No variable is set here, since setUp clears it, so the reading falls back to
    // assets/Account.xml below the application directory.
    void defaultAccountFileIsInAssets() {
        QDir(fx.appDir->path()).mkpath("assets");
        QVERIFY(QFile::copy(ConfigFixture::fixture("minimal.xml"), QDir(fx.appDir->path()).filePath("assets/Account.xml")));
        AP* ap = AP::i();
        ap->accountConfig();
        QVERIFY(QTest::qWaitFor([ap] { return ap->appXmlParsed; }, 5000));
        QCOMPARE(ap->defaultUser, QStringLiteral("demo-user"));
    }

    // A file that can be read but not parsed differs from a missing or locked one: the error is
    // logged and start-up stops, but no exit is asked for.
    void malformedAccountFileStopsStartUp() {
        LogCapture log;
        int exitNotices = 0;
        const int id = C::exiting().add([&](ExitNotice& n) {
            ++exitNotices;
            n.preventDefault();
        });
        qputenv("KELBRIN_ACCOUNT_FILE", ConfigFixture::fixture("malformed.xml").toUtf8());
        AP* ap = AP::i();
        ap->accountConfig();
        // appXmlParsed never becomes true in this case, so the log line is the sign to wait for.
        QVERIFY(QTest::qWaitFor([] { return LogCapture::contains(QStringLiteral("not well-formed")); }, 3000));
        // Gives a late exit notice or a late change to AP time to show up before the checks below.
        QTest::qWait(50);
        C::exiting().remove(id);
        QVERIFY(!ap->appXmlParsed);
        QVERIFY(ap->appPropertiesScript.isEmpty());
        QVERIFY(!AppPropertiesLoader::request());  // no app properties, so no catalogue either
        QCOMPARE(fx.catalogueLoads, 0);
        // The handler was installed for this check: an unexpected exit would be counted here and
        // would not end the test run.
        QCOMPARE(exitNotices, 0);
    }
};

QTEST_MAIN(TestAccountConfig)
#include "tst_accountconfig.moc"
