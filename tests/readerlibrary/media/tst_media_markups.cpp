// Video markups on a page through the real player: a tapped video plays over
// exactly its rectangle, freezes to its picture while the page moves and is
// gone with the page's markups; an autoplay full-screen video gives the
// window back when its page goes; an on-demand video is fetched in ranges
// from the issue's server folder and then plays, and a failed fetch tells
// the reader and keeps the bytes on the device.
#include <QGraphicsView>
#include "MarkupTestKit.h"
#include "MediaTestSupport.h"
#include "TestHttpServer.h"
#include "readerlibrary/components/BXProgressBar.h"
#include "readerlibrary/pubViewing/media/AudioMarkupComponent.h"
#include "readerlibrary/pubViewing/media/CircularProgressBar.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/OnDemandMarkupComponent.h"
#include "readerlibrary/pubViewing/media/VideoMarkupComponent.h"
#include "readerlibrary/utils/RM.h"

using namespace markuptest;

namespace {
const QRect VIDEO_RECT(100, 300, 640, 360);
const QRect ONDEMAND_RECT(100, 800, 640, 360);

QString mediaScreens() {
    const QString dir =
        qEnvironmentVariable("READER_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/screens/media");
    QDir().mkpath(dir);
    return dir;
}

template <typename T>
QList<T*> componentsOf(MarkupLayer* layer) {
    QList<T*> out;
    if (!layer) return out;
    for (QGraphicsItem* i : layer->item()->childItems())
        if (auto* c = dynamic_cast<T*>(i->toGraphicsObject())) out << c;
    return out;
}
}  // namespace

class TestMediaMarkups : public QObject {
    Q_OBJECT
public:
    explicit TestMediaMarkups(NullAudioServer* audio) : m_audio(audio) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tappedVideoPlaysOverItsRectangleAndGoesWithThePage();
    void autoplayFullScreenVideoGivesTheWindowBackWhenThePageGoes();
    void escapedAutoplayVideoLetsTheNextOneStart_data();
    void escapedAutoplayVideoLetsTheNextOneStart();
    void onDemandVideoIsFetchedThenPlays();
    void failedOnDemandFetchAlertsAndKeepsTheBytes();
    void tapAfterAFailedRangeResumesTheDownload();
    void soundOfThePageStartsWhenShown_data();
    void soundOfThePageStartsWhenShown();
    void tappingAnotherOnDemandVideoTakesTheOlderDownloadOffThePage();

private:
    ViewerFixture fixture(const QString& videoMarkupExtra, bool onDemandPartlyPresent = false);
    bool openWithServer(const ViewerFixture& fx, int page = 1);

    NullAudioServer* m_audio;
    Kit kit;
    QTemporaryDir m_media;
    QString m_video;
    QString m_sound;
    QByteArray m_videoBytes;
    TestHttpServer m_server;
    bool m_serverFails = false;
    RecordingAlertPresenter* m_alerts = nullptr;
};

void TestMediaMarkups::initTestCase() {
    QVERIFY(m_server.listen());
    m_server.route("/content/od/big.mp4", [this](const TestHttpRequestRecord& req) {
        TestHttpResponse r;
        if (req.method == "HEAD") {
            r.contentLength = m_videoBytes.size();
            return r;
        }
        if (m_serverFails)
            return TestHttpResponse::text("<html><body>Internal error</body></html>", 500, "text/html");
        static const QRegularExpression re(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
        const auto m = re.match(QString::fromLatin1(req.header("Range")));
        if (!m.hasMatch()) return TestHttpResponse::text("bad range", 400);
        const qint64 size = m_videoBytes.size();
        const qint64 first = m.captured(1).toLongLong();
        const qint64 last = std::min(m.captured(2).toLongLong(), size - 1);
        r.status = 206;
        r.body = m_videoBytes.mid(first, last - first + 1);
        r.addHeader("Content-Range",
                    QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size).toLatin1());
        return r;
    });
    // The same video answered slowly: its download is still running when the reader taps another.
    m_server.route("/content/od/slow.mp4", [this](const TestHttpRequestRecord& req) {
        TestHttpResponse r;
        if (req.method == "HEAD") {
            r.contentLength = m_videoBytes.size();
            return r;
        }
        r.delayMs = 3000;
        r.status = 206;
        r.body = m_videoBytes;  // asked for from 0: the whole file
        r.addHeader("Content-Range", QStringLiteral("bytes 0-%1/%2")
                                         .arg(m_videoBytes.size() - 1)
                                         .arg(m_videoBytes.size())
                                         .toLatin1());
        return r;
    });
    if (MediaFiles::gstLaunch().isEmpty()) return;
    m_video = m_media.filePath(QStringLiteral("clip.webm"));
    QVERIFY(MediaFiles::makeVideo(m_video, 3));
    m_sound = m_media.filePath(QStringLiteral("song.mp3"));
    QVERIFY(MediaFiles::makeSound(m_sound, 8));
    QFile f(m_video);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_videoBytes = f.readAll();
}

void TestMediaMarkups::init() {
    kit.init();
    AP::i()->setInMarkupMode(false);
    AP::i()->inFullscreenVideo.set(false);
    m_serverFails = false;
    auto alerts = std::make_unique<RecordingAlertPresenter>();
    m_alerts = alerts.get();
    C::setAlertPresenter(std::move(alerts));
}

void TestMediaMarkups::cleanup() {
    kit.cleanup();  // the viewer's music player ends its sound and goes
    AP::i()->continuousPlayEnabled.set(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    C::setAlertPresenter(nullptr);
    m_alerts = nullptr;
}

// Issue videos are named ".mp4"; the player reads the WebM made here by its
// content, whatever the name says.
ViewerFixture TestMediaMarkups::fixture(const QString& videoMarkupExtra, bool onDemandPartlyPresent) {
    ViewerFixture fx = kit.fixture();
    fx.sections = {{QStringLiteral("News"), 3}};
    fx.assets = QStringLiteral("<AssetGroup>") + assetXml("clip", "MEDIA", "media/clip.mp4") +
                assetXml("big", "MEDIA", "big.mp4", "<onDemand>true</onDemand>") +
                QStringLiteral("</AssetGroup>");
    fx.sections[0].markups[1] =
        markupXml("clip", VIDEO_RECT, videoMarkupExtra) + markupXml("big", ONDEMAND_RECT);
    fx.write();
    QDir().mkpath(fx.folder + QStringLiteral("/media"));
    QFile::copy(m_video, fx.folder + QStringLiteral("/media/clip.mp4"));
    if (onDemandPartlyPresent) {
        QFile part(fx.folder + QStringLiteral("/big.mp4"));
        if (part.open(QIODevice::WriteOnly)) part.write(m_videoBytes.left(1000));
    }
    return fx;
}

bool TestMediaMarkups::openWithServer(const ViewerFixture& fx, int page) {
    auto model = fx.pubModel();
    // The issue's server folder (where on-demand files are fetched from) is the test server's.
    model->setUrl(m_server.url(QStringLiteral("/content/od/issue.zip")).toString());
    auto p = Publication::create(model);
    p->setPreviewQueue(SwfWorkerManager::instance());
    bool done = false;
    p->init.addOnce([&] { done = true; });
    p->loadFailed.addOnce([&](const QString&) { done = true; });
    p->initialize();
    if (!QTest::qWaitFor([&] { return done; }, 10000) || !p->initialized) return false;
    kit.pub = p;
    kit.show(page, {480, 640});
    return QTest::qWaitFor([&] { return kit.layer() != nullptr; }, 10000);
}

void TestMediaMarkups::tappedVideoPlaysOverItsRectangleAndGoesWithThePage() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QVERIFY(openWithServer(fixture({})));
    QTest::qWait(300);
    QVERIFY(componentsOf<VideoMarkupComponent>(kit.layer()).isEmpty());  // waits for a tap
    kit.tapPage(VIDEO_RECT.center());
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<VideoMarkupComponent>(kit.layer()).size(), 1, 5000);
    VideoMarkupComponent* video = componentsOf<VideoMarkupComponent>(kit.layer()).first();
    QPointer<Vid> player = video->player();
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
    const QPoint tl = kit.viewportPoint(VIDEO_RECT.topLeft());
    const QPoint br = kit.viewportPoint(VIDEO_RECT.bottomRight() + QPointF(1, 1));
    QCOMPARE(player->parentWidget(), kit.strip->viewport());
    QCOMPARE(player->geometry(), QRect(tl, br - QPoint(1, 1)));
    QVERIFY(player->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() >= 1, 10000);
    QVERIFY(kit.strip->grab().save(mediaScreens() + QStringLiteral("/page-video-inline.png")));

    // Frozen while the page moves: the picture stands in, the player is hidden.
    kit.current()->freezeWebViews();
    QVERIFY(video->isFrozen());
    QVERIFY(!player->isVisible());
    kit.current()->unfreezeWebViews();
    QVERIFY(player->isVisible());
    QCOMPARE(player->geometry(), QRect(tl, br - QPoint(1, 1)));

    // Gone with the page's markups.
    kit.strip->changeSection(kit.pub->sections.first(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!player, 5000);
}

void TestMediaMarkups::autoplayFullScreenVideoGivesTheWindowBackWhenThePageGoes() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QVERIFY(
        openWithServer(fixture(QStringLiteral("<AutoPlay>true</AutoPlay><Fullscreen>true</Fullscreen>"))));
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<VideoMarkupComponent>(kit.layer()).size(), 1, 5000);
    VideoMarkupComponent* video = componentsOf<VideoMarkupComponent>(kit.layer()).first();
    QTRY_VERIFY_WITH_TIMEOUT(video->player() && video->player()->isFullscreen(), 10000);
    QPointer<Vid> player = video->player();
    QVERIFY(AP::i()->inFullscreenVideo.get());
    QVERIFY(video->markupModel()->playedOnce);
    QTRY_VERIFY_WITH_TIMEOUT(player->playing() && player->currentTime() >= 1, 10000);
    QVERIFY(player->grab().save(mediaScreens() + QStringLiteral("/page-video-fullscreen.png")));

    kit.strip->changeSection(kit.pub->sections.first(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!player, 5000);
    QVERIFY(!AP::i()->inFullscreenVideo.get());
    QVERIFY(!(kit.strip->window()->windowState() & Qt::WindowFullScreen));
}

// Two autoplay videos on one page, the first full screen: Escape ends it
// before its stream's end (its player leaves full screen and disposes
// itself), or it plays to its end, and the queue goes on to the second,
// inline or full screen.
void TestMediaMarkups::escapedAutoplayVideoLetsTheNextOneStart_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("secondFullscreen");
    QTest::newRow("Escape, second inline") << true << false;
    QTest::newRow("Escape, second full screen") << true << true;
    QTest::newRow("first played to its end, second full screen") << false << true;
}

void TestMediaMarkups::escapedAutoplayVideoLetsTheNextOneStart() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QFETCH(bool, escape);
    QFETCH(bool, secondFullscreen);
    const QString autoplay = QStringLiteral("<AutoPlay>true</AutoPlay>");
    const QString fullscreen = QStringLiteral("<Fullscreen>true</Fullscreen>");
    ViewerFixture fx = fixture(autoplay);
    fx.sections[0].markups[1] = markupXml("clip", VIDEO_RECT, autoplay + fullscreen) +
                                markupXml("clip", ONDEMAND_RECT, autoplay + (secondFullscreen ? fullscreen : QString()));
    fx.write();
    QVERIFY(openWithServer(fx));
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<VideoMarkupComponent>(kit.layer()).size(), 2, 5000);
    const auto videos = componentsOf<VideoMarkupComponent>(kit.layer());
    QTRY_VERIFY_WITH_TIMEOUT(videos[0]->player() && videos[0]->player()->playing(), 10000);
    QPointer<Vid> first = videos[0]->player();
    QVERIFY(first->isFullscreen());
    QVERIFY(!videos[1]->player());  // waits for the first
    if (escape) QTest::keyClick(kit.strip->window(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!first, escape ? 5000 : 15000);
    QTRY_VERIFY_WITH_TIMEOUT(videos[1]->player() && videos[1]->player()->playing(), 10000);
    QVERIFY(videos[1]->markupModel()->playedOnce);
    QPointer<Vid> second = videos[1]->player();
    // It keeps playing where it should, whatever late notices of the window come.
    QTest::qWait(500);
    QVERIFY(second && second->playing());
    QCOMPARE(second->isFullscreen(), secondFullscreen);
    QCOMPARE(AP::i()->inFullscreenVideo.get(), secondFullscreen);
    QCOMPARE(bool(kit.strip->window()->windowState() & Qt::WindowFullScreen), secondFullscreen);
}

void TestMediaMarkups::onDemandVideoIsFetchedThenPlays() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    // A partly fetched file: the page resumes it when shown, at its length.
    const ViewerFixture fx = fixture({}, true);
    QVERIFY(openWithServer(fx));
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<OnDemandMarkupComponent>(kit.layer()).size(), 1, 5000);
    OnDemandMarkupComponent* od = componentsOf<OnDemandMarkupComponent>(kit.layer()).first();
    QTRY_VERIFY_WITH_TIMEOUT(od->video() && od->video()->player(), 15000);
    QCOMPARE(od->mainProgressBar()->progress(), 1.0);
    QVERIFY(!od->progressShown());
    QFile f(fx.folder + QStringLiteral("/big.mp4"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == m_videoBytes);
    QStringList ranges;
    for (const auto& r : m_server.requests())
        if (r.method == "GET" && r.path.startsWith("/content/od/big.mp4"))
            ranges << QString::fromLatin1(r.header("Range"));
    QCOMPARE(ranges, QStringList{QStringLiteral("bytes=1000-%1").arg(m_videoBytes.size())});
    QPointer<Vid> player = od->video()->player();
    QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
    QVERIFY(m_alerts->alerts.isEmpty());
    kit.strip->changeSection(kit.pub->sections.first(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!player, 5000);
}

void TestMediaMarkups::failedOnDemandFetchAlertsAndKeepsTheBytes() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    m_serverFails = true;
    const ViewerFixture fx = fixture({});
    QVERIFY(openWithServer(fx));
    QTest::qWait(300);
    // The file is not on the device: the download starts with a tap on its icon.
    QVERIFY(componentsOf<OnDemandMarkupComponent>(kit.layer()).isEmpty());
    kit.tapPage(ONDEMAND_RECT.center());
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<OnDemandMarkupComponent>(kit.layer()).size(), 1, 5000);
    OnDemandMarkupComponent* od = componentsOf<OnDemandMarkupComponent>(kit.layer()).first();
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->alerts.size(), 1, 15000);
    QCOMPARE(m_alerts->alerts.first().message, RM::s(QStringLiteral("publication.onDemandError")));
    QCOMPARE(m_alerts->alerts.first().title, RM::s(QStringLiteral("store.download.error.title")));
    QVERIFY(!m_alerts->alerts.first().message.startsWith(QStringLiteral("publication.")));
    QVERIFY(!od->video());
    QVERIFY(od->progressShown());  // the bars stay as they were
    QVERIFY(!QFileInfo(fx.folder + QStringLiteral("/big.mp4")).exists() ||
            QFileInfo(fx.folder + QStringLiteral("/big.mp4")).size() == 0);
    QVERIFY(kit.strip->grab().save(mediaScreens() + QStringLiteral("/page-ondemand-failed.png")));
}

void TestMediaMarkups::tapAfterAFailedRangeResumesTheDownload() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    m_serverFails = true;
    const ViewerFixture fx = fixture({}, true);  // 1000 bytes on the device already
    QVERIFY(openWithServer(fx));
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<OnDemandMarkupComponent>(kit.layer()).size(), 1, 5000);
    OnDemandMarkupComponent* od = componentsOf<OnDemandMarkupComponent>(kit.layer()).first();
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->alerts.size(), 1, 15000);
    QVERIFY(!od->video());
    // The server is back: the next tap on the markup fetches on after the bytes on the device.
    m_serverFails = false;
    m_server.clearRequests();
    kit.tapPage(ONDEMAND_RECT.center());
    QTRY_VERIFY_WITH_TIMEOUT(od->video() && od->video()->player(), 15000);
    QCOMPARE(componentsOf<OnDemandMarkupComponent>(kit.layer()), QList<OnDemandMarkupComponent*>{od});
    QFile f(fx.folder + QStringLiteral("/big.mp4"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == m_videoBytes);
    QStringList ranges;
    for (const auto& r : m_server.requests())
        if (r.method == "GET") ranges << QString::fromLatin1(r.header("Range"));
    QCOMPARE(ranges, QStringList{QStringLiteral("bytes=1000-%1").arg(m_videoBytes.size())});
    QCOMPARE(m_alerts->alerts.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(od->video()->player()->playing(), 10000);
}

// Tapping a second on-demand video while the first one's file still arrives:
// the first component leaves the page, its download goes on in the
// background and its end places no player.
void TestMediaMarkups::tappingAnotherOnDemandVideoTakesTheOlderDownloadOffThePage() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    ViewerFixture fx = fixture({});
    fx.assets = QStringLiteral("<AssetGroup>") + assetXml("big", "MEDIA", "big.mp4", "<onDemand>true</onDemand>") +
                assetXml("slow", "MEDIA", "slow.mp4", "<onDemand>true</onDemand>") + QStringLiteral("</AssetGroup>");
    fx.sections[0].markups[1] = markupXml("slow", VIDEO_RECT) + markupXml("big", ONDEMAND_RECT);
    fx.write();
    QVERIFY(openWithServer(fx));
    QTest::qWait(300);
    kit.tapPage(VIDEO_RECT.center());
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<OnDemandMarkupComponent>(kit.layer()).size(), 1, 5000);
    QPointer<OnDemandMarkupComponent> slow = componentsOf<OnDemandMarkupComponent>(kit.layer()).first();
    QVERIFY(slow->downloading());
    kit.tapPage(ONDEMAND_RECT.center());
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<OnDemandMarkupComponent>(kit.layer()).size(), 1, 5000);
    OnDemandMarkupComponent* big = componentsOf<OnDemandMarkupComponent>(kit.layer()).first();
    QVERIFY(big != slow.data());
    QCOMPARE(kit.layer()->components(), QList<MarkupComponentBase*>{big});
    QVERIFY(slow && slow->detached() && !slow->scene());
    // The older download ends in the background: the whole file, no player, no alert.
    QTRY_VERIFY_WITH_TIMEOUT(!slow, 15000);
    QFile f(fx.folder + QStringLiteral("/slow.mp4"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == m_videoBytes);
    QTRY_VERIFY_WITH_TIMEOUT(big->video() && big->video()->player(), 15000);
    QVERIFY(m_alerts->alerts.isEmpty());
}

// A page shows an audio markup's button and plays its sound when the markup
// plays by itself, or when the music player plays that sound already (sounds
// playing on across pages): the page then attaches to it and the cue list is
// read from this markup, with this page's offset.
void TestMediaMarkups::soundOfThePageStartsWhenShown_data() {
    QTest::addColumn<bool>("autoPlay");
    QTest::addColumn<QString>("playing");  // the sound playing before the page is shown
    QTest::addColumn<bool>("placed");
    QTest::newRow("autoplay markup") << true << "" << true;
    QTest::newRow("its sound already playing") << false << "song" << true;
    QTest::newRow("another sound playing") << false << "other" << false;
    QTest::newRow("nothing playing") << false << "" << false;
}

void TestMediaMarkups::soundOfThePageStartsWhenShown() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QFETCH(bool, autoPlay);
    QFETCH(QString, playing);
    QFETCH(bool, placed);
    AP::i()->continuousPlayEnabled.set(true);
    ViewerFixture fx = kit.fixture();
    fx.sections = {{QStringLiteral("News"), 3}};
    fx.assets = QStringLiteral("<AssetGroup>") + assetXml("song", "AUDIO", "media/song.mp3") +
                QStringLiteral("</AssetGroup>");
    fx.sections[0].markups[2] =
        markupXml("song", VIDEO_RECT,
                  QStringLiteral("<AutoPageTurningFileName>cues.json</AutoPageTurningFileName>") +
                      (autoPlay ? QStringLiteral("<AutoPlay>true</AutoPlay>") : QString()));
    fx.write();
    QDir().mkpath(fx.folder + QStringLiteral("/media"));
    const QString song = fx.folder + QStringLiteral("/media/song.mp3");
    const QString other = fx.folder + QStringLiteral("/media/other.mp3");
    QVERIFY(QFile::copy(m_sound, song));
    QVERIFY(QFile::copy(m_sound, other));
    QFile cues(fx.folder + QStringLiteral("/cues.json"));
    QVERIFY(cues.open(QIODevice::WriteOnly));
    cues.write(R"([{"when":30,"to":2}])");
    cues.close();
    MusicPlayer* mp = kit.viewer->musicPlayer();
    if (!playing.isEmpty()) {
        mp->loadSound(playing == QLatin1String("song") ? song : other, playing, nullptr);
        mp->play();
        QTRY_VERIFY_WITH_TIMEOUT(mp->isPlaying(), 10000);
        mp->pageTurnList.clear();  // the cues of the page that started it: none
        mp->pageTurnPageOffset = 0;
    }
    QVERIFY(openWithServer(fx, 2));
    if (!placed) {
        QTest::qWait(400);
        QVERIFY(componentsOf<AudioMarkupComponent>(kit.layer()).isEmpty());
        QCOMPARE(mp->isPlaying(), !playing.isEmpty());
        QVERIFY(mp->pageTurnList.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(componentsOf<AudioMarkupComponent>(kit.layer()).size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(mp->isPlaying(), 10000);
    QCOMPARE(mp->currentFile(), song);
    QTRY_COMPARE_WITH_TIMEOUT(mp->pageTurnList.size(), 1, 5000);
    QCOMPARE(mp->pageTurnPageOffset, 2);
    QTRY_VERIFY_WITH_TIMEOUT(componentsOf<AudioMarkupComponent>(kit.layer()).first()->button()->percent() > 0, 10000);
}

int main(int argc, char** argv) {
    NullAudioServer audio;  // before the application, so the audio backend finds it
    QApplication app(argc, argv);
    TestMediaMarkups t(&audio);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_media_markups.moc"
