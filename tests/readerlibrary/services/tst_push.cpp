// Push registration with the hub, and links of tapped push messages.
#include <QtTest>
#include "platform/core/LocalStore.h"
#include "platform/device/PushMessaging.h"
#include "platform/core/Runtime.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/device/UsageAnalyticsService.h"
#include "TestHttpServer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/DeviceId.h"
#include "readerlibrary/push/GCMService.h"

// Runs the push service against a scripted messaging object and a local server acting as the hub.
// A token, known at the start or delivered later, is posted as a form, and the stored "tokenSent"
// flag follows the hub's answer. The second half fires application invocations with "push:"
// arguments and checks which tab shows the link and which usage event is recorded. Service, store
// and settings are shared state, so init() rebuilds them before each test.
class TestPush : public QObject {
    Q_OBJECT
    QTemporaryDir m_storage;
    TestHttpServer m_server;
    // Not owned: it points at the object last handed out by the factory, so use it only after the
    // test has called GCMService::getInstance().
    ScriptedPushMessaging* m_push = nullptr;
    // Read when the factory runs, so a test sets it before the first getInstance(). Empty means
    // that no token is known yet.
    QString m_startToken;
    // The route reads this at each request, so a test can change the hub's answer without
    // registering the route again.
    int m_hubStatus = 200;
    std::shared_ptr<RecordingUsageAnalyticsService> m_usage;

    void installPush() {
        PushMessaging::setFactory([this](const QString&) {
            auto p = std::make_unique<ScriptedPushMessaging>();
            p->token = m_startToken;
            // The pointer is noted before ownership passes to the caller with the return.
            m_push = p.get();
            return p;
        });
    }
    QUrlQuery lastForm() const {
        // last() needs a non-empty list, so wait for a request before calling this.
        return QUrlQuery(QString::fromUtf8(m_server.requests().last().body));
    }
    // The flag is set after the hub's answer has been handled, later than the request is counted
    // by the server, so tests expecting it poll for it.
    static bool tokenSent() { return LocalStore::named("rzstore")->value("tokenSent").toBool(); }

private slots:
    void initTestCase() {
        QVERIFY(m_server.listen());
        m_server.route("/hub/register.php", [this](const TestHttpRequestRecord&) {
            return TestHttpResponse::text("ok", m_hubStatus);
        });
        // Without an animation, view changes do not hold up the tests.
        ViewTransition::setDefaultDuration(0);
    }
    void init() {
        Runtime::resetForTests();
        Runtime::setStorageDirectory(m_storage.path());
        LocalStore::resetAllForTests();
        QFile::remove(LocalStore::filePathFor("rzstore"));
        DeviceId::resetForTests();
        GCMService::resetForTests();
        m_server.clearRequests();
        m_startToken.clear();
        m_hubStatus = 200;
        AP* ap = AP::i();
        ap->tokenRegistrationUrl = m_server.url("/hub/register.php").toString();
        // The '&' and '=' are there on purpose: sent unencoded, the value would end at
        // "de.kelbrin" and "reader=1" would become a form field of its own.
        ap->appStoreID = "de.kelbrin&reader=1";
        ap->qvStyle = false;
        // The form carries the device identifier and the first test dereferences it, so it has to
        // exist before the service starts.
        DeviceId::init();
        installPush();
        // Usage records of followed links are read from the device's usage service.
        m_usage = std::make_shared<RecordingUsageAnalyticsService>();
        UsageAnalyticsService::install(m_usage);
        ap->flurryId = "FLURRY-KEY";
    }
    void cleanup() {
        PushMessaging::setFactory({});
        UsageAnalyticsService::install(nullptr);
        // AP::i() is shared by all tests, so the key set in init() is taken back here.
        AP::i()->flurryId.clear();
    }
    QStringList usageEvents() const {
        QStringList out;
        // An event "PUSH_URL_VISITED" with message_id 5 becomes "PUSH_URL_VISITED:5", so one
        // comparison covers name, number and order.
        for (const auto& [name, attributes] : m_usage->events)
            out << name + ":" + attributes.value("message_id").toString();
        return out;
    }

    void firstStartRegistersThenSendsTheToken() {
        auto* service = GCMService::getInstance();
        QCOMPARE(m_push->registrationRequests, 1);
        QVERIFY(!service->theID());
        // Starting without a token only asks for registration; the hub hears nothing until a token
        // is delivered.
        QCOMPARE(m_server.requestCount(), 0);
        m_push->deliverRegistration("tok+en/1=");
        QCOMPARE(service->theID().value_or(""), QString("tok+en/1="));
        QTRY_COMPARE(m_server.requestCount("/hub/register.php"), 1);
        QTRY_VERIFY(tokenSent());
        const auto req = m_server.requests().last();
        QCOMPARE(req.method, QByteArray("POST"));
        // Every value is percent-encoded: '+', '/', '=' and '&' arrive intact.
        const QUrlQuery form = lastForm();
        QCOMPARE(form.queryItemValue("aws_type", QUrl::FullyDecoded), QString("GCM"));
        QCOMPARE(form.queryItemValue("token", QUrl::FullyDecoded), QString("tok+en/1="));
        QCOMPARE(form.queryItemValue("app_bundle_id", QUrl::FullyDecoded), QString("de.kelbrin&reader=1"));
        QCOMPARE(form.queryItemValue("device_id", QUrl::FullyDecoded), *DeviceId::id());
        QVERIFY(m_push->vibrate() && m_push->foregroundNotifications());
    }

    void laterStartsSendTheKnownTokenAtOnce() {
        m_startToken = "known-token";
        auto* service = GCMService::getInstance();
        // A token known at the start makes a new registration unnecessary, yet it is still posted
        // to the hub.
        QCOMPARE(m_push->registrationRequests, 0);
        QCOMPARE(service->theID().value_or(""), QString("known-token"));
        QTRY_COMPARE(m_server.requestCount("/hub/register.php"), 1);
    }

    void aFailedAnswerDoesNotCountAsSent() {
        m_hubStatus = 500;
        m_startToken = "known-token";
        GCMService::getInstance();
        QTRY_COMPARE(m_server.requestCount("/hub/register.php"), 1);
        // The request being counted does not mean its answer was handled. The wait gives a wrongly
        // set flag time to show.
        QTest::qWait(100);
        QVERIFY(!tokenSent());
    }

    void theTokenIsNeverLoggedInFull() {
        // A message handler is a plain function pointer, so the lambda cannot capture; a static
        // list is reachable without capturing.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& msg) { lines << msg; });
        m_startToken = "secret-start-token-0001";
        GCMService::getInstance();
        QTRY_COMPARE(m_server.requestCount("/hub/register.php"), 1);
        m_push->deliverRegistration("secret-new-token-0002");
        // A token delivered after the start is posted again, so the count rises from 1 to 2 and
        // both tokens had a chance to be logged.
        QTRY_COMPARE(m_server.requestCount("/hub/register.php"), 2);
        m_push->unregistered.dispatch("secret-new-token-0002");
        QTRY_VERIFY(tokenSent());
        // Restored before the checks, so that their own failure messages do not land in the list
        // being searched.
        qInstallMessageHandler(previous);
        // With no lines at all the loop below would pass without testing anything.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines) {
            QVERIFY2(!line.contains("secret-start-token-0001"), qPrintable(line));
            QVERIFY2(!line.contains("secret-new-token-0002"), qPrintable(line));
        }
    }

    void desktopServiceStaysInert() {
        // Takes out the scripted factory that init() installed, leaving the platform's own push
        // support, which is none on the desktop.
        PushMessaging::setFactory({});
        auto* service = GCMService::getInstance();
        QVERIFY(!service->theID());
        QTest::qWait(50);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void pushedLinkOpensTheBrowserOnTheSelectedTab() {
        TabbedViewNavigatorApplication app;
        auto* first = new ViewNavigator;
        auto* second = new ViewNavigator;
        app.addNavigator(first);
        app.addNavigator(second);
        first->setFirstView([] { return new View; });
        second->setFirstView([] { return new View; });
        // The second tab is selected so that a link opened on the first tab by default would be
        // noticed.
        app.setSelectedIndex(1);
        GCMService::getInstance();
        AppEventHandler::listenToServices();
        // "u" is appended to the short link base and "i" becomes the message_id of the usage
        // event, here "abc12" and 5.
        Runtime::fireInvoke({R"(push:{"u":"abc12","i":5})"});
        QTRY_VERIFY(qobject_cast<UrlView*>(second->activeView()));
        QCOMPARE(second->activeView()->data().toString(), GCMService::shortLinkBase() + "abc12");
        QCOMPARE(app.selectedIndex(), 1);
        QCOMPARE(usageEvents(), QStringList({"PUSH_URL_VISITED:5"}));
    }

    void customerLookHandsTheLinkToTheFirstTab() {
        AP::i()->qvStyle = true;
        TabbedViewNavigatorApplication app;
        auto* first = new ViewNavigator;
        auto* second = new ViewNavigator;
        app.addNavigator(first);
        app.addNavigator(second);
        first->setFirstView([] { return new View; });
        second->setFirstView([] { return new View; });
        app.setSelectedIndex(1);
        // Puts a view above the first one, so that the return of this tab to its first view can be
        // seen at the end.
        second->pushView(new View);
        GCMService::getInstance();
        Runtime::fireInvoke({R"(push:{"u":"xyz","i":9})"});
        // The tab changes during the invocation itself, while the view with the link may follow
        // later and is polled for.
        QCOMPARE(app.selectedIndex(), 0);
        QTRY_COMPARE(first->activeView()->data().toString(), GCMService::shortLinkBase() + "xyz");
        QCOMPARE(second->activeView(), second->firstView());
        QCOMPARE(usageEvents(), QStringList({"PUSH_URL_VISITED:9"}));
    }

    void invocationsThatAreNoPushLinkDoNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("a document") << QStringList({"/home/user/notes.folario"});
        QTest::newRow("info not JSON") << QStringList({"push:not json"});
        // Valid JSON with a message number is not enough: without a link code neither a view nor a
        // usage event may result.
        QTest::newRow("empty link code") << QStringList({R"(push:{"u":"","i":3})"});
    }
    void invocationsThatAreNoPushLinkDoNothing() {
        QFETCH(QStringList, arguments);
        TabbedViewNavigatorApplication app;
        auto* nav = new ViewNavigator;
        app.addNavigator(nav);
        nav->setFirstView([] { return new View; });
        GCMService::getInstance();
        Runtime::fireInvoke(arguments);
        // Opening a view may take a turn of the event loop, so an immediate check could miss one.
        QTest::qWait(20);
        QCOMPARE(nav->activeView(), nav->firstView());
        QVERIFY(m_usage->events.isEmpty());
    }
};

QTEST_MAIN(TestPush)
#include "tst_push.moc"
