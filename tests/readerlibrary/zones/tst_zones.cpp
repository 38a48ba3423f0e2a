// The zone list (records, conversions, loading and its cache) and the zone
// manager (registration, geofence and beacon reports, the closest beacon,
// positions and distances).
#include <QSignalSpy>
#include <QUrlQuery>
#include <cmath>
#include "TestHttpServer.h"
#include "ZonesFixture.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/utils/AccountConfig.h"

namespace {
// Builds the body the list address answers with: an object holding the zones under "locations". No
// zones gives {"locations":[]}, which is a valid answer and not a failure.
QByteArray listBody(const QJsonArray& zones) {
    return QJsonDocument(QJsonObject{{"locations", zones}}).toJson(QJsonDocument::Compact);
}

// Puts a zone list into the cache and has the manager take it up (no
// address, so the load falls back on the cache at once).
void loadFromCache(FolarioZoneManager& m, const QJsonArray& zones) {
    // The cached value has the same outer object as a server answer, kept as a variant map.
    LocalStore::named(FolarioZoneManager::STORE)
        ->setValue(FolarioZoneManager::KEY_ZONE_DATA, QJsonObject{{"locations", zones}}.toVariantMap());
    AP::i()->host.clear();
    // With no request to wait for, the load is over when this returns, so callers send reports
    // straight away.
    m.loadZones();
}

// Builds the services for one manager and keeps plain pointers to them, so a test can still drive
// them after ownership has passed to the manager.
struct Platform {
    FedPositionSource* position = nullptr;
    RecordingGeofences* fences = nullptr;
    ScriptedBeaconService* beacons = nullptr;
    qint64 now = 100000;
    ZonePlatform make() {
        ZonePlatform p;
        auto pos = std::make_unique<FedPositionSource>();
        auto f = std::make_unique<RecordingGeofences>();
        auto b = std::make_unique<ScriptedBeaconService>();
        // Unlike the geofences, beacon regions do not confirm by themselves; a test sends
        // monitoringStarted when it wants the registration to go on.
        b->reportStarted = false;
        // The pointers are taken before the moves below, which leave the local unique_ptrs empty.
        position = pos.get();
        fences = f.get();
        beacons = b.get();
        p.position = std::move(pos);
        p.geofences = std::move(f);
        p.beacons = std::move(b);
        // The clock reads now at the time of the call, so a test lets time pass by adding to now.
        p.clockMs = [this] { return now; };
        return p;
    }
};

BeaconReading beacon(const QString& uuid, int major, int minor, const QString& proximity, double accuracy) {
    return BeaconReading{uuid, major, minor, proximity, accuracy};
}
}  // namespace

// Most tests follow one path: choose the runtime platform, create a manager from Platform::make,
// load zones through the cache, dispatch reports on the services, and then look at the current
// zone, the count of changes and the posted messages. Tests of loading use a local server instead.
class TestZones : public QObject {
    Q_OBJECT
    ZonesFixture fx;

private slots:
    // Qt Test calls init and cleanup around each data row too, so no row sees the zones, settings
    // or notes of the one before.
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // ---- records ----
    void memberConversions_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        // A fraction is cut off, not rounded: both the text and the number 150.9 give 150.
        QTest::newRow("radius text with fraction") << "radius" << QJsonValue("150.9") << 150;
        QTest::newRow("radius number with fraction") << "radius" << QJsonValue(150.9) << 150;
        QTest::newRow("major text with letters") << "major" << QJsonValue("12abc") << 12;
        QTest::newRow("major text without digits") << "major" << QJsonValue("abc") << 0;
        // id is stricter than major: the whole text has to be a number, so "12abc" gives 0 here,
        // while major takes the leading digits and gives 12.
        QTest::newRow("id text with letters") << "id" << QJsonValue("12abc") << 0;
        QTest::newRow("id text number") << "id" << QJsonValue("12") << 12;
        QTest::newRow("id number with fraction") << "id" << QJsonValue(12.7) << 12;
        // Undefined stands for a member that is missing from the record, as opposed to the null in
        // the next row; both end as 0.
        QTest::newRow("account id absent") << "account_id" << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("minor null") << "minor" << QJsonValue(QJsonValue::Null) << 0;
    }
    void memberConversions() {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QJsonObject o{{"type", "geofence"}};
        if (!value.isUndefined()) o.insert(member, value);
        const FolarioZone z(o);
        // Maps the member names of the data rows to the fields. A new row needs its name here,
        // because value() gives 0 for a missing key.
        const QHash<QString, int> got{{"radius", z.radius},
                                      {"major", z.major},
                                      {"id", z.id},
                                      {"account_id", z.accountId},
                                      {"minor", z.minor}};
        QCOMPARE(got.value(member), expected);
    }

    void defaultsAndMarkupGroup() {
        const FolarioZone bare(QJsonObject{{"type", "geofence"}, {"uuid", "a"}});
        QCOMPARE(bare.minimumProximity, QString("FAR"));
        QVERIFY(bare.zoneActions.isEmpty());
        QCOMPARE(bare.markupGroup(), QString());
        // The order matters: the first action is passed over for its type, the second supplies the
        // group, and the third must not override it.
        const QJsonArray actions{
            QJsonObject{{"target_type", "Other"}, {"target_name", "x"}},
            QJsonObject{{"target_type", "MarkupGroup"}, {"target_name", "first"}, {"id", "3"}},
            QJsonObject{{"target_type", "MarkupGroup"}, {"target_name", "second"}}};
        const FolarioZone z(
            QJsonObject{{"type", "geofence"}, {"zoneActions", actions}, {"latitude", "54.5"}});
        // Actions of other types stay in the list; only markupGroup picks among them.
        QCOMPARE(z.zoneActions.size(), 3);
        QCOMPARE(z.markupGroup(), QString("first"));
        QCOMPARE(z.zoneActions.at(1).id, 3);
        QCOMPARE(z.latitude, 54.5);
    }

    void identifiers_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("identifier");
        // Upper-case uuid, a dash and the major number: major 7 ends the identifier with "-7".
        QTest::newRow("beacon") << "beacon"
                                << "f7826da6-4fa2-4e98-8024-bc5b71e0893e" << 7
                                << "F7826DA6-4FA2-4E98-8024-BC5B71E0893E-7";
        // The same major is given here but does not enter a geofence's identifier.
        QTest::newRow("geofence") << "geofence"
                                  << "kelbrin-harbour" << 7 << "KELBRIN-HARBOUR";
        // A type that is neither beacon nor geofence gets an empty identifier.
        QTest::newRow("other type") << "circle"
                                    << "abc" << 1 << "";
    }
    void identifiers() {
        QFETCH(QString, type);
        QFETCH(QString, uuid);
        QFETCH(int, major);
        QFETCH(QString, identifier);
        QCOMPARE(FolarioZone(zoneJson(type, uuid, major)).identifier(), identifier);
    }

    // ---- loading ----
    void userNameIsPercentEncoded() {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.route("/fencer/list.php", TestHttpResponse::text(listBody({}), 200, "application/json"));
        // The test server's address ends in a slash, which is cut off because the host is kept
        // without one.
        AP::i()->host = server.url("/").toString().chopped(1);
        // Sent unencoded, the ampersand would begin a second beacons parameter and the hash sign
        // would end the query, so these characters show whether the name stays one value.
        const QString user = QStringLiteral("anna&beacons=false#x@kelbrin.example %+=");
        LastLoginStore::setUsername(user);
        FolarioZoneManager m(Platform().make());
        int loads = 0;
        m.zonesLoaded.add([&] { ++loads; });
        m.loadZones();
        QTRY_COMPARE(loads, 1);
        QCOMPARE(server.requestCount("/fencer/list.php"), 1);
        // Parses the address as the server received it, so the check covers what was really sent.
        const QUrlQuery q(QUrl(QString::fromLatin1(server.requests().first().target)).query());
        QCOMPARE(q.queryItemValue("customer_email", QUrl::FullyDecoded), user);
        QCOMPARE(q.queryItemValue("beacons"), QString("true"));
        // Two items, customer_email and beacons: a third would mean that the name had been split
        // at its ampersand.
        QCOMPARE(q.queryItems().size(), 2);
    }

    void onlyAReadableSuccessReplacesTheCache() {
        TestHttpServer server;
        QVERIFY(server.listen());
        // The route below holds next by reference, so assigning to it changes the server's
        // following answers without a new route.
        TestHttpResponse next = TestHttpResponse::text(
            listBody({zoneJson("geofence", "a"), zoneJson("beacon", "b", 2)}), 200, "application/json");
        server.route("/fencer/list.php", [&](const TestHttpRequestRecord&) { return next; });
        AP::i()->host = server.url("/").toString().chopped(1);
        LastLoginStore::setUsername("anna");
        FolarioZoneManager m(Platform().make());
        int loads = 0;
        m.zonesLoaded.add([&] { ++loads; });
        m.loadZones();
        QTRY_COMPARE(loads, 1);
        QCOMPARE(m.zones().size(), 2);
        QVERIFY(AP::i()->isUsingFolarioZone);

        // An error whose body is a JSON zone list, a body that is not JSON,
        // and a JSON text that is not an object leave list and cache alone.
        const QList<TestHttpResponse> refused{
            TestHttpResponse::text(listBody({}), 500, "application/json"),
            TestHttpResponse::text("<html>busy</html>", 200, "text/html"),
            TestHttpResponse::text("[1,2]", 200, "application/json"),
            TestHttpResponse::text(listBody({zoneJson("geofence", "z")}), 404, "application/json")};
        // zonesLoaded is dispatched after a refused answer too, so it counts finished loads, not
        // successes: 1 after the first load, 2 to 5 in this loop and 6 at the end.
        for (int k = 0; k < refused.size(); ++k) {
            next = refused.at(k);
            m.loadZones();
            QTRY_COMPARE(loads, 2 + k);
            QCOMPARE(m.zones().size(), 2);
            // The name matters as well as the size: the last refused body holds a zone called z,
            // which must not show up.
            QCOMPARE(m.zones().first()->uuid, QString("a"));
            QVERIFY(AP::i()->isUsingFolarioZone);
        }
        // Reads the cache by its literal names instead of the manager's constants, so a renamed
        // constant, which would leave existing caches unread, fails here.
        const QVariantMap cached = LocalStore::named("folariozones")->value("zoneData").toMap();
        QCOMPARE(cached.value("locations").toList().size(), 2);

        // The cache outlives the process: a new manager whose load fails takes it up.
        next = TestHttpResponse();
        next.drop = true;
        // Forgets the open stores, so the new manager has to read what was written to the storage
        // folder.
        LocalStore::resetAllForTests();
        FolarioZoneManager again(Platform().make());
        int againLoads = 0;
        again.zonesLoaded.add([&] { ++againLoads; });
        // Creating a manager does not take up the cache; that happens in loadZones.
        QVERIFY(again.zones().isEmpty());
        again.loadZones();
        QTRY_COMPARE(againLoads, 1);
        QCOMPARE(again.zones().size(), 2);

        // An empty list is an answer: it replaces the cache and switches zones off.
        next = TestHttpResponse::text(listBody({}), 200, "application/json");
        // Uses the first manager, which still holds two zones, so the emptiness below is the
        // effect of this answer.
        m.loadZones();
        QTRY_COMPARE(loads, 6);
        QVERIFY(m.zones().isEmpty());
        QVERIFY(!AP::i()->isUsingFolarioZone);
        QVERIFY(LocalStore::named("folariozones")
                    ->value("zoneData")
                    .toMap()
                    .value("locations")
                    .toList()
                    .isEmpty());
    }

    // ---- registration ----
    void registrationGoesOnPastARefusal() {
        // Chosen before the manager is created, because creation already depends on it: on Android
        // the manager asks for a position at once.
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        p.fences->refuse = {"g2"};
        p.beacons->refuse = {"b1"};
        loadFromCache(m, {zoneJson("geofence", "g1"), zoneJson("beacon", "b1", 1), zoneJson("other", "o1"),
                          zoneJson("geofence", "g2"), zoneJson("beacon", "b2", 2)});
        // From the last zone to the first; b2 waits for its started report.
        QCOMPARE(p.beacons->monitored, QStringList{"b2"});
        // g2 is next in line, but zones are registered one at a time, so it has to wait until b2
        // has reported.
        QVERIFY(p.fences->asked.isEmpty());
        // Monitoring of the region is stopped before it is started.
        QCOMPARE(p.beacons->calls, (QStringList{"stop b2 b2", "start b2 b2"}));
        p.beacons->monitoringStarted.dispatch("b2");
        // g2 refused, o1 skipped, b1 refused: all passed over, g1 registered.
        QCOMPARE(p.fences->asked, (QStringList{"g2", "g1"}));
        QCOMPARE(p.fences->regions, QStringList{"g1"});
        // Two calls for b2 and two more for b1, which was tried and refused. The zone of type
        // other adds none.
        QCOMPARE(p.beacons->calls.size(), 4);
        // The registration ends with a zone check, which asks for the position.
        QVERIFY(p.position->isRunning());
    }

    void unsupportedServicesAreSkipped() {
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        ZonePlatform zp = p.make();
        zp.beacons = std::make_unique<DesktopBeaconService>();
        // Replacing the service has destroyed the scripted one, so the pointer to it is cleared.
        p.beacons = nullptr;
        p.position->supported = false;
        FolarioZoneManager m(std::move(zp));
        loadFromCache(m, {zoneJson("geofence", "g1"), zoneJson("beacon", "b1", 1)});
        // g1 is not asked for, although the geofence monitor itself reports support.
        QVERIFY(p.fences->asked.isEmpty());
        // The list and the zones switch depend on the loaded data, not on what the device can do.
        QCOMPARE(m.zones().size(), 2);
        QVERIFY(AP::i()->isUsingFolarioZone);
    }

    // ---- geofence reports ----
    void geofenceReports() {
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        // g1 and G1 have the same identifier(), G1, which is in upper case. They are told apart
        // here because region reports are matched with the uuid as written.
        loadFromCache(m, {zoneJson("geofence", "g1", 0, "in g1", "out g1"),
                          zoneJson("geofence", "g2", 0, "in g2", "out g2"),
                          zoneJson("geofence", "G1", 0, "in upper", "out upper")});
        int changes = 0;
        m.folarioZoneChanged.add([&] { ++changes; });
        // A region that belongs to no loaded zone is ignored.
        p.fences->entered.dispatch("nowhere");
        QCOMPARE(changes, 0);
        p.fences->entered.dispatch("g1");
        QCOMPARE(changes, 1);
        QCOMPARE(m.currentZone()->uuid, QString("g1"));
        QCOMPARE(fx.postedBodies(), QStringList{"in g1"});
        QCOMPARE(fx.notes->posted.first().title, RM::s("notifications.zoneMessage"));
        // Entering the current zone again: nothing.
        p.fences->entered.dispatch("g1");
        QCOMPARE(changes, 1);
        QCOMPARE(fx.notes->posted.size(), 1);
        // Leaving a zone that is not current: its exit message, no change.
        p.fences->left.dispatch("g2");
        QCOMPARE(changes, 1);
        QCOMPARE(m.currentZone()->uuid, QString("g1"));
        QCOMPARE(fx.postedBodies().last(), QString("out g2"));
        // Case counts in region identifiers.
        p.fences->left.dispatch("G1");
        QCOMPARE(m.currentZone()->uuid, QString("g1"));
        p.fences->left.dispatch("g1");
        QCOMPARE(changes, 2);
        QVERIFY(!m.currentZone());
        QCOMPARE(fx.postedBodies().last(), QString("out g1"));
    }

    void noNotificationWithoutAuthorisation() {
        Runtime::setPlatform(Runtime::Platform::Android);
        // Denied permission suppresses the message but not the change of zone, as the two checks
        // at the end show.
        fx.notes->authorisation = LocalNotifications::Authorisation::Denied;
        Platform p;
        FolarioZoneManager m(p.make());
        loadFromCache(m, {zoneJson("geofence", "g1", 0, "in g1", "out g1")});
        p.fences->entered.dispatch("g1");
        QVERIFY(m.currentZone());
        QVERIFY(fx.notes->posted.isEmpty());
    }

    // ---- beacons ----
    void proximityRanks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rank");
        // A lower rank is nearer, and the case of the word does not matter. A word outside the
        // three known ones ranks 99, behind them all.
        QTest::newRow("immediate") << "immediate" << 0;
        QTest::newRow("Near") << "Near" << 1;
        QTest::newRow("FAR") << "FAR" << 2;
        QTest::newRow("unknown") << "unknown" << 99;
        QTest::newRow("empty") << "" << 99;
    }
    void proximityRanks() {
        QFETCH(QString, text);
        QFETCH(int, rank);
        QCOMPARE(FolarioZoneManager::proximityRank(text), rank);
    }

    void minimumProximityFiltersBeacons_data() {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("proximity");
        QTest::addColumn<bool>("counted");
        // A reading counts when its rank is not above that of the minimum. NEAR is 1, so far (2)
        // is dropped while near (1) and immediate (0) count.
        QTest::newRow("near: far") << "NEAR"
                                   << "far" << false;
        QTest::newRow("near: near") << "NEAR"
                                    << "near" << true;
        QTest::newRow("near: immediate") << "NEAR"
                                         << "immediate" << true;
        // The widest known minimum, FAR with rank 2, still leaves out unknown with 99.
        QTest::newRow("far: unknown") << "FAR"
                                      << "unknown" << false;
        // An unrecognised minimum ranks 99 itself, so it filters nothing: far (2) and even unknown
        // (99) are not above it.
        QTest::newRow("odd word: far") << "somewhere"
                                       << "far" << true;
        QTest::newRow("odd word: unknown") << "somewhere"
                                           << "unknown" << true;
    }
    void minimumProximityFiltersBeacons() {
        QFETCH(QString, minimum);
        QFETCH(QString, proximity);
        QFETCH(bool, counted);
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        loadFromCache(m, {zoneJson("beacon", "aaaa-bbbb", 7, "hello", "", minimum)});
        // The reading spells the uuid differently from the zone and still matches. Accuracies are
        // kept per beacon under uuid, major and minor in upper case, so the minor 3 appears in the
        // key although the zone does not name one.
        p.beacons->rangingUpdate.dispatch({beacon("AAAA-bbbb", 7, 3, proximity, 1.5)});
        QCOMPARE(m.beaconAccuracies().contains("AAAA-BBBB-7-3"), counted);
        QCOMPARE(bool(m.currentZone()), counted);
        if (counted) QCOMPARE(m.currentBeacon(), QString("AAAA-BBBB-7-3"));
    }

    void readingWindow() {
        BeaconAccuracy a(2.0, 0);
        a.add(2.0, 0);
        QCOMPARE(a.accuracy(), 2.0);
        a.add(4.0, 10);
        // Newest first. The constructor's own reading counts, hence two values of 2.0 and a mean
        // of 8 / 3, about 2.6667.
        QCOMPARE(a.readings(), (QList<double>{4.0, 2.0, 2.0}));
        QVERIFY(std::fabs(a.accuracy() - 2.6667) < 0.001);
        // Seven readings have now been given but five are kept: the four tens and the 4.0. The two
        // oldest drop out, and the mean is 44 / 5 = 8.8.
        for (double r : {10.0, 10.0, 10.0, 10.0}) a.add(r, 20);
        QCOMPARE(a.readings().size(), 5);
        QCOMPARE(a.accuracy(), (10.0 * 4 + 4.0) / 5);
        QCOMPARE(a.updated(), qint64(20));
    }

    void closestFreshBeaconChoosesTheZone() {
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        loadFromCache(m, {zoneJson("beacon", "aaaa", 1, "in A", "out A"),
                          zoneJson("beacon", "bbbb", 2, "in B", "out B")});
        int changes = 0;
        m.folarioZoneChanged.add([&] { ++changes; });
        // Both beacons are fresh and near, so the smaller accuracy value decides: 2.0 for A
        // against 3.0 for B.
        p.beacons->rangingUpdate.dispatch(
            {beacon("aaaa", 1, 1, "near", 2.0), beacon("bbbb", 2, 1, "near", 3.0)});
        QCOMPARE(m.currentZone()->uuid, QString("aaaa"));
        QCOMPARE(changes, 1);
        QCOMPARE(fx.postedBodies(), QStringList{"in A"});
        // A is heard for the last time; exactly 15000 ms later it still counts.
        p.now += 1000;
        p.beacons->rangingUpdate.dispatch({beacon("bbbb", 2, 1, "near", 3.0)});
        p.now += 14000;
        // An empty update still makes the manager choose again. At 115000 A is 15000 ms old and
        // wins with its 2.0.
        p.beacons->rangingUpdate.dispatch({});
        QCOMPARE(m.currentZone()->uuid, QString("aaaa"));
        // One millisecond more and only B is fresh: straight from A to B.
        p.now += 1;
        p.beacons->rangingUpdate.dispatch({beacon("bbbb", 2, 1, "near", 3.0)});
        QCOMPARE(m.currentZone()->uuid, QString("bbbb"));
        // One change and not two: there is no moment without a zone in between.
        QCOMPARE(changes, 2);
        // The direct switch posts the message of the new zone; "out A" is not sent.
        QCOMPARE(fx.postedBodies(), (QStringList{"in A", "in B"}));
        // Nothing fresh: the zone stays.
        p.now += 20000;
        p.beacons->rangingUpdate.dispatch({});
        QCOMPARE(m.currentZone()->uuid, QString("bbbb"));
    }

    void beaconRegionExitClearsAGeofenceToo() {
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        loadFromCache(
            m, {zoneJson("geofence", "g1", 0, "in g1", "out g1"), zoneJson("beacon", "aaaa", 1, "in A")});
        p.fences->entered.dispatch("g1");
        // Counting starts after the geofence was entered, so the 1 below is the exit alone.
        int changes = 0;
        m.folarioZoneChanged.add([&] { ++changes; });
        // The beacon zone was not the current one, yet its exit clears whatever zone is current
        // and posts that zone's exit message, here the one of g1.
        p.beacons->regionLeft.dispatch("aaaa");
        QVERIFY(!m.currentZone());
        QCOMPARE(changes, 1);
        QCOMPARE(fx.postedBodies().last(), QString("out g1"));
        // A second exit changes nothing.
        p.beacons->regionLeft.dispatch("aaaa");
        QCOMPARE(changes, 1);
    }

    // ---- positions ----
    void distances() {
        // 0.01 degree of longitude is about 1112 m at the equator; at latitude 60 the cosine of
        // 0.5 halves it to 556 m.
        QVERIFY(std::fabs(FolarioZoneManager::distanceMetres(60, 10, 60, 10.01) - 556) < 1);
        // One degree along a meridian on a sphere with a radius of 6371 km: 6371000 * pi / 180 is
        // about 111195 m.
        QVERIFY(std::fabs(FolarioZoneManager::distanceMetres(0, 0, 1, 0) - 111195) < 1);
        // Comparing with 0.0 leaves no tolerance, so equal points must not give a small rounding
        // remainder.
        QCOMPARE(FolarioZoneManager::distanceMetres(54.3, 10.1, 54.3, 10.1), 0.0);
    }

    void positionAndContainment() {
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        // Creation on Android asks for the position.
        QVERIFY(p.position->isRunning());
        int fixes = 0;
        m.currentPositionChanged.add([&] { ++fixes; });
        p.position->feed(59.0, 9.0);
        QCOMPARE(fixes, 1);
        // One fix answers the request, and the source is stopped again.
        QVERIFY(!p.position->isRunning());
        QCOMPARE(m.currentPosition()->latitude, 59.0);
        // Positions no call waits for are not taken.
        p.position->feed(1.0, 1.0);
        QCOMPARE(fixes, 1);

        QJsonObject centre = zoneJson("geofence", "point", 0, "at point");
        centre.insert("latitude", 60);
        centre.insert("longitude", 10);
        // The fix fed below lies exactly on this centre. Its distance 0 is not less than the
        // radius 0, so the zone is passed over in favour of wide.
        centre.insert("radius", 0);  // a position on the circle is outside it
        QJsonObject wide = zoneJson("geofence", "wide", 0, "in wide");
        wide.insert("latitude", 60);
        wide.insert("longitude", 10);
        wide.insert("radius", "557");
        // Both geofences must confirm at once, because the zone check that asks for the position
        // comes at the end of the registration.
        p.fences->autoStart = true;
        // The zone in the middle has no coordinates and a type that is not geofence, and must not
        // get in the way of the search.
        loadFromCache(m, {centre, zoneJson("other", "aaaa", 1), wide});
        p.position->feed(60, 10);
        QCOMPARE(m.currentZone()->uuid, QString("wide"));
        QCOMPARE(fx.postedBodies(), QStringList{"in wide"});
        // A check uses up one fix, so another has to be asked for before the next position is
        // taken.
        m.checkIfInsideZone();
        // One degree of latitude from the centre is about 111 km, far beyond the radius of 557 m.
        p.position->feed(61, 10);  // in no zone: the zone stays
        QCOMPARE(m.currentZone()->uuid, QString("wide"));
        QCOMPARE(m.currentPosition()->latitude, 61.0);
    }

    void desktopTakesNoPosition() {
        // No platform is chosen here, so the one left by the reset in setUp applies.
        Platform p;
        FolarioZoneManager m(p.make());
        loadFromCache(m, {zoneJson("geofence", "g1")});
        m.getCurrentPosition();
        m.checkIfInsideZone();
        // starts is checked instead of isRunning, which would miss a request that was already
        // stopped again.
        QCOMPARE(p.position->starts, 0);
        p.position->feed(1, 1);
        QVERIFY(!m.currentPosition());
        // On desktop the platform's reports are not followed.
        p.fences->entered.dispatch("g1");
        QVERIFY(!m.currentZone());
    }

    // On Android every catalogue load asks for the zone list again before
    // anyone else hears of the new catalogue; elsewhere it does not.
    void catalogueLoadAsksForTheZoneList_data() {
        QTest::addColumn<bool>("android");
        QTest::newRow("android") << true;
        QTest::newRow("desktop") << false;
    }
    void catalogueLoadAsksForTheZoneList() {
        QFETCH(bool, android);
        if (android) Runtime::setPlatform(Runtime::Platform::Android);
        AP::i()->loginScript = "http://127.0.0.1:1/getPublications.php";
        LastLoginStore::store("kelbrin-demo", "kelbrin-demo");
        Pubstore store;
        QStringList order;
        // Both handlers write to one list, so comparing it checks the order as well as which
        // signals came.
        store.zoneListWanted.add([&] { order << "zones"; });
        store.pubstoreUpdated.add([&] { order << "screens"; });
        store.loadPublist();
        // The screens are told last, so once they appear in the list a missing "zones" is final.
        QTRY_VERIFY(order.contains("screens"));
        QCOMPARE(order, android ? (QStringList{"zones", "screens"}) : QStringList{"screens"});
        Pubstore::setInstance(nullptr);
    }

    void markupVisibility_data() {
        QTest::addColumn<bool>("usingZones");
        QTest::addColumn<QString>("currentGroup");  // "-" for no current zone
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("shown");
        // With zones switched off the function word is not applied: markup that needs the harbour
        // zone is shown without one.
        QTest::newRow("zones off") << false << "-"
                                   << "enableInZone"
                                   << "harbour" << true;
        QTest::newRow("none") << true << "-"
                              << "none"
                              << "harbour" << true;
        // enableInZone shows markup only while the current zone's group is the markup's own;
        // having no zone counts as a mismatch.
        QTest::newRow("enable, no zone") << true << "-"
                                         << "enableInZone"
                                         << "harbour" << false;
        QTest::newRow("enable, its zone") << true << "harbour"
                                          << "enableInZone"
                                          << "harbour" << true;
        QTest::newRow("enable, other zone") << true << "market"
                                            << "enableInZone"
                                            << "harbour" << false;
        // Markup without a group is not tied to a zone, so it stays visible even in the market
        // zone.
        QTest::newRow("enable, no group") << true << "market"
                                          << "enableInZone"
                                          << "" << true;
        // disableInZone is the reverse: hidden in its own zone and, as the next row shows, visible
        // when there is no zone.
        QTest::newRow("disable, its zone") << true << "harbour"
                                           << "disableInZone"
                                           << "harbour" << false;
        QTest::newRow("disable, no zone") << true << "-"
                                          << "disableInZone"
                                          << "harbour" << true;
    }
    void markupVisibility() {
        QFETCH(bool, usingZones);
        QFETCH(QString, currentGroup);
        QFETCH(QString, function);
        QFETCH(QString, group);
        QFETCH(bool, shown);
        Runtime::setPlatform(Runtime::Platform::Android);
        Platform p;
        FolarioZoneManager m(p.make());
        QJsonObject z = zoneJson("geofence", "g1");
        // The row's "-" also lands here as a group name, but without effect, because the zone is
        // not entered in that case.
        z.insert("zoneActions",
                 QJsonArray{QJsonObject{{"target_type", "MarkupGroup"}, {"target_name", currentGroup}}});
        loadFromCache(m, {z});
        if (currentGroup != "-") p.fences->entered.dispatch("g1");
        // Set after loading, because taking up a list that is not empty switches zones on and
        // would overwrite the row's value.
        AP::i()->isUsingFolarioZone = usingZones;
        QCOMPARE(m.isMarkupShown(function, group), shown);
    }
};

QTEST_MAIN(TestZones)
#include "tst_zones.moc"
