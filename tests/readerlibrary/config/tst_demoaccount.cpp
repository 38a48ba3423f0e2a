// The shipped account file against the demo publisher: the app properties
// are fetched from it, stored, and kept when the publisher fails.
#include "ConfigFixture.h"
#include "DemoPublisher.h"
#include "readerlibrary/utils/AccountConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

// Starts the reader on a shipped account file redirected to a local publisher and checks which app
// properties end up in its store. Both tests take a path from accountFile(), which writes the
// redirected copy into the fixture's application directory, and hand it to startReader(), which
// names it in the environment and waits for the properties. One publisher serves the whole class,
// while init() renews the fixture and clears faults and the request log, so that neither carries
// over into the next test.
class TestDemoAccount : public QObject {
    Q_OBJECT
    ConfigFixture fx;
    DemoPublisher pub;

    // The shipped account file, moved to the publisher's port as run-demo does.
    QString accountFile() {
        QFile in(QDir(qEnvironmentVariable("READER_SOURCE_DIR")).filePath("src/app/assets/Account.xml"));
        if (!in.open(QIODevice::ReadOnly)) return {};
        QByteArray xml = in.readAll();
        // replace() leaves the text as it is when this exact address is absent, so the literal has
        // to match the one in Account.xml.
        xml.replace("127.0.0.1:8470", "127.0.0.1:" + QByteArray::number(pub.url("/").port()));
        const QString path = QDir(fx.appDir->path()).filePath("demo-account.xml");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(xml);
        return path;
    }

    AP* startReader(const QString& account) {
        qputenv("KELBRIN_ACCOUNT_FILE", account.toUtf8());
        AP* ap = AP::i();
        ap->accountConfig();
        // A null result means that no properties arrived within 15 seconds; the tests check for it
        // before they read the store.
        if (!QTest::qWaitFor([ap] { return ap->appPropertiesSet; }, 15000)) return nullptr;
        return ap;
    }

private slots:
    void initTestCase() { QVERIFY2(pub.start(), qPrintable(pub.errorString())); }
    void init() {
        fx.setUp();
        pub.clearFaults();
        pub.clearLog();
    }
    void cleanup() { fx.tearDown(); }

    void appPropertiesComeFromTheDemoPublisher() {
        AP* ap = startReader(accountFile());
        QVERIFY(ap);
        const QJsonObject stored =
            QJsonDocument::fromJson(ap->appPropertiesStore->value(AppPropertiesLoader::STORE_KEY).toString().toUtf8())
                .object();
        const QJsonObject props = stored.value("app_properties").toObject();
        QVERIFY2(props.value(ap->folarioAppID).isObject(), "the demo answer has this application's block");
        QCOMPARE(fx.catalogueLoads, 1);
        bool asked = false;
        for (const QJsonValue& r : pub.requests())
            asked |= r.toObject().value("path").toString() == "/get_app_properties.php";
        QVERIFY(asked);
    }

    void failingPublisherKeepsTheStoredCopy() {
        const QString account = accountFile();
        QVERIFY(startReader(account));
        const QVariant before = AP::i()->appPropertiesStore->value(AppPropertiesLoader::STORE_KEY);
        QVERIFY(pub.setFault({DemoPublisher::FaultKind::Status, "/get_app_properties.php", -1, 503}));
        fx.restart();
        AP* ap = startReader(account);
        QVERIFY(ap);
        QCOMPARE(ap->appPropertiesStore->value(AppPropertiesLoader::STORE_KEY), before);
        // The count spans both starts: one load with the publisher answering, one with it
        // returning 503.
        QCOMPARE(fx.catalogueLoads, 2);
    }
};

QTEST_MAIN(TestDemoAccount)
#include "tst_demoaccount.moc"
