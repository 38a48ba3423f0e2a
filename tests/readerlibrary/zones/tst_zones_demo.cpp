// The zone manager against the demo publisher's zone list, with a recorded
// NMEA track that walks through the demo harbour geofence: the harbour's
// markup group is switched on and off and the enter and exit messages are
// posted.
#include "DemoPublisher.h"
#include "ZonesFixture.h"
#include "readerlibrary/utils/AccountConfig.h"

class TestZonesDemo : public QObject {
    Q_OBJECT
    ZonesFixture fx;
    DemoPublisher pub;

private slots:
    void initTestCase() { QVERIFY2(pub.start(), qPrintable(pub.errorString())); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void walkThroughTheHarbour() {
        Runtime::setPlatform(Runtime::Platform::Android);
        AP::i()->host = pub.baseUrl().toString().chopped(1);
        LastLoginStore::setUsername(DemoPublisher::settings().value("accountName").toString());
        ZonePlatform platform;
        auto source = QtPositionSource::fromNmeaLog(QStringLiteral(ZONES_DATA_DIR "/harbour_walk.nmea"));
        QVERIFY(source->isSupported());
        platform.position = std::move(source);
        FolarioZoneManager m(std::move(platform));

        QList<bool> harbourMarkupShown;
        QStringList zones;
        m.folarioZoneChanged.add([&] {
            harbourMarkupShown.append(m.isMarkupShown(ZoneAction::FUNCTION_ENABLE_IN_ZONE, "harbour"));
            zones.append(m.currentZone() ? m.currentZone()->name : QString("-"));
        });
        int loads = 0;
        m.zonesLoaded.add([&] { ++loads; });
        m.loadZones();
        QTRY_COMPARE(loads, 1);
        QCOMPARE(m.zones().size(), 2);
        QVERIFY(AP::i()->isUsingFolarioZone);
        QVERIFY(!m.isMarkupShown(ZoneAction::FUNCTION_ENABLE_IN_ZONE, "harbour"));

        QTRY_COMPARE_WITH_TIMEOUT(zones.size(), 2, 20000);
        QCOMPARE(zones, (QStringList{"Kelbrin harbour", "-"}));
        QCOMPARE(harbourMarkupShown, (QList<bool>{true, false}));
        QCOMPARE(fx.postedBodies(),
                 (QStringList{"Welcome to the Kelbrin harbour: today's edition is waiting for you.",
                              "Thanks for visiting the harbour."}));
        QVERIFY(m.currentPosition());

        // The zone list was asked for the demo account.
        bool asked = false;
        for (const auto& v : pub.requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == "/fencer/list.php")
                asked = r.value("query").toString() == "customer_email=kelbrin-demo&beacons=true";
        }
        QVERIFY(asked);
    }
};

QTEST_MAIN(TestZonesDemo)
#include "tst_zones_demo.moc"
