// The server's app properties against an HTTP server on 127.0.0.1 started by
// the test: fetched, applied and stored; the stored copy on a start without
// the server; bad answers that leave the stored copy alone; member rules.
#include "ConfigFixture.h"
#include "platform/core/HttpRequest.h"
#include "TestHttpServer.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// The account file's bxpluginPath ends in /bx/, so this is where the properties request arrives on
// the test server. The routes and the request counts both use it, so it has to change together
// with writeAccountFile().
const QByteArray kScript = "/bx/get_app_properties.php";

// Holds both kinds of member: link_color sits directly under app_properties and counts for the
// whole reader, while the rest sits in a block named after the app ID with its dots turned into
// underscores, com.kelbrin.soravel becoming com_kelbrin_soravel. The portal argument lets a test
// see which answer was applied.
QByteArray goodProperties(const QString& portal = QStringLiteral("http://portal.invalid/server")) {
    const QJsonObject doc{
        {"app_properties",
         QJsonObject{
             {"link_color", QJsonObject{{"red", 0.5}, {"green", 0}, {"blue", 1}, {"alpha", 0.3}}},
             {"com_kelbrin_soravel",
              QJsonObject{{"portal_url", portal},
                          {"auto_delete_options", QJsonArray{7, 14, 30}},
                          {"enable_app_ratings", true},
                          {"content_server_download_test", "http://cdn.invalid/test"}}}}}};
    // QJsonObject keeps its keys sorted and the compact form adds no white space, so equal input
    // gives equal bytes. fetchedAppliedAndStored() relies on this when it compares the stored text
    // with a second call.
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}
}  // namespace

// Each test, and each data row, gets its own fixture, server and update count. Most tests go
// through startOnce() for a whole start; members(), slideshowMarkupPicture() and globalColours()
// call AppPropertiesLoader::apply() directly and skip the fetch of the properties.
class TestAppProperties : public QObject {
    Q_OBJECT
    ConfigFixture fx;
    // A pointer, so that a test can stop the server halfway with reset(). After that base() must
    // not be called, because it reads the port from here.
    std::unique_ptr<TestHttpServer> server;
    // Counts appPropertiesUpdated calls through the listener that each start adds. A test that
    // starts twice sets it back to 0 to count the second start alone.
    int updates = 0;

    // The portal URL written here ends in /account and the server's ends in /server, so the value
    // found after a start tells which source won. The QFile destructor flushes and closes the file
    // on return, before a caller hands the path on.
    QString writeAccountFile(const QString& base, bool allEntities = false) {
        const QString path = QDir(fx.appDir->path()).filePath("Account.xml");
        QFile f(path);
        // An empty path means that the file could not be written.
        if (!f.open(QIODevice::WriteOnly)) return {};
        QString xml = QStringLiteral("<account><bxpluginPath>%1/bx/</bxpluginPath>"
                                     "<folarioAppID>com.kelbrin.soravel</folarioAppID>"
                                     "<portalUrl>http://portal.invalid/account</portalUrl>"
                                     "<categoriesAvailable>true</categoriesAvailable>")
                          .arg(base);
        // With these two elements the properties are asked for at /properties below the host
        // instead of at the script, which hostInterfaceUsesProperties() checks.
        if (allEntities) xml += QStringLiteral("<allEntities>true</allEntities><host>%1</host>").arg(base);
        xml += QStringLiteral("</account>");
        f.write(xml.toUtf8());
        return path;
    }

    // One start: account file, then the app-properties answer handled.
    AP* startOnce(const QString& accountFile) {
        // Has to be set before accountConfig() runs, since this is how the start is pointed at the
        // test's own account file.
        qputenv("KELBRIN_ACCOUNT_FILE", accountFile.toUtf8());
        AP* ap = AP::i();
        // Added before accountConfig(), so that no update of this start can go uncounted.
        ap->appPropertiesUpdated.add([this] { ++updates; });
        ap->accountConfig();
        // Waits with the event loop running, which the network classes need in order to deliver
        // the answer. The flag is also set when no server answers, so a null result means the
        // start never finished within ten seconds.
        if (!QTest::qWaitFor([ap] { return ap->appPropertiesSet; }, 10000)) return nullptr;
        return ap;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }
    // Reads through the current AP instance, so after fx.restart() it shows what the new instance
    // finds in the store. A missing key gives an empty string.
    QString storedJson() { return AP::i()->appPropertiesStore->value(AppPropertiesLoader::STORE_KEY).toString(); }

private slots:
    void init() {
        fx.setUp();
        HttpRequest::setCacheDirectory({});
        server = std::make_unique<TestHttpServer>();
        // When a check in init() fails, Qt Test skips the test function, so no test runs without a
        // listening server.
        QVERIFY(server->listen());
        updates = 0;
    }
    // Runs after a failed test too. The server may already be gone, which reset() accepts. The
    // runtime is reset last so that the Android platform chosen by some members() rows does not
    // reach the next test.
    void cleanup() {
        server.reset();
        fx.tearDown();
        Runtime::resetForTests();
    }

    void fetchedAppliedAndStored() {
        server->route(kScript, TestHttpResponse::text(goodProperties(), 200, "application/json"));
        AP* ap = startOnce(writeAccountFile(base()));
        QVERIFY(ap);
        QCOMPARE(server->requestCount(kScript), 1);
        QCOMPARE(server->requests().first().method, QByteArray("GET"));
        QCOMPARE(ap->portalUrl.get(), QStringLiteral("http://portal.invalid/server"));
        // The loader puts -1 in front of the server's 7, 14 and 30.
        QCOMPARE(ap->autoDeleteOptions.get(), QList<int>({-1, 7, 14, 30}));
        // Fractions are scaled by 255 and cut: red 0.5 gives 127.5, so 127 or 0x7F; green 0 gives
        // 0x00 and blue 1 gives 0xFF.
        QCOMPARE(ap->linkColor, quint32(0x7F00FF));
        QCOMPARE(ap->linkAlpha, 0.3);
        QCOMPARE(ap->gotoColor, quint32(0x0000FF));  // not in the answer: default
        QCOMPARE(ap->cdnReachability.get()->server, QStringLiteral("http://cdn.invalid/test"));
        QVERIFY(ap->portalReachablity);
        QCOMPARE(ap->portalReachablity->server, ap->portalUrl.get());
        QCOMPARE(updates, 1);
        QCOMPARE(fx.catalogueLoads, 1);
        QCOMPARE(fx.resourceDownloads, 2);  // home page and help
        QCOMPARE(storedJson().toUtf8(), goodProperties());
        auto* prompt = static_cast<RecordingRatingPrompt*>(RatingPrompt::instance());
        QCOMPARE(prompt->setups.size(), 1);
    }

    // The hook only records the kind and keeps the callback, so a download counts as running until
    // the test calls its entry in pending. Both lists grow together, so the same index means the
    // same download.
    void resourceDownloadsRunOnePerKind() {
        QList<std::function<void(bool)>> pending;
        QList<AppPropertiesLoader::Resource> started;
        AppPropertiesLoader::hooks().startResourceDownload = [&](AppPropertiesLoader::Resource kind,
                                                                 std::function<void(bool)> done) {
            started << kind;
            pending << done;
        };
        server->route(kScript, TestHttpResponse::text(goodProperties(), 200, "application/json"));
        AP* ap = startOnce(writeAccountFile(base()));
        QVERIFY(ap);
        int homepageUpdates = 0;
        ap->homepageUpdated.add([&] { ++homepageUpdates; });
        // This round completes and raises updates to 2, but starts no download, because one of
        // each kind is still running.
        ap->getAppProperties();  // while both downloads still run
        // The update count marks the end of a round here, since appPropertiesSet was already seen
        // true in the first one.
        QVERIFY(QTest::qWaitFor([this] { return updates == 2; }, 5000));
        QCOMPARE(started.size(), 2);
        pending[0](true);  // the home page changed
        pending[1](false);
        // The order in which the two kinds start is left open. If the home page came first it got
        // the true and is announced once; otherwise the true went to the other kind and the home
        // page reported no change.
        QCOMPARE(homepageUpdates, started[0] == AppPropertiesLoader::Resource::Homepage ? 1 : 0);
        // With both earlier downloads finished, this round starts one of each kind again: 2 + 2 =
        // 4.
        ap->getAppProperties();
        QVERIFY(QTest::qWaitFor([this] { return updates == 3; }, 5000));
        QCOMPARE(started.size(), 4);
        // Developer mode fetches the home page again, unless one is running.
        ap->setInDevMode(true);
        ap->setInDevMode(false);
        QCOMPARE(started.size(), 4);
        pending[2](false);
        pending[3](false);
        // Nothing is running any more, so switching developer mode on now starts exactly one
        // download, the fifth, and it is the home page.
        ap->setInDevMode(true);
        QCOMPARE(started.size(), 5);
        QCOMPARE(started.last(), AppPropertiesLoader::Resource::Homepage);
    }

    // Only /properties has a route here. The portal URL ending in /server shows that the answer
    // was applied as one from the script would be.
    void hostInterfaceUsesProperties() {
        server->route("/properties", TestHttpResponse::text(goodProperties(), 200, "application/json"));
        AP* ap = startOnce(writeAccountFile(base(), true));
        QVERIFY(ap);
        QCOMPARE(server->requestCount("/properties"), 1);
        QCOMPARE(ap->portalUrl.get(), QStringLiteral("http://portal.invalid/server"));
    }

    void laterStartWithoutServerAppliesStoredCopy() {
        server->route(kScript, TestHttpResponse::text(goodProperties(), 200, "application/json"));
        // Kept in a variable because the second start needs the same file after the server, and
        // with it base(), is gone.
        const QString account = writeAccountFile(base());
        QVERIFY(startOnce(account));
        server.reset();  // the publisher is gone
        // Replaces the running reader but keeps its store, so the next start finds the copy saved
        // by the first.
        fx.restart();
        fx.catalogueLoads = 0;
        updates = 0;
        AP* ap = startOnce(account);
        QVERIFY(ap);
        // The account file names the /account portal, so finding /server shows that the stored
        // copy was applied over it.
        QCOMPARE(ap->portalUrl.get(), QStringLiteral("http://portal.invalid/server"));
        QCOMPARE(ap->autoDeleteOptions.get(), QList<int>({-1, 7, 14, 30}));
        QCOMPARE(updates, 1);
        QCOMPARE(fx.catalogueLoads, 1);
    }

    // With neither a server nor a stored copy the start still has to finish: the account file's
    // portal stays, the catalogue loads once, one update is sent and nothing is written to the
    // store.
    void firstStartOfflineStillLoadsCatalogue() {
        // The address has to be read while the server exists. Afterwards it names a port on which
        // nobody listens.
        const QString url = base();
        server.reset();
        AP* ap = startOnce(writeAccountFile(url));
        QVERIFY(ap);
        QCOMPARE(ap->portalUrl.get(), QStringLiteral("http://portal.invalid/account"));  // the account file's
        QCOMPARE(fx.catalogueLoads, 1);
        QCOMPARE(updates, 1);
        QVERIFY(!ap->appPropertiesStore->value(AppPropertiesLoader::STORE_KEY).isValid());
    }

    // Each row is an answer that must be refused, as status, body and whether the connection is
    // dropped.
    void badAnswerKeepsStoredCopy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        // The body is complete and valid but names another portal, so a loader that ignored the
        // status would store it and show /error.
        QTest::newRow("HTTP 500 with JSON body") << 500 << goodProperties("http://portal.invalid/error") << false;
        QTest::newRow("HTTP 404 page") << 404 << QByteArray("<html>not found</html>") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<?php fatal error") << false;
        // The first 40 bytes of a good answer end inside the document, so parsing has to fail.
        QTest::newRow("truncated JSON") << 200 << goodProperties().left(40) << false;
        QTest::newRow("JSON without app_properties") << 200 << QByteArray(R"({"error":"maintenance"})") << false;
        QTest::newRow("JSON array") << 200 << QByteArray("[1,2,3]") << false;
        QTest::newRow("empty body") << 200 << QByteArray() << false;
        QTest::newRow("connection dropped") << 200 << QByteArray() << true;
    }
    // The first start stores a good answer and the second gets the bad one. Afterwards the stored
    // text must be the same as before, and its values must be the ones in use.
    void badAnswerKeepsStoredCopy() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        server->route(kScript, TestHttpResponse::text(goodProperties(), 200, "application/json"));
        const QString account = writeAccountFile(base());
        QVERIFY(startOnce(account));
        const QString before = storedJson();

        // The content type says JSON in every row, so a refusal has to come from the status, the
        // body or the connection.
        TestHttpResponse bad = TestHttpResponse::text(body, status, "application/json");
        bad.drop = drop;
        // Routing the same path again replaces the good answer for the second start.
        server->route(kScript, bad);
        fx.restart();
        fx.catalogueLoads = 0;
        AP* ap = startOnce(account);
        QVERIFY(ap);
        QVERIFY(server->requestCount(kScript) >= 2);  // Qt resends once after a dropped connection
        QCOMPARE(storedJson(), before);
        QCOMPARE(ap->portalUrl.get(), QStringLiteral("http://portal.invalid/server"));  // from the stored copy
        QCOMPARE(fx.catalogueLoads, 1);
    }

    // The start is written out here instead of calling startOnce(), because the test has to step
    // in between the request and its answer, which the server holds back for 300 ms.
    void activationWhileOutstandingRestartsOnce() {
        TestHttpResponse slow = TestHttpResponse::text(goodProperties(), 200, "application/json");
        slow.delayMs = 300;
        server->route(kScript, slow);
        qputenv("KELBRIN_ACCOUNT_FILE", writeAccountFile(base()).toUtf8());
        AP* ap = AP::i();
        ap->appPropertiesUpdated.add([this] { ++updates; });
        ap->accountConfig();
        // Waits until the request has reached the server, so that the next call really meets an
        // outstanding one.
        QVERIFY(QTest::qWaitFor([this] { return server->requestCount(kScript) == 1; }, 5000));
        ap->getAppProperties();  // an activation while the first request is outstanding
        QVERIFY(QTest::qWaitFor([ap] { return ap->appPropertiesSet; }, 5000));
        // Twice the server's delay, so a second round begun by the extra call would have had time
        // to finish and raise updates to 2.
        QTest::qWait(600);
        QCOMPARE(updates, 1);
        QCOMPARE(fx.catalogueLoads, 1);
        // A later activation repeats the whole sequence.
        ap->getAppProperties();
        QVERIFY(QTest::qWaitFor([this] { return updates == 2; }, 5000));
        QCOMPARE(fx.catalogueLoads, 2);
        // The rating prompt was set up twice; one activation counts one launch.
        auto* prompt = static_cast<RecordingRatingPrompt*>(RatingPrompt::instance());
        QCOMPARE(prompt->setups.size(), 2);
        Runtime::fireActivate();
        QCOMPARE(prompt->launches, 1);
    }

    // Until accountConfig() has run there is no address to ask, so the call has to return without
    // creating a request.
    void getAppPropertiesBeforeAccountFileDoesNothing() {
        AP::i()->getAppProperties();
        QVERIFY(!AppPropertiesLoader::request());
    }

    // Each row gives the JSON of the app's own block, the member of AP to read afterwards and its
    // expected value. Many rows fix the difference between a JSON boolean and the text "true" or
    // "false", which the members do not treat alike.
    void members_data() {
        QTest::addColumn<bool>("android");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* tag, bool android, const char* block, const char* name, const QVariant& v) {
            QTest::newRow(tag) << android << QString::fromUtf8(block) << QString::fromLatin1(name) << v;
        };
        // members() sets this to true beforehand. A JSON false does not change it, and only the
        // text "false" in the next row switches it off.
        row("JSON false leaves music player", false, R"({"musicPlayerEnabled":false})", "musicPlayerEnabled", true);
        row("text false sets music player off", false, R"({"musicPlayerEnabled":"false"})", "musicPlayerEnabled", false);
        row("picker slider JSON true gives false", false, R"({"usePagePickerSlider":true})", "usePagePickerSlider", false);
        row("picker slider text true gives true", false, R"({"usePagePickerSlider":"true"})", "usePagePickerSlider", true);
        // The host starts as https and the plug-in path as http, so the kts_tls rows can show that
        // a false value never turns https back into http and that a true one lifts http to https.
        row("kts_tls JSON false keeps host", false, R"({"kts_tls":false})", "host", "https://secure.invalid");
        row("kts_tls text false never leaves https", false, R"({"kts_tls":"false"})", "host", "https://secure.invalid");
        row("kts_tls true moves to https", false, R"({"kts_tls":"true"})", "bxpluginPath", "https://plain.invalid/bx/");
        row("kts_tls 1 goes https", false, R"({"kts_tls":1})", "bxpluginPath", "https://plain.invalid/bx/");
        // Only the plug-in path moves to https; the script URL built from it earlier keeps http.
        row("kts_tls keeps the script URL", false, R"({"kts_tls":true})", "appPropertiesScript", "http://plain.invalid/bx/get_app_properties.php");
        row("auto delete options", false, R"({"auto_delete_options":[7,14,30]})", "autoDeleteOptions", "-1,7,14,30");
        // Without the member the list stays empty; the leading -1 is added only to a list that the
        // server sent.
        row("no auto delete options", false, R"({})", "autoDeleteOptions", "");
        row("autoOpenPub on desktop", false, R"({"autoOpenPub":true})", "autoOpenPub", true);
        row("autoOpenPub never on android", true, R"({"autoOpenPub":true})", "autoOpenPub", false);
        row("desktop portal wins on desktop", false, R"({"portal_url":"p","desktop_portal_url":"d"})", "portalUrl", "d");
        row("desktop portal ignored on android", true, R"({"portal_url":"p","desktop_portal_url":"d"})", "portalUrl", "p");
        row("updateURLDebug wins", false, R"({"updateURLDebug":"dbg","updateURL":"rel"})", "updateURL", "dbg");
        // The percentage may come as text or as a number, and 50 becomes 50 / 100 = 0.5 either
        // way.
        row("watermark alpha text", false, R"({"watermark_alpha_percent":"50"})", "watermarkAlpha", 0.5);
        row("watermark alpha number", false, R"({"watermark_alpha_percent":50})", "watermarkAlpha", 0.5);
        row("KTS server type", false, R"({"PubServerType":"KTS"})", "usingAllEntities", true);
        row("flurry air wins", false, R"({"flurryandroid":"a","flurryandroidair":"b"})", "flurryId", "b");
        // Both names set the same member, so the text "false" of the second overrides the true of
        // the first.
        row("annotations: later member wins", false, R"({"annotationEnabled":true,"is_using_annotations":"false"})", "annotationEnabled", false);
        // The text is split at the comma alone, so the second address keeps its leading space.
        row("diagnostic e-mails split", false, R"({"diagnostic_email_list":"a@x, b@y"})", "diagnosticEmails", "a@x| b@y");
        row("page turners only on desktop", true, R"({"usePageTurners":true})", "usePageTurners", false);
        // These parts run from 0 to 255, unlike the fractions of link_color. The text "255" gives
        // 0xFF, the number 16 gives 0x10 and the missing blue gives 0, together 0xFF1000.
        row("brand colour from server", false, R"({"main_brandable_color":{"red":"255","green":16}})", "BRAND_COLOR", quint32(0xFF1000));
    }
    void members() {
        QFETCH(bool, android);
        QFETCH(QString, block);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        // Set before AP::i(), so that the instance is already used on the platform the row asks
        // for.
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        AP* ap = AP::i();
        ap->folarioAppID = QStringLiteral("app_id");
        ap->host = QStringLiteral("https://secure.invalid");
        ap->bxpluginPath = QStringLiteral("http://plain.invalid/bx/");
        ap->appPropertiesScript = ap->bxpluginPath + QStringLiteral("get_app_properties.php");
        ap->musicPlayerEnabled.set(true);
        // The block's name has to equal the folarioAppID set above, or the loader would not find
        // it.
        const QJsonObject root{{"app_properties", QJsonObject{{"app_id", QJsonDocument::fromJson(block.toUtf8()).object()}}}};
        AppPropertiesLoader::apply(ap, root);

        QVariant actual;
        if (name == "musicPlayerEnabled") actual = ap->musicPlayerEnabled.get();
        if (name == "usePagePickerSlider") actual = ap->usePagePickerSlider.get();
        if (name == "host") actual = ap->host;
        if (name == "bxpluginPath") actual = ap->bxpluginPath;
        if (name == "appPropertiesScript") actual = ap->appPropertiesScript;
        if (name == "autoOpenPub") actual = ap->autoOpenPub;
        if (name == "portalUrl") actual = ap->portalUrl.get();
        if (name == "updateURL") actual = ap->updateURL;
        if (name == "watermarkAlpha") actual = ap->watermarkAlpha;
        if (name == "usingAllEntities") actual = ap->usingAllEntities;
        if (name == "flurryId") actual = ap->flurryId;
        if (name == "annotationEnabled") actual = ap->annotationEnabled.get();
        if (name == "diagnosticEmails") actual = ap->diagnosticEmails.join('|');
        if (name == "usePageTurners") actual = ap->usePageTurners.get();
        if (name == "BRAND_COLOR") actual = Colors::BRAND_COLOR.get();
        if (name == "autoDeleteOptions") {
            QStringList s;
            for (int v : ap->autoDeleteOptions.get()) s << QString::number(v);
            actual = s.join(',');
        }
        // A row naming a member that has no line above leaves actual invalid and fails here,
        // instead of comparing an empty value. A new name in members_data() needs a line of its
        // own.
        QVERIFY2(actual.isValid(), qPrintable(name));
        // The comparison follows the type of the expected value, because QCOMPARE needs both sides
        // alike. Doubles are compared with its usual small tolerance, and lists arrive here as
        // joined text.
        if (expected.typeId() == QMetaType::Bool)
            QCOMPARE(actual.toBool(), expected.toBool());
        else if (expected.typeId() == QMetaType::Double)
            QCOMPARE(actual.toDouble(), expected.toDouble());
        else if (expected.typeId() == QMetaType::UInt)
            QCOMPARE(actual.toUInt(), expected.toUInt());
        else
            QCOMPARE(actual.toString(), expected.toString());
    }

    // The member is added to the plug-in path, and only a picture below that path may be loaded.
    void slideshowMarkupPicture_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("below the script path") << "/bxplugin/images/ss.png" << true;
        QTest::newRow("other host") << "@evil.invalid/images/ss.png" << false;
        // Resolving the dots would lead to the picture the server does have, so the path itself
        // has to be refused.
        QTest::newRow("dot-dot") << "bxplugin/../images/ss.png" << false;
        // The server delivers this file, but its content cannot be decoded as an image.
        QTest::newRow("not a picture") << "bxplugin/images/text.txt" << false;
    }
    void slideshowMarkupPicture() {
        QFETCH(QString, member);
        QFETCH(bool, loaded);
        QImage png(4, 4, QImage::Format_ARGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        png.save(&buf, "PNG");
        server->route("/images/ss.png", TestHttpResponse::text(bytes, 200, "image/png"));
        server->route("/images/text.txt", TestHttpResponse::text("hello"));
        AP* ap = AP::i();
        ap->bxpluginPath = base();  // no trailing "/": "@host" would otherwise name another server
        const QJsonObject root{{"app_properties", QJsonObject{{"slideshow_markup_image", member}}}};
        AppPropertiesLoader::apply(ap, root);
        // A fixed wait, because a refused member gives no signal to wait for.
        QTest::qWait(300);
        QCOMPARE(!ap->slideshowMarkupBitmapData.isNull(), loaded);
        // The folder may exist only after a successful load, so refused members leave no trace in
        // the storage either.
        QCOMPARE(QDir(Runtime::storagePath(C::ALT_MARKUP_IMAGE_FOLDER)).exists(), loaded);
        if (loaded) QCOMPARE(ap->slideshowMarkupBitmapData.pixelColor(1, 1), QColor(Qt::red));
    }

    // There is no app block here, so the global colours have to be applied without one. Only
    // goto_color is sent; the link colour and its alpha keep their defaults.
    void globalColours() {
        AP* ap = AP::i();
        AppPropertiesLoader::apply(ap, QJsonDocument::fromJson(
                                           R"({"app_properties":{"goto_color":{"red":1,"green":0,"blue":0,"alpha":0.5}}})")
                                           .object());
        QCOMPARE(ap->gotoColor, quint32(0xFF0000));
        QCOMPARE(ap->gotoAlpha, 0.5);
        QCOMPARE(ap->linkColor, quint32(0xFF0000));  // default kept
        QCOMPARE(ap->linkAlpha, 0.7);
    }
};

QTEST_MAIN(TestAppProperties)
#include "tst_appproperties.moc"
