// Usage records and sessions as they reach the analytics proxy and the
// device's usage-analytics service.
#include <QtTest>
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "TestHttpServer.h"
#include "platform/device/UsageAnalyticsService.h"
#include "readerlibrary/analytics/AmazonAnalyticsRequestBody.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/DeviceId.h"

// Drives the analytics calls against a local HTTP server and a recording usage service, then
// checks the JSON and the recorded calls that come out. The server listens once for the whole run,
// while init() gives each case fresh settings, an empty request list and a new recorder that is
// not yet installed. Records arrive asynchronously, so cases poll proxyBodies() for an expected
// count before reading them. That count includes the start and stop records of the session, and
// waiting for it also keeps late records out of the next case.
class TestAnalytics : public QObject {
    Q_OBJECT
    QTemporaryDir m_storage;
    TestHttpServer m_server;
    std::shared_ptr<RecordingUsageAnalyticsService> m_flurry;

    // Keeps just the bodies posted to the proxy path, in order of arrival. A body that is not a
    // JSON object becomes an empty object but still counts towards the size.
    QList<QJsonObject> proxyBodies() const {
        QList<QJsonObject> out;
        for (const auto& r : m_server.requests())
            if (r.path == "/prod/AnalyticsProxy") out << QJsonDocument::fromJson(r.body).object();
        return out;
    }
    // Reads the first entry of the events array, which suffices because these cases expect one
    // request per record. Missing keys yield empty objects instead of failing, so a malformed body
    // shows up as an empty event type.
    static QJsonObject event(const QJsonObject& body) {
        return body["payload"].toObject()["events"].toArray().first().toObject();
    }
    // The two numbers differ on purpose: 2 is expected inside IssuePage, while an audio record
    // reports 10 as its Page. A mix-up of the two would therefore show.
    AnalyticsPage page() const {
        return AnalyticsPage{"g-17", "Morning Edition", "", "Sport", 2, 10};
    }

private slots:
    void initTestCase() { QVERIFY(m_server.listen()); m_server.route("/prod/AnalyticsProxy", TestHttpResponse::text("{}")); }
    void init() {
        Runtime::resetForTests();
        Runtime::setStorageDirectory(m_storage.path());
        LocalStore::resetAllForTests();
        // The temporary directory is shared by all cases, so files written by one would otherwise
        // still be there for the next.
        QFile::remove(LocalStore::filePathFor("rzstore"));  // no device id from an earlier case
        DeviceId::resetForTests();
        AnalyticsEvent::resetForTests();
        m_server.clearRequests();
        AP* ap = AP::i();
        ap->amazonAnalyticsAppId = "app-42";
        ap->flurryId.clear();
        ap->appName = "Kelbrin";
        ap->appVersion = "3.1.0";
        ap->appID = "de.kelbrin.reader";
        ap->currentUserLanguage = "de_DE";
        AmazonAnayticsRequest::setEndpointBase(m_server.url("/").toString());
        m_flurry = std::make_shared<RecordingUsageAnalyticsService>();
        // Cases start without a usage service; one that wants the recorder installs m_flurry
        // itself.
        UsageAnalyticsService::install(nullptr);
    }

    void sessionAndEventsReachTheProxy() {
        DeviceId::init();
        AnalyticsEvent::startSession();
        AnalyticsEvent::pageViewed(page(), 4200, "landscape");
        AnalyticsEvent::gotoClick(page(), "Sport:12:extra");
        AnalyticsEvent::endSession();
        // Four records: session start, page view, goto click and session stop.
        QTRY_COMPARE(proxyBodies().size(), 4);
        QList<QJsonObject> bodies = proxyBodies();
        // Requests may arrive in any order: index them by event type.
        QMap<QString, QJsonObject> byType;
        for (const auto& b : bodies) byType[event(b)["eventType"].toString()] = b;
        // QMap returns its keys sorted by character code, and the underscore comes after the
        // capital letters, so the two _system types are last.
        QCOMPARE(byType.keys(), QStringList({"GOTO_CLICK", "PAGE_VIEWED", "_system.start", "_system.stop"}));

        const QJsonObject start = event(byType["_system.start"]);
        QVERIFY(start["attributes"].toObject().isEmpty());
        QCOMPARE(start["version"].toString(), QString("v2.0"));
        const QString sessionId = start["session"].toObject()["id"].toString();
        QCOMPARE(sessionId.size(), 36);
        // Matches a form such as 20240131T08:05:09.123Z: no dashes in the date, but colons in the
        // time and exactly three millisecond digits.
        QVERIFY(QRegularExpression("^\\d{8}T\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(start["timestamp"].toString()).hasMatch());

        const QJsonObject viewed = event(byType["PAGE_VIEWED"]);
        const QJsonObject a = viewed["attributes"].toObject();
        QCOMPARE(viewed["session"].toObject()["id"].toString(), sessionId);
        // Numbers must travel as JSON strings: toString() on a JSON number gives an empty string,
        // so this also checks the type.
        QCOMPARE(a["duration"].toString(), QString("4200"));
        QCOMPARE(a["Page"].toString(), QString("2"));
        // Name, an empty part, section, page number and the orientation passed in, joined by bars.
        // The empty third field of page() keeps its place, hence the double bar.
        QCOMPARE(a["IssuePage"].toString(), QString("Morning Edition||Sport|2|landscape"));
        QCOMPARE(a["PageOrientation"].toString(), QString("portrait"));
        // toLongLong() returns 0 for text that is not a number, so this check covers both presence
        // and format.
        QVERIFY(a["epochts"].toString().toLongLong() > 0);
        QVERIFY(!a.contains("Sessionid"));
        QCOMPARE(event(byType["GOTO_CLICK"])["attributes"].toObject()["GoToPage"].toString(), QString("12"));
        QCOMPARE(event(byType["_system.stop"])["session"].toObject()["id"].toString(), sessionId);

        const QJsonObject ctx = byType["PAGE_VIEWED"]["client_context"].toObject();
        QCOMPARE(ctx["client"].toObject()["client_id"].toString(), *DeviceId::id());
        QCOMPARE(ctx["client"].toObject()["app_version_code"].toString(), QString("3.1.0"));
        QCOMPARE(ctx["env"].toObject()["platform"].toString(), QString("linux"));
        // A null QString equals an empty one, so this passes for an empty model and for an absent
        // one.
        QCOMPARE(ctx["env"].toObject()["model"].toString(), QString(""));
        QCOMPARE(ctx["env"].toObject()["locale"].toString(), QString("de_DE"));
        QCOMPARE(ctx["services"].toObject()["mobile_analytics"].toObject()["app_id"].toString(), QString("app-42"));
        QVERIFY(m_server.requests().first().header("content-type").startsWith("application/json"));
    }

    // The default log names the usage events but never carries the device
    // identifier: neither when it is made nor inside an event.
    void theDefaultLogKeepsTheDeviceIdentifierOut() {
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // but it can reach a static local.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
        // Runs after the handler is installed, so that messages logged while the identifier is
        // made are captured too.
        DeviceId::init();
        AnalyticsEvent::startSession();
        PublicationModel issue;
        issue.setGuid("g-17");
        issue.setName("Morning Edition");
        AnalyticsEvent::issueDownload(issue);
        AnalyticsEvent::pageViewed(page(), 4200, "landscape");
        // The records reach the proxy before the next case counts requests.
        QTRY_COMPARE(proxyBodies().size(), 3);
        qInstallMessageHandler(previous);
        const QString id = DeviceId::id().value_or(QString());
        // Every string contains the empty string, so an empty id would make the loop below reject
        // the first line for the wrong reason.
        QVERIFY(!id.isEmpty());
        // Guards against an empty pass: with no captured lines the loop would find nothing to
        // reject.
        bool named = false;
        for (const QString& l : lines) {
            QVERIFY2(!l.contains(id, Qt::CaseInsensitive), qPrintable(l));
            named = named || l.contains("ISSUE_DOWNLOAD");
        }
        QVERIFY(named);
    }

    void nothingIsSentWithoutAnApplicationId() {
        AP::i()->amazonAnalyticsAppId.clear();
        AnalyticsEvent::startSession();
        AnalyticsEvent::urlClick(page(), "https://example.org/");
        AnalyticsEvent::endSession();
        // There is no arrival to poll for, so the event loop runs for a fixed time in which a
        // stray request could come in.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(!AP::i()->amazonAnalyticsSession);
    }

    void aQuickReactivationKeepsTheCloudSession() {
        AnalyticsEvent::startSession();
        const auto first = AP::i()->amazonAnalyticsSession;
        AnalyticsEvent::resumeSession();
        QCOMPARE(AP::i()->amazonAnalyticsSession, first);
        // Just the start record: resuming sends none. A late extra one would upset the total of
        // three below, made up of start, stop and start.
        QTRY_COMPARE(proxyBodies().size(), 1);
        AnalyticsEvent::endSession();
        AnalyticsEvent::startSession();
        QVERIFY(AP::i()->amazonAnalyticsSession != first);
        QTRY_COMPARE(proxyBodies().size(), 3);
    }

    void pageNumbersOfAudioAndDownloadRecords() {
        AnalyticsEvent::startSession();
        AnalyticsEvent::audioPlayed(page(), "Theme", 900);
        PublicationModel issue;
        issue.setGuid("g-17");
        issue.setName("Morning Edition");
        AnalyticsEvent::issueDownload(issue);  // no position, no device id
        QTRY_COMPARE(proxyBodies().size(), 3);
        QMap<QString, QJsonObject> attrs;
        for (const auto& b : proxyBodies()) attrs[event(b)["eventType"].toString()] = event(b)["attributes"].toObject();
        QCOMPARE(attrs["AUDIO_PLAYED"]["Page"].toString(), QString("10"));
        // Sections count from zero, so in "Morning Edition||Sport|2|..." index 3 is the page
        // number.
        QCOMPARE(attrs["AUDIO_PLAYED"]["IssuePage"].toString().section('|', 3, 3), QString("2"));
        // 500 lies outside the range of real coordinates, so it cannot be mistaken for a position.
        QCOMPARE(attrs["ISSUE_DOWNLOAD"]["Latitude"].toString(), QString("500"));
        QCOMPARE(attrs["ISSUE_DOWNLOAD"]["Longitude"].toString(), QString("500"));
        // DeviceId::init() is not called in this case, so the record carries the text "undefined"
        // as its user.
        QCOMPARE(attrs["ISSUE_DOWNLOAD"]["UserID"].toString(), QString("undefined"));
        QCOMPARE(attrs["ISSUE_DOWNLOAD"]["AppVersion"].toString(), QString("3.1.0"));
    }

    void forcedVideoRecordKeepsNamesAsText() {
        AnalyticsEvent::startSession();
        // The names contain %1 and %2, which chained QString::arg() calls would take for
        // placeholders and replace. They must come through unchanged.
        AnalyticsMarkup markup{AnalyticsPage{"g-17", "Week %2 Special", "", "Sport", 3, 11}, "clip %1", ""};
        AnalyticsEvent::videoForceMarkup(markup, 14, 99);
        QTRY_COMPARE(proxyBodies().size(), 2);
        QJsonObject attrs;
        for (const auto& b : proxyBodies())
            if (event(b)["eventType"] == "VIDEO_FORCEMARKUP") attrs = event(b)["attributes"].toObject();
        QCOMPARE(attrs["mdata"].toString(), QString("pubname::Week %2 Special|pagenumber::3|vidname::clip %1|playtime::14"));
        QCOMPARE(attrs["duration"].toString(), QString("14"));
    }

    void attributeCleaning_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sent");
        // Only the first semicolon turns into a space; later ones stay.
        QTest::newRow("two semicolons") << QVariant("a;b;c") << "a b;c";
        QTest::newRow("none") << QVariant("plain") << "plain";
        QTest::newRow("number") << QVariant(12) << "12";
        // An invalid QVariant is sent as the text "null", not as an empty string.
        QTest::newRow("null") << QVariant() << "null";
    }
    void attributeCleaning() {
        QFETCH(QVariant, value);
        QFETCH(QString, sent);
        QCOMPARE(AnalyticsEvent::cleanAttributes({{"k", value}}).value("k").toString(), sent);
    }

    void goToPage_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("page");
        QTest::newRow("section and page") << "Sport:12" << "12";
        // The page is the part between the first and second colon; anything after that is dropped.
        QTest::newRow("second colon") << "Sport:12:4" << "12";
        QTest::newRow("no colon") << "12" << "undefined";
    }
    void goToPage() {
        QFETCH(QString, target);
        QFETCH(QString, page);
        QCOMPARE(AnalyticsEvent::goToPageOf(target), page);
    }

    void usageServiceGetsSessionIdsButTheCloudDoesNot() {
        UsageAnalyticsService::install(m_flurry);
        AP::i()->flurryId = "FLURRY-KEY";
        AnalyticsEvent::startSession();  // no device id yet: the user id follows later
        const QString firstSession = AP::i()->flurrySessionId;
        AnalyticsEvent::resumeSession();
        QVERIFY(AP::i()->flurrySessionId != firstSession);
        // Resuming changes the session id but must not start the service a second time.
        QCOMPARE(m_flurry->calls.count("start:FLURRY-KEY"), 1);
        DeviceId::init();
        // The service started before an identifier existed, so DeviceId::init() has to pass the
        // user id on afterwards.
        QVERIFY(m_flurry->calls.contains("user:" + *DeviceId::id()));
        AnalyticsEvent::pushUrlVisited(7);
        QCOMPARE(m_flurry->events.last().second.value("Sessionid").toString(), AP::i()->flurrySessionId);
        AnalyticsEvent::endSession();
        QVERIFY(AP::i()->flurrySessionId.isEmpty());
        AnalyticsEvent::pushUrlVisited(8);
        // Had the second visit not been recorded, last() would still be the first one with its old
        // session id, and this would fail.
        QCOMPARE(m_flurry->events.last().second.value("Sessionid").toString(), QString());
        // Start, the first visit and stop make three. The lower bound leaves open whether the
        // visit after the session's end is sent as well.
        QTRY_VERIFY(proxyBodies().size() >= 3);
        for (const auto& b : proxyBodies()) QVERIFY(!event(b)["attributes"].toObject().contains("Sessionid"));
    }
};

// Runs the cases with a QCoreApplication, so no display is needed but the event loop that the
// network code relies on is there.
QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
