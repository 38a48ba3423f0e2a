// The native-bridge wrappers and the device identifier.
#include <QtTest>
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/device/NativeBridge.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/androidId/AndroidId.h"
#include "readerlibrary/annExport/AnnExport.h"
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"
#include "readerlibrary/customTracking/CustomTracking.h"
#include "readerlibrary/utils/DeviceId.h"

namespace {
// A context that records calls and answers when the test says so.
class FakeContext : public NativeBridgeContext {
public:
    // The name is passed on to the base; the test finds the context again through
    // FakeBridge::contexts, which uses the same name as its key.
    explicit FakeContext(const QString& name) : NativeBridgeContext(name) {}
    // Each call becomes one line of text, so function "oewaTrackEvent" with the single argument
    // "/page/3" is kept as "oewaTrackEvent(/page/3)". Nothing is answered here: a test sends the
    // answer itself by dispatching on status.
    void call(const QString& function, const QStringList& args) override { calls << function + "(" + args.join(",") + ")"; }
    QStringList calls;
};

// Stands in for the native side once install() has run. The installed factory keeps a pointer to
// this object, so no context may be requested through it after the test's local FakeBridge is
// gone; cleanup() takes the factory out again.
struct FakeBridge {
    QHash<QString, std::shared_ptr<FakeContext>> contexts;
    QStringList supported;
    int opened = 0;
    void install() {
        NativeBridge::setFactory([this](const QString& name, QString* error) -> std::shared_ptr<NativeBridgeContext> {
            // An empty supported list makes every creation fail with a null context and an error
            // text. Such refusals do not count in opened.
            if (!supported.contains(name)) {
                if (error) *error = "unsupported";
                return nullptr;
            }
            ++opened;
            auto c = std::make_shared<FakeContext>(name);
            // The map shares ownership, so a test can reach the context the wrapper is using. A
            // second creation under the same name replaces the entry, which is why sharing is
            // checked through opened and not through the size of the map.
            contexts[name] = c;
            return c;
        });
    }
};
}  // namespace

// Checks the wrappers first against the built-in desktop contexts and then against FakeBridge,
// which records calls and lets the test choose the moment of the answer. Qt Test runs init()
// before and cleanup() after each test and each data row. The wrappers and the device identifier
// keep static state, so the tests stay independent only while init() resets them all.
class TestBridge : public QObject {
    Q_OBJECT
    QTemporaryDir m_storage;

private slots:
    void init() {
        Runtime::resetForTests();
        Runtime::setStorageDirectory(m_storage.path());
        LocalStore::resetAllForTests();
        // The storage directory lasts for the whole class, so the store file has to go as well as
        // the state in memory. Otherwise one test's device identifier would be found by the next.
        QFile::remove(LocalStore::filePathFor("rzstore"));
        // The braced list deduces a single element type, so a reset function added here must have
        // the same signature as the others.
        for (auto reset : {&ContentProviderResolver::resetForTests, &AndroidId::resetForTests,
                           &AnnExport::resetForTests, &CustomTracking::resetForTests, &BXExtension::resetForTests,
                           &DeviceId::resetForTests})
            reset();
    }
    // An empty factory has to mean the built-in contexts: this runs between the data rows too, and
    // the later rows still expect "Import" and "Unzip" to open.
    void cleanup() { NativeBridge::setFactory({}); }

    void desktopHasOnlyImportAndUnzip_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("supported");
        QTest::newRow("AppSettings") << "AppSettings" << false;
        QTest::newRow("Import") << "Import" << true;
        QTest::newRow("Export") << "Export" << false;
        QTest::newRow("AndroidId") << "AndroidId" << false;
        QTest::newRow("Tracking") << "Tracking" << false;
        QTest::newRow("Unzip") << "Unzip" << true;
    }
    void desktopHasOnlyImportAndUnzip() {
        QFETCH(QString, context);
        QFETCH(bool, supported);
        QString error;
        auto c = NativeBridge::createContext(context, &error);
        QCOMPARE(bool(c), supported);
        // The error text must be empty exactly when a context is returned, so a refusal without a
        // reason fails as well.
        QCOMPARE(error.isEmpty(), supported);
    }

    void importReadsJsonFromAnExportedArchive() {
        QTemporaryDir dir;
        const QString zipPath = dir.filePath("notes.folario");
        ZipWriter w;
        QVERIFY(w.open(zipPath));
        QVERIFY(w.addBytes("json_data.txt", R"({"pages":[]})"));
        QVERIFY(w.close());
        auto* resolver = ContentProviderResolver::instance();
        QStringList got;
        listen(resolver, ContentProviderResolverResponse::RESPONSE,
               [&](Event& e) { got << static_cast<ContentProviderResolverResponse&>(e).data; });
        resolver->getData(QUrl::fromLocalFile(zipPath).toString());
        QVERIFY(got.isEmpty());  // answers come after the call
        // Runs the event loop until the answer arrives. The text must be that of the json_data.txt
        // entry, not the bytes of the archive around it.
        QTRY_COMPARE(got, QStringList({R"({"pages":[]})"}));
    }

    void importRefusesWhatIsNotARegularBoundedFile() {
        QTemporaryDir dir;
        QString text, error;
        QVERIFY(!DesktopImportContext::readDocument(dir.path(), &text, &error));  // a folder
        QVERIFY(!DesktopImportContext::readDocument(dir.filePath("missing"), &text, &error));
        QFile big(dir.filePath("big.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused; resizing reaches it
        // without writing the content.
        QVERIFY(big.resize(NativeBridge::MAX_IMPORT_BYTES + 1));
        big.close();
        QVERIFY(!DesktopImportContext::readDocument(big.fileName(), &text, &error));
        QVERIFY(error.contains("too large"));
        QVERIFY(QFile::link(big.fileName(), dir.filePath("link")));
        QVERIFY(!DesktopImportContext::readDocument(dir.filePath("link"), &text, &error));
    }

    void importWithEmptyLevelGivesEmptyData() {
        FakeBridge bridge;
        bridge.supported = {"Import"};
        bridge.install();
        auto* resolver = ContentProviderResolver::instance();
        QStringList got;
        listen(resolver, "RESPONSE", [&](Event& e) { got << static_cast<ContentProviderResolverResponse&>(e).data; });
        // The context exists only because instance() was called above; without that, the lookup
        // would insert a null pointer. The fake's dispatch reaches the listener within the call,
        // so the comparison needs no waiting.
        bridge.contexts["Import"]->status.dispatch("0", "");
        QCOMPARE(got, QStringList({""}));
    }

    void resolverFailsWhereUnsupported() {
        FakeBridge bridge;
        bridge.install();
        // With nothing supported the factory returns null, and the wrappers turn that into an
        // exception instead of handing out an unusable object.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ContentProviderResolver::instance());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, BXExtension("Import"));
    }

    void facadeSharesTheStoredWrappers() {
        FakeBridge bridge;
        bridge.supported = {"Import", "Tracking"};
        bridge.install();
        // Order matters here: no "Tracking" facade has been made yet, so there is no tracker to
        // return. After the next line even a new "Import" facade finds that tracker, which shows
        // it is not held per facade.
        QVERIFY(!BXExtension("Import").trackerInstance());
        BXExtension tracking("Tracking");
        QCOMPARE(BXExtension("Import").trackerInstance(), tracking.trackerInstance());
        QCOMPARE(tracking.cprInstance(), ContentProviderResolver::instance());
        tracking.trackerInstance()->trackEvent("/page/3");
        QCOMPARE(bridge.contexts["Tracking"]->calls, QStringList({"oewaTrackEvent(/page/3)"}));
    }

    void exportersShareOneContextAndDeleteFilesAtNextActivation() {
        FakeBridge bridge;
        bridge.supported = {"Export"};
        bridge.install();
        QTemporaryDir dir;
        QStringList files{dir.filePath("a.folario"), dir.filePath("b.folario")};
        for (const QString& f : files) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        AnnExport first, second;
        QCOMPARE(bridge.opened, 1);
        // One file is given as a file URL and the other as a plain path; both forms must lead to
        // deletion later.
        first.showEmailClient(QUrl::fromLocalFile(files[0]).toString(), "subject", "body");
        second.showEmailClient(files[1], "subject", "body");
        QCOMPARE(bridge.contexts["Export"]->calls.size(), 2);
        // The file must outlast the call, since it is removed only when the application is
        // activated again.
        QVERIFY(QFile::exists(files[0]));
        Runtime::fireActivate();
        QTRY_VERIFY(!QFile::exists(files[0]) && !QFile::exists(files[1]));
    }

    void desktopDeviceIdIsGeneratedOnceAndKept() {
        int announced = 0;
        DeviceId::idChanged().add([&] { ++announced; });
        DeviceId::init();
        QCOMPARE(announced, 1);
        const QString id = DeviceId::id().value_or("");
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch());
        // The identifier survives although the store is dropped from memory unflushed, so it must
        // reach the disk when it is generated. The second init() then finds it and announces
        // nothing.
        LocalStore::resetAllForTests();  // a restart without a flush of the store
        DeviceId::init();
        QCOMPARE(announced, 1);
        QCOMPARE(DeviceId::id().value_or(""), id);
    }

    void invalidStoredIdsAreReplaced_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("undefined") << "undefined";
        QTest::newRow("placeholder") << "02:00:00:00:00:0002:00:00:00:00:0002:00:00:00:00:00";
        QTest::newRow("empty") << "";
    }
    void invalidStoredIdsAreReplaced() {
        QFETCH(QString, stored);
        LocalStore::named("rzstore")->setValue("deviceId", stored);
        DeviceId::init();
        // Falling back to the stored value makes a missing identifier compare equal, so it fails
        // here before the dereference below. The 36 characters are 32 hex digits and 4 hyphens.
        QVERIFY(DeviceId::id().value_or(stored) != stored);
        QCOMPARE(DeviceId::id()->size(), 36);
    }

    void androidDeviceIdWaitsForTheBridge() {
        Runtime::setPlatform(Runtime::Platform::Android);
        FakeBridge bridge;
        bridge.supported = {"AndroidId"};
        bridge.install();
        int announced = 0;
        DeviceId::idChanged().add([&] { ++announced; });
        DeviceId::init();
        QCOMPARE(bridge.contexts["AndroidId"]->calls, QStringList({"getAndroidID()"}));
        // Gives a wrongly generated substitute time to appear; checked at once, the missing
        // identifier would prove little.
        QTest::qWait(60);
        QVERIFY(!DeviceId::id());
        QCOMPARE(announced, 0);
        bridge.contexts["AndroidId"]->status.dispatch("0", "9774d56d682e549c");
        QTRY_COMPARE(announced, 1);
        QCOMPARE(DeviceId::id().value_or(""), QString("9774d56d682e549c"));
        // The second wait would reveal a repeated announcement, which the polling above stops too
        // early to see.
        QTest::qWait(60);
        QCOMPARE(announced, 1);
    }
};

QTEST_GUILESS_MAIN(TestBridge)
#include "tst_bridge.moc"
