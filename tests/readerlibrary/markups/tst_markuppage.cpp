// The markups of a page in the strip: which hot-spot each kind draws, the
// hit test (last markup first, bounding boxes of polygons, left <= x <
// right), the request each tap sends, the links that are refused, the
// encoded mail links, the zone rules (a markup not drawn is not hit), right
// to left pages, the autoplay queue, hostile markups, and a screenshot of a
// page with its hot-spots.
#include "MarkupTestKit.h"
#include "readerlibrary/pubViewing/issue/AssetType.h"
#include "readerlibrary/pubViewing/markup/AutoplayManager.h"
#include "readerlibrary/pubViewing/markup/MarkupComponentBase.h"
#include "readerlibrary/pubViewing/markup/PageUtils.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/slideshow/SS.h"
#include <QJsonArray>
#include "platform/device/GeofenceMonitor.h"
#include "platform/device/PositionSource.h"
#include "readerlibrary/zones/FolarioZone.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/utils/RM.h"

using namespace markuptest;
using Style = MarkupLayer::HotSpotStyle;

namespace {
// A stand-in player: plays when asked, ends when the test says so.
class StandInVideo : public MarkupComponentBase {
public:
    using MarkupComponentBase::MarkupComponentBase;
    // Counts the calls of play(). The queue tests read from it who was started and how often, so a
    // second start of the same player would show as 2.
    int plays = 0;
    bool disposedNow = false;
    // Only counts and returns at once. The player then stands as playing until the test calls
    // end(), so nothing advances by itself.
    void play() override { ++plays; }
    void dispose() override { disposedNow = true; }
    // Emits the same signal a real player sends when it finishes, which is what makes the queue
    // move to its next entry.
    void end() { emit stopped(); }
};

// A geofence monitor whose entries the test reports; a position source that never reports.
class Fences : public GeofenceMonitor {
public:
    bool isSupported() const override { return true; }
    // The position and radius are ignored, so an entry happens only when a test dispatches
    // `entered`. The start is reported from inside the call, before it returns, so callers must
    // cope with an immediate answer.
    bool startMonitoring(const QString& id, double, double, double) override {
        regions.append(id);
        monitoringStarted.dispatch(id);
        return true;
    }
    void stopMonitoring(const QString& id) override { regions.removeAll(id); }
    QStringList monitoredRegions() const override { return regions; }
    // Ids in the order they were started. Starting an id twice lists it twice, and one
    // stopMonitoring() removes both.
    QStringList regions;
};
// Claims to be supported yet never runs, so no position can move the device into or out of a zone
// behind the test's back. Zone changes come from the geofences alone.
class SilentPosition : public PositionSource {
public:
    bool isSupported() const override { return true; }
    void start() override {}
    void stop() override {}
    bool isRunning() const override { return false; }
};

// The zone manager of a device that knows one geofence, "harbour", whose
// markup group is "harbour"; `fences` reports its entry.
std::unique_ptr<FolarioZoneManager> harbourZones(Fences*& fences) {
    ZonePlatform platform;
    auto f = std::make_unique<Fences>();
    // The raw pointer is taken before the move, since `f` is empty afterwards. The caller only
    // borrows it: it must not be used once the returned manager is gone.
    fences = f.get();
    platform.geofences = std::move(f);
    platform.position = std::make_unique<SilentPosition>();
    auto zones = std::make_unique<FolarioZoneManager>(std::move(platform));
    // The uuid, the name and the target_name are all the word "harbour". The uuid side matches the
    // id that tests dispatch on `entered`, the target_name matches the GeoFencingGroup of the
    // markups. Change one and the others have to be checked with it.
    const QJsonObject zone{{"type", "geofence"}, {"uuid", "harbour"}, {"name", "harbour"}, {"major", "0"},
                           {"latitude", "54.3"}, {"longitude", "10.1"}, {"radius", "300"},
                           {"zoneActions", QJsonArray{QJsonObject{{"target_type", "MarkupGroup"},
                                                                  {"target_name", "harbour"}}}}};
    // The store has to be filled before loadZones() runs, because the tests expect the zone to be
    // known as soon as this function returns.
    LocalStore::named(FolarioZoneManager::STORE)
        ->setValue(FolarioZoneManager::KEY_ZONE_DATA, QJsonObject{{"locations", QJsonArray{zone}}}.toVariantMap());
    AP::i()->host.clear();
    zones->loadZones();
    return zones;
}

// One asset per kind, shared by most tests; markups refer to them by id. assetXml() escapes the
// value but not the extra children, so the mail address is written with a bare ampersand while the
// subject carries its own &amp;. "fsonly" and "fsdead" differ in one point: the second lacks
// slideShowFullScreen, so it has no way to be shown. The ids "missing" and "nothing" used further
// down are deliberately not here.
const QString KINDS_ASSETS =
    assetXml("go", "GOTO", "News:3") + assetXml("web", "URL", "www.example.com/winter") +
    assetXml("web2", "URL", "HTTP://Example.com") + assetXml("phone", "URL", "tel:+4930123") +
    assetXml("mail", "E-MAIL", "ed&itor@example.com", "<emailSubject>Hi &amp; bye?=#%</emailSubject>") +
    assetXml("toc", "READER-FUNCTION", "OpenTableOfContents") + assetXml("close", "READER-FUNCTION", "closepublication") +
    assetXml("help", "READER-FUNCTION", "openhelp") + assetXml("html", "HTML-BUNDLE", "html/quiz") +
    assetXml("fsonly", "SLIDE-SHOW", "", "<slideShowFullScreenOnly>true</slideShowFullScreenOnly>"
                                         "<slideShowFullScreen>true</slideShowFullScreen>") +
    assetXml("fsdead", "SLIDE-SHOW", "", "<slideShowFullScreenOnly>true</slideShowFullScreenOnly>") +
    assetXml("pic", "MEDIA", "media/pic.jpg") + assetXml("clip", "MEDIA", "media/clip.mp4") +
    assetXml("sound", "audio", "media/sound.mp3") + assetXml("snip", "SNIPPET", "x") +
    assetXml("odd", "HOLOGRAM", "x") + assetXml("stream", "STREAMING", "x") +
    assetXml("od", "MEDIA", "media/later.mov", "<onDemand>true</onDemand>");
}  // namespace

// QtTest runs init() and cleanup() around every test and every data row, so each row gets a new
// storage folder, viewer context and strip. The usual path is: describe the sections and assets,
// write the fixture, open it, wait for markupsShown(), then look at the hot-spots or tap. The wait
// matters, because the layer places its markups some time after open() returns.
class TestMarkupPage : public QObject {
    Q_OBJECT
    Kit kit;

    // A page of every kind, one row of markups per kind (x 50..250 wide 200, 60 high).
    ViewerFixture kindsFixture() {
        ViewerFixture fx = kit.fixture();
        // The order counts: mailLinksAreEncoded() picks the mail markup by its index 2. Append new
        // kinds at the end.
        const QStringList ids{"go", "web", "mail", "toc", "html", "fsonly", "fsdead", "pic", "clip",
                              "sound", "snip", "odd", "stream", "od"};
        QString markups;
        // Each markup spans x 50 to 450, and row i starts at y 40 + 80 * i. The mail markup (i =
        // 2) covers y 200 to 260, the last one (i = 13) 1080 to 1140. The gap of 20 between rows
        // keeps them from overlapping.
        for (int i = 0; i < ids.size(); ++i) markups += markupXml(ids[i], QRect(50, 40 + i * 80, 400, 60));
        fx.sections = {{"News", 3, {}, {}, {{1, markups}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        writePicture(fx.folder + "/media/pic.jpg", QColor(40, 120, 200));
        return fx;
    }

private slots:
    void init() { kit.init(); }
    // Runs even when a test stopped early at a failed check. The queue is cleared first because
    // kit.cleanup() destroys the viewer that owns it. The zone flag is global state, and left on
    // it would apply zone rules to the tests that follow.
    void cleanup() {
        kit.viewer->autoplay()->clearVideos();
        AP::i()->isUsingFolarioZone = false;
        kit.cleanup();
    }

    void pageUtils() {
        // The second argument is the x of the mirror axis, not the width of the area: 2 * 100 - 30
        // = 170. For a rectangle the width goes off as well, so that the result is again a left
        // edge: 2 * 100 - 10 - 30 = 160.
        QCOMPARE(PageUtils::mirrorPoint(QPointF(30, 7), 100), QPointF(170, 7));
        QCOMPARE(PageUtils::mirrorRectangle(QRectF(10, 5, 30, 8), 100), QRectF(160, 5, 30, 8));
        // pointInBox() leaves out all its edges, while hits() below counts the left and top ones.
        // The same corner (10, 10) gives opposite answers, so the two can't replace each other.
        QVERIFY(!PageUtils::pointInBox(QPointF(10, 10), QRectF(10, 10, 5, 5)));  // strict
        QVERIFY(PageUtils::pointInBox(QPointF(11, 11), QRectF(10, 10, 5, 5)));
        // The slanted side is the line x + y = 100: (20, 20) sums to 40 and is inside, (80, 80)
        // sums to 160 and is outside, though both lie in the bounding box.
        const QList<QPointF> tri{{0, 0}, {100, 0}, {0, 100}};
        QVERIFY(PageUtils::pointInPolygon(QPointF(20, 20), tri));
        QVERIFY(!PageUtils::pointInPolygon(QPointF(80, 80), tri));
        QVERIFY(PageUtils::hits(QRectF(10, 10, 5, 5), QPointF(10, 10)));   // left and top count
        QVERIFY(!PageUtils::hits(QRectF(10, 10, 5, 5), QPointF(15, 12)));  // right does not
        QVERIFY(!PageUtils::hits(QRectF(10, 10, 5, 5), QPointF(12, 15)));  // nor bottom
    }

    // A markup shows itself either as a hot-spot or as a placed component, and the two columns pin
    // which. Of these kinds only the image and the streaming view are components, and they have
    // style None.
    void hotSpotKinds_data() {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("component");
        QTest::newRow("goto") << "go" << int(Style::GotoFill) << false;
        QTest::newRow("url") << "web" << int(Style::LinkFill) << false;
        QTest::newRow("e-mail") << "mail" << int(Style::EmailFill) << false;
        QTest::newRow("reader function") << "toc" << int(Style::GotoFill) << false;
        QTest::newRow("html as view") << "html" << int(Style::HtmlFill) << false;
        QTest::newRow("full-screen-only slideshow") << "fsonly" << int(Style::SlideshowFill) << false;
        QTest::newRow("image") << "pic" << int(Style::None) << true;
        QTest::newRow("video") << "clip" << int(Style::VideoIcon) << false;
        QTest::newRow("audio") << "sound" << int(Style::AudioIcon) << false;
        QTest::newRow("snippet") << "snip" << int(Style::Transparent) << false;
        QTest::newRow("unknown kind") << "odd" << int(Style::Transparent) << false;
        QTest::newRow("streaming: an embedded web view") << "stream" << int(Style::None) << true;
        QTest::newRow("on-demand video missing") << "od" << int(Style::OnDemandIcon) << false;
    }
    void hotSpotKinds() {
        QFETCH(QString, asset);
        QFETCH(int, style);
        QFETCH(bool, component);
        QVERIFY(kit.open(kindsFixture()));
        MarkupLayer* layer = kit.layer();
        QVERIFY(layer);
        QTRY_VERIFY(layer->markupsShown());
        // Starts at None, so a markup without any hot-spot compares equal to the None rows.
        int found = int(Style::None);
        for (const auto& spot : layer->hotSpots())
            if (spot.markup->asset->id == asset) found = int(spot.style);
        QCOMPARE(found, style);
        bool placed = false;
        for (MarkupComponentBase* c : layer->components())
            if (c->markupModel()->asset->id == asset) placed = true;
        QCOMPARE(placed, component);
    }

    // The mail kind has no row because its link goes to the system's URL handler and not as a
    // request to the strip; mailLinksAreEncoded() covers it. An empty text stands for requests
    // that carry none.
    void taps_data() {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("text");
        QTest::newRow("goto") << "go" << GotoPageEvent::GOTOSECTIONPAGE_EVENT << "News:3";
        QTest::newRow("url without scheme") << "web" << GotoUrlEvent::GOTOURL << "http://www.example.com/winter";
        QTest::newRow("HTTP in capitals is no scheme") << "web2" << GotoUrlEvent::GOTOURL << "http://HTTP://Example.com";
        QTest::newRow("tel passes unchanged") << "phone" << GotoUrlEvent::GOTOURL << "tel:+4930123";
        QTest::newRow("table of contents") << "toc" << OpenTableOfContentsEvent::OPEN_TABLE_OF_CONTENTS << "";
        QTest::newRow("close issue") << "close" << ClosePublicationEvent::CLOSE_PUB << "";
        QTest::newRow("help") << "help" << ShowHelpEvent::SHOW_HELP << "";
        QTest::newRow("html") << "html" << ShowHtmlEvent::SHOW << "html";
        // Requests writes this one as asset id, "#" and slide number.
        QTest::newRow("full-screen-only slideshow") << "fsonly" << SlideshowFullscreenEvent::SHOW_SLIDESHOW_FULLSCREEN
                                                    << "fsonly#1";
        QTest::newRow("video hides the bar") << "clip" << C::HIDE_NAVBAR << "";
    }
    void taps() {
        QFETCH(QString, asset);
        QFETCH(QString, request);
        QFETCH(QString, text);
        ViewerFixture fx = kit.fixture();
        // The markup spans x 100 to 400 and y 200 to 350, so the tap at (250, 275) below is its
        // centre.
        fx.sections = {{"News", 3, {}, {}, {{1, markupXml(asset, QRect(100, 200, 300, 150))}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx));
        Requests seen;
        // Watching starts after open() and before the tap, so only what follows from here on is
        // recorded.
        seen.watch(kit.strip.get());
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        kit.tapPage(QPointF(250, 275));
        // The whole list is compared, so a tap that sends its request twice, or sends a second
        // kind as well, fails too.
        QCOMPARE(seen.types, QStringList{request});
        QCOMPARE(seen.texts.value(0), text);
    }

    // The customer look's overlay bundle on the desktop: shown in the
    // reader's own panel, never handed to the desktop's handler for files.
    void desktopOverlayBundleStaysInTheReader() {
        AP::i()->qvStyle = true;
        QVERIFY(C::isDesktop());
        // Has to exist before the tap. It takes over the file scheme as well, so a bundle handed
        // to the desktop would land in its list and not open a program.
        SystemLinks system;
        ViewerFixture fx = kit.fixture();
        fx.sections = {{"News", 3, {}, {}, {{1, markupXml("overlay", QRect(100, 200, 300, 150),
                                                          "<displayas>OVERLAY</displayas>")}}}};
        fx.assets = "<AssetGroup>" + assetXml("overlay", "HTML-BUNDLE", "html/quiz", "<displayas>OVERLAY</displayas>") +
                    "</AssetGroup>";
        fx.write();
        // The bundle gets a real start page. Without one, a missing hand-over to the desktop could
        // simply mean that there was nothing to open.
        QDir().mkpath(fx.folder + "/html/quiz");
        QFile page(fx.folder + "/html/quiz/index.html");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>quiz</body></html>");
        page.close();
        QVERIFY(kit.open(fx));
        Requests seen;
        seen.watch(kit.strip.get());
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        kit.tapPage(QPointF(250, 275));
        QCOMPARE(seen.types, QStringList{ShowHtmlEvent::SHOW});
        QCOMPARE(seen.texts.value(0), QStringLiteral("overlay"));
        // A hand-over might be queued and not made during the tap, so the event loop runs a little
        // before the list is checked.
        QTest::qWait(100);
        QVERIFY2(system.urls.isEmpty(), qPrintable(system.urls.value(0).toString()));
        AP::i()->qvStyle = false;
    }

    void mailLinksAreEncoded() {
        SystemLinks links;
        QVERIFY(kit.open(kindsFixture()));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        // Index 2 is "mail" in the order of kindsFixture(). The click handler is called directly,
        // so the single-tap delay plays no part.
        kit.layer()->handleMarkupClick(kit.current()->page()->markups.value(2));
        QCOMPARE(links.urls.size(), 1);
        // FullyEncoded keeps the percent sequences as they are; a prettier form would decode some
        // of them and hide what is being tested.
        const QString link = links.urls.first().toString(QUrl::FullyEncoded);
        // After XML parsing the subject is "Hi & bye?=#%". Left raw, its "&" would start a new
        // mail field and its "#" would cut the rest off as a fragment. The "&" in the address is
        // encoded for the same reason, while the "@" stays.
        QCOMPARE(link, QString("mailto:ed%26itor@example.com?subject=Hi%20%26%20bye%3F%3D%23%25&body="));
        // A null subject still gives both fields, each empty.
        QCOMPARE(MarkupLayer::mailLink("a@b.c", QString()), QString("mailto:a@b.c?subject=&body="));
    }

    // QtTest builds the rows before init() has made the storage folder, so the rows hold the
    // marker @ISSUE@ and the test body puts the path in.
    void fileLinks_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opens");
        QTest::newRow("inside, relative") << "file:media/doc.pdf" << true;
        QTest::newRow("inside, absolute") << "@ISSUE@/media/doc.pdf" << true;
        QTest::newRow("outside, absolute") << "file:///etc/passwd" << false;
        // From storage/issue-x the two steps up lead to the folder above storage.
        QTest::newRow("outside by dots") << "file:../../secret.txt" << false;
        // Becomes ".../issue-x-other/doc.pdf", which begins with the text of the issue folder's
        // path. A plain prefix comparison would let it through; the folder has to match as a whole
        // path element.
        QTest::newRow("outside, neighbour issue") << "@ISSUE@-other/doc.pdf" << false;
    }
    void fileLinks() {
        QFETCH(QString, value);
        QFETCH(bool, opens);
        const QString folder = kit.storage + "/issue-x";
        // The folders are made but doc.pdf is not, so the accepted rows show that the decision
        // rests on the path and not on the file being there.
        QDir().mkpath(folder + "/media");
        QDir().mkpath(folder + "-other");
        value.replace("@ISSUE@", "file://" + folder);
        // Must come before the call. It also works as a check: QtTest fails the row if the
        // announced warning never arrives.
        if (!opens) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("link to a file outside the issue refused"));
        // A refusal is an empty string, which callers have to test for before opening anything.
        const QString link = MarkupLayer::linkFor(value, folder);
        if (opens) {
            QCOMPARE(QUrl(link).toLocalFile(), folder + "/media/doc.pdf");
        } else {
            QCOMPARE(link, QString());
        }
    }

    void refusedFileLinkSendsNothing() {
        ViewerFixture fx = kit.fixture();
        fx.sections = {{"News", 1, {}, {}, {{1, markupXml("evil", QRect(100, 200, 300, 150))}}}};
        fx.assets = "<AssetGroup>" + assetXml("evil", "URL", "file:///etc/passwd") + "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx));
        Requests seen;
        seen.watch(kit.strip.get());
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        // The cast is unchecked and relies on the test environment having installed its recording
        // presenter. Clearing it makes the count below cover this click alone.
        auto* alerts = static_cast<RecordingAlertPresenter*>(C::alertPresenter());
        alerts->alerts.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("link to a file outside the issue refused"));
        kit.layer()->handleMarkupClick(kit.current()->page()->markups.first());
        QVERIFY(seen.types.isEmpty());
        // The reader is told why nothing opens.
        QCOMPARE(alerts->alerts.size(), 1);
        // Comparing with the text table alone would also hold if the lookup gave the same wrong
        // text on both sides, so the wording is checked as well.
        QCOMPARE(alerts->alerts.first().message, RM::s("publication.linkRefused"));
        QVERIFY(alerts->alerts.first().message.contains("outside this issue"));
    }

    void hitTest() {
        ViewerFixture fx = kit.fixture();
        // A right triangle whose slanted side is x + y = 1000. Its bounding box is x 600 to 900, y
        // 100 to 400.
        const QString tri = "<PolygonPointList><point><x>600</x><y>100</y></point><point><x>900</x><y>100</y></point>"
                            "<point><x>600</x><y>400</y></point></PolygonPointList>";
        fx.sections = {{"News", 1, {}, {}, {{1,
            markupXml("go", QRect(100, 100, 300, 300)) +           // below
            markupXml("web", QRect(200, 200, 100, 100)) +          // above it (later)
            markupXml("pic", QRect(100, 500, 200, 200)) +          // image: never hit
            markupXml("fsdead", QRect(400, 500, 200, 200)) +       // full-screen-only without full screen
            markupXml("mail", QRect(0, 0, 0, 0), tri) +            // polygon: its bounding box
            markupXml("missing", QRect(100, 800, 200, 200)) +      // no such asset
            markupXml("toc", QRect(100, 1000, 200, 200), "<Hidden>true</Hidden>")}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        writePicture(fx.folder + "/media/pic.jpg", Qt::darkGreen);
        QVERIFY(kit.open(fx));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        MarkupLayer* l = kit.layer();
        auto id = [&](QPointF p) {
            // The hit is null where no markup takes the point; the empty string stands for that in
            // the checks below.
            auto m = l->pointHitsMarkup(p);
            return m ? m->asset->id : QString();
        };
        QCOMPARE(id({250, 250}), QString("web"));  // the last markup first
        QCOMPARE(id({150, 150}), QString("go"));
        QCOMPARE(id({100, 100}), QString("go"));   // left and top edges count
        // "go" spans 100 to 400 in both directions, so 400 is the first coordinate outside. Two
        // markups side by side therefore never both claim their shared edge.
        QCOMPARE(id({400, 150}), QString());       // the right edge does not
        QCOMPARE(id({150, 400}), QString());       // nor the bottom edge
        QCOMPARE(id({150, 550}), QString());       // image
        QCOMPARE(id({450, 550}), QString());
        // 850 + 350 = 1200 lies beyond the slanted side, but the point is inside the box. The
        // markup's own rectangle is all zeros, so the area can only come from the polygon.
        QCOMPARE(id({850, 350}), QString("mail"));  // outside the triangle, inside its box
        QCOMPARE(id({950, 350}), QString());
        // Inside the markup whose asset does not exist: it stays on the page but takes no taps.
        QCOMPARE(id({150, 850}), QString());
        QCOMPARE(id({150, 1050}), QString("toc"));  // hidden markups are still hit
        // The tap on an image goes on to the viewer (the bar toggles).
        QSignalSpy tapped(kit.strip.get(), &PageGroup::tapped);
        kit.tapPage({150, 550});
        QCOMPARE(tapped.count(), 1);
        // A hidden markup draws nothing.
        for (const auto& spot : l->hotSpots()) QVERIFY(spot.markup->asset->id != "toc");
    }

    // "web" is switched off and "toc" switched on by the harbour. "mail" is tied to the group
    // "market", which is never entered, so its disableInZone never applies, and "go" has no rule.
    // The lists are in page order, as the hot-spots are.
    void zoneRules_data() {
        QTest::addColumn<bool>("inZone");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("outside every zone") << false << QStringList{"go", "web", "mail"};
        QTest::newRow("inside the harbour zone") << true << QStringList{"go", "toc", "mail"};
    }
    void zoneRules() {
        QFETCH(bool, inZone);
        QFETCH(QStringList, shown);
        ViewerFixture fx = kit.fixture();
        fx.sections = {{"News", 1, {}, {}, {{1,
            markupXml("go", QRect(100, 100, 200, 100)) +
            markupXml("web", QRect(100, 300, 200, 100),
                      "<GeoFencingFunction>disableInZone</GeoFencingFunction><GeoFencingGroup>harbour</GeoFencingGroup>") +
            markupXml("toc", QRect(100, 500, 200, 100),
                      "<GeoFencingFunction>enableInZone</GeoFencingFunction><GeoFencingGroup>harbour</GeoFencingGroup>") +
            markupXml("mail", QRect(100, 700, 200, 100),
                      "<GeoFencingFunction>disableInZone</GeoFencingFunction><GeoFencingGroup>market</GeoFencingGroup>")}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        // Set before the zones are built and loaded. kit.cleanup() puts the platform back to
        // Linux.
        Runtime::setPlatform(Runtime::Platform::Android);  // geofences are watched on Android
        Fences* fences = nullptr;
        auto zones = harbourZones(fences);
        // Installed before the issue is opened, so that the rules already hold when the markups
        // are first placed. The instance is only a borrowed pointer; `zones` remains the owner.
        FolarioZoneManager::setInstance(zones.get());
        QVERIFY(AP::i()->isUsingFolarioZone);
        if (inZone) fences->entered.dispatch("harbour");
        QCOMPARE(bool(zones->currentZone()), inZone);
        QVERIFY(kit.open(fx));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        QStringList drawn;
        for (const auto& spot : kit.layer()->hotSpots()) drawn << spot.markup->asset->id;
        QCOMPARE(drawn, shown);
        // What is not drawn is not hit.
        const QStringList all{"go", "web", "toc", "mail"};
        for (int i = 0; i < all.size(); ++i) {
            // The markups start at y 100, 300, 500 and 700 and are 100 high, so 150 + i * 200 is
            // the middle of each: 150, 350, 550, 750.
            auto hit = kit.layer()->pointHitsMarkup(QPointF(150, 150 + i * 200));
            QCOMPARE(bool(hit), shown.contains(all[i]));
        }
        // The zone changes: the page places its markups again.
        if (!inZone) {
            // Nothing waits after this dispatch: the layer has to place its markups again before
            // it returns, or the list read next is the old one.
            fences->entered.dispatch("harbour");
            QVERIFY(zones->currentZone());
            drawn.clear();
            for (const auto& spot : kit.layer()->hotSpots()) drawn << spot.markup->asset->id;
            QCOMPARE(drawn, (QStringList{"go", "toc", "mail"}));
            QVERIFY(kit.layer()->pointHitsMarkup(QPointF(150, 550)));
            QVERIFY(!kit.layer()->pointHitsMarkup(QPointF(150, 350)));
        }
        // `zones` dies at the end of this function, but cleanup() runs later. The strip goes
        // first, while the manager its pages react to still exists, and then the global pointer is
        // taken back so that it does not dangle.
        kit.strip.reset();
        FolarioZoneManager::setInstance(nullptr);
    }

    void rightToLeftTapHitsTheDrawnMarkup() {
        ViewerFixture fx = kit.fixture();
        fx.rootAttributes = "LeftToRightReading=\"false\" name=\"Fixture issue\"";
        fx.sections = {{"News", 2, {}, {}, {{1, markupXml("go", QRect(50, 100, 200, 200)) +
                                                    markupXml("web", QRect(700, 100, 200, 200))}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx));
        // The flag comes from LeftToRightReading="false". Without this check the test could pass
        // on an ordinary left to right issue.
        QVERIFY(kit.pub->isArabic);
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        Requests seen;
        seen.watch(kit.strip.get());
        kit.tapPage({150, 200});  // where "go" is drawn, on the left of the page
        // The centre of "web" (x 700 to 900), as 150 is that of "go". If taps were mirrored but
        // the drawing not, on a page 1000 wide 150 would become 850 and hit "web", and the two
        // requests would come in the wrong order.
        kit.tapPage({800, 200});
        QCOMPARE(seen.types, (QStringList{GotoPageEvent::GOTOSECTIONPAGE_EVENT, GotoUrlEvent::GOTOURL}));
    }

    void autoplayQueue() {
        AutoplayManager* queue = kit.viewer->autoplay();
        auto m1 = std::make_shared<MarkupModel>(), m2 = std::make_shared<MarkupModel>(),
             m3 = std::make_shared<MarkupModel>();
        // Without a parent the players belong to the test, which deletes all three itself. The
        // queue holds plain pointers and must not delete them.
        auto* a = new StandInVideo(nullptr);
        auto* b = new StandInVideo(nullptr);
        auto* c = new StandInVideo(nullptr);
        a->setMarkupModel(m1);
        b->setMarkupModel(m2);
        c->setMarkupModel(m3);
        queue->playAutoplayVideos();  // empty: nothing
        QVERIFY(!queue->playing());
        queue->addVideo(a);
        queue->addVideo(b);
        queue->addVideo(c);
        QCOMPARE(a->plays, 0);  // adding never starts
        // The first call starts the head `a`. The second finds it playing and changes nothing, so
        // `a` counts 1 and `b` still 0. playedOnce is set on a markup when its player starts, not
        // when it is queued.
        queue->playAutoplayVideos();
        queue->playAutoplayVideos();  // again while playing: nothing
        QCOMPARE(a->plays, 1);
        QCOMPARE(b->plays, 0);
        QVERIFY(m1->playedOnce);
        QVERIFY(!m2->playedOnce);
        a->end();
        QCOMPARE(b->plays, 1);
        // The finished player has left the queue, and the new head `b` stays listed while it
        // plays.
        QCOMPARE(queue->videos(), (QList<MarkupComponentBase*>{b, c}));
        // The page deletes the playing head: it is dropped and the next one plays.
        delete b;
        // No event loop runs in between, so the queue has to notice the deletion and start `c`
        // from within it.
        QCOMPARE(c->plays, 1);
        QCOMPARE(queue->videos(), (QList<MarkupComponentBase*>{c}));
        // Clearing disposes of the player but leaves the object alive, as the check of disposedNow
        // on the next line needs.
        queue->clearVideos();
        QVERIFY(c->disposedNow);
        QVERIFY(!queue->playing());
        QVERIFY(queue->videos().isEmpty());
        delete a;
        delete c;
    }

    void hostileMarkups() {
        ViewerFixture fx = kit.fixture();
        // The mail markup has width -300 and height -200 from (500, 500). Turned into a positive
        // rectangle it would cover x 200 to 500, y 300 to 500, which is why (400, 400) is probed
        // below. The slideshow above it ends at y 400, an edge that does not count, so nothing
        // else can answer there.
        fx.sections = {{"News", 1, {}, {}, {{1,
            markupXml("nothing", QRect(10, 10, 100, 100)) +
            markupXml("odd", QRect(10, 10, 100, 100)) +
            markupXml("go", QRect(0, 0, 0, 0), "<PolygonPointList/>") +
            "<Markup><Assetref>web</Assetref><x>1e300</x><y>-1e308</y><width>9e307</width><height>NaN</height></Markup>" +
            markupXml("mail", QRect(500, 500, -300, -200)) +
            markupXml("loop", QRect(100, 100, 400, 300)) +
            markupXml("evilpic", QRect(100, 600, 400, 300)) +
            markupXml("evilswf", QRect(100, 900, 300, 300)) +
            "<Markup><Assetref>go</Assetref><PolygonPointList><point><x>inf</x><y>3</y></point>"
            "<point><x>5</x></point></PolygonPointList></Markup>" +
            "<Markup/><NotAMarkup/>"}}}};
        // The slideshow "loop" names itself as its only item, so resolving its slides must stop
        // and not descend forever. The two media paths point out of the issue folder.
        fx.assets = "<AssetGroup>" + KINDS_ASSETS +
                    assetXml("loop", "SLIDE-SHOW", "", "<slideShowItems><slideShowItem><assetRef>loop</assetRef>"
                                                       "</slideShowItem></slideShowItems>") +
                    assetXml("evilpic", "MEDIA", "../../../../etc/hosts.jpg") +
                    assetXml("evilswf", "MEDIA", "/etc/page.swf") + "</AssetGroup>";
        fx.write();
        QVERIFY(kit.open(fx));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        MarkupLayer* l = kit.layer();
        // Every point of the page: no crash, and only sane areas hit.
        for (int y = 0; y < 1300; y += 50)
            for (int x = 0; x < 1000; x += 50) l->pointHitsMarkup(QPointF(x, y));
        QVERIFY(!l->pointHitsMarkup(QPointF(400, 400)));  // negative sizes hit nothing
        // The self-referencing slideshow shows one blank slide.
        SS* ss = nullptr;
        for (MarkupComponentBase* c : l->components())
            if (auto* s = dynamic_cast<SS*>(c)) ss = s;
        QVERIFY(ss);
        // The component is there before its slides are, hence the retry. The single slide has no
        // file, which makes it blank.
        QTRY_COMPARE(ss->slides().size(), 1);
        QVERIFY(ss->slides().first()->file.isEmpty());
        // Rendering sends the odd geometry through the painting code too; the picture itself is
        // not examined.
        QImage shot(kit.strip->viewport()->size(), QImage::Format_RGB32);
        kit.strip->viewport()->render(&shot);
        // Taking the markups down and placing them again has to survive the same input. Nothing is
        // compared afterwards: reaching the end is the result.
        l->removeMarkups();
        l->addMarkups();
    }

    void screenshotOfHotSpots() {
        ViewerFixture fx = kit.fixture();
        const QString tri = "<PolygonPointList><point><x>560</x><y>760</y></point><point><x>940</x><y>760</y></point>"
                            "<point><x>750</x><y>1000</y></point></PolygonPointList>";
        fx.sections = {{"News", 1, {}, {}, {{1,
            markupXml("go", QRect(60, 60, 420, 160)) + markupXml("web", QRect(520, 60, 420, 160)) +
            markupXml("mail", QRect(60, 260, 420, 160)) + markupXml("html", QRect(520, 260, 420, 160)) +
            markupXml("pic", QRect(60, 460, 420, 270)) + markupXml("clip", QRect(520, 460, 420, 270)) +
            markupXml("sound", QRect(60, 760, 420, 200)) + markupXml("toc", QRect(0, 0, 0, 0), tri) +
            markupXml("od", QRect(60, 1000, 420, 240)) + markupXml("fsonly", QRect(520, 1040, 420, 200))}}}};
        fx.assets = "<AssetGroup>" + KINDS_ASSETS + "</AssetGroup>";
        fx.write();
        writePicture(fx.folder + "/media/pic.jpg", QColor(40, 120, 200));
        QVERIFY(kit.open(fx, 1, QSize(600, 780)));
        QTRY_VERIFY(kit.layer() && kit.layer()->markupsShown());
        // Markups can be shown before the page's own picture has arrived. Either form of it will
        // do, the vector page or the preview.
        QTRY_VERIFY_WITH_TIMEOUT(kit.current()->vectorShown() || kit.current()->previewLoaded(), 10000);
        QTest::qWait(300);
        QImage shot(kit.strip->viewport()->size(), QImage::Format_RGB32);
        // The image has the size of the viewport, so a viewport point can be used as a pixel
        // position below without converting it.
        kit.strip->viewport()->render(&shot);
        QVERIFY(shot.save(screensDir() + "/page_hotspots.png"));
        // The link's fill shows in red over the page.
        const QPoint link = kit.viewportPoint(QPointF(730, 140));
        const QColor c = shot.pixelColor(link);
        // On white or grey paper red and blue are equal, so a lead of more than 40 can't come from
        // the bare page. The margin leaves room for the exact tint and for what is printed
        // beneath.
        QVERIFY2(c.red() > c.blue() + 40, qPrintable(c.name()));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its generated code has to be
// included below, after the class.
QTEST_MAIN(TestMarkupPage)
#include "tst_markuppage.moc"
