// The video player and the music player through the real media backend.
#include "MediaTestSupport.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "platform/media/MediaStream.h"
#include "readerlibrary/pubViewing/media/CueFile.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/Vid.h"
#include "readerlibrary/utils/AP.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens/media");
    QDir().mkpath(dir);
    return dir;
}

// Searches the whole tree below w by object name. The result is null if the name is absent or
// belongs to another type, and the callers use it unchecked, so renaming a control in the player
// breaks these tests.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

class TestMediaPlayers : public QObject {
    Q_OBJECT
public:
    // The audio server is only borrowed; main() owns it and keeps it alive beyond this object.
    explicit TestMediaPlayers(NullAudioServer* audio) : m_audio(audio) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cueFileRecords_data();
    void cueFileRecords();
    void cueFileStaysInsideIssueFolder();

    void inlineVideoPlaysSeeksAndEnds();
    void fullScreenButtonTakesThePlayerOverTheWindowAndBack();
    void forcedWatchCountsDownAndBlocksClosing();
    void disposingAFullScreenVideoLeavesFullScreen();

    void positionSurvivesRestart();
    void playRequestedWhileLoadingIsServedOnce();
    void cuesTurnPagesAtWholeSeconds();
    void skipBackAndEndOfSound();
    void reopenedSoundStartsAtItsStoredPosition_data();
    void reopenedSoundStartsAtItsStoredPosition();

private:
    // The window owns the returned player, but a player may also delete itself when it leaves full
    // screen. Tests that provoke this hold it in a QPointer.
    Vid* makeVid(const Vid::Options& options = {});
    NullAudioServer* m_audio;
    // The generated clips are shared by all tests, while m_storage is replaced for each one so
    // that stored positions don't leak between them.
    QTemporaryDir m_media;
    QString m_video, m_shortVideo, m_sound, m_longSound;
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<QWidget> m_window;
};

void TestMediaPlayers::initTestCase() {
    // Without the tool the media paths stay empty. The cue file tests need no media and still run;
    // the playback tests each begin with MEDIA_REQUIRE_TOOLS.
    if (MediaFiles::gstLaunch().isEmpty()) return;
    m_video = m_media.filePath(QStringLiteral("clip.webm"));
    m_shortVideo = m_media.filePath(QStringLiteral("short.webm"));
    m_sound = m_media.filePath(QStringLiteral("song.mp3"));
    QVERIFY(MediaFiles::makeVideo(m_video, 4));
    QVERIFY(MediaFiles::makeVideo(m_shortVideo, 1));
    // The title differs from the "Song" that the tests pass to loadSound(), which shows whether
    // the name comes from the file's tag or from the caller.
    QVERIFY(
        MediaFiles::makeSound(m_sound, 3.2, QStringLiteral("Harbour Song"), QStringLiteral("The Pilots")));
    m_longSound = m_media.filePath(QStringLiteral("long.mp3"));
    // Long enough to start at 5 s and still have about 3 s left to play.
    QVERIFY(MediaFiles::makeSound(m_longSound, 8));
}

void TestMediaPlayers::init() {
    m_storage = std::make_unique<QTemporaryDir>();
    // The storage folder is switched before the stores are dropped, so that they are next read
    // from the new, empty folder.
    resetReaderTestEnvironment(m_storage->path(), m_storage->path());
    LocalStore::resetAllForTests();
    // AP is shared by the whole process; a test that failed during full screen could leave the
    // flag set for the next one.
    AP::i()->inFullscreenVideo.set(false);
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 420);
    // A page-coloured window; a style sheet would cascade into the players.
    QPalette pal = m_window->palette();
    pal.setColor(QPalette::Window, QColor("#f4f1ea"));
    m_window->setPalette(pal);
    m_window->setAutoFillBackground(true);
    m_window->show();
}

// The window goes first and takes its remaining players with it. Deletions posted with
// deleteLater() are then carried out by hand, since no event loop need run between two tests.
void TestMediaPlayers::cleanup() {
    m_window.reset();
    LocalStore::resetAllForTests();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Places the player at 400 x 225, which is 1.25 times the 320 x 180 of the clips, and does not
// start it.
Vid* TestMediaPlayers::makeVid(const Vid::Options& options) {
    auto* v = new Vid(*AP::i(), m_window.get());
    v->setGeometry(60, 50, 400, 225);
    v->setOptions(options);
    // Inline and forced-watch players get the 4 s clip, because a countdown of 2 s has to finish
    // before the video does. A plain full-screen player, such as {true, 0}, gets the 1 s clip, so
    // a test can quickly wait for its end.
    v->setVideoFile(options.forceWatchSeconds > 0 || !options.fullscreen ? m_video : m_shortVideo);
    v->show();
    return v;
}

void TestMediaPlayers::cueFileRecords_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<int>("expected");  // -1: no page
    QTest::newRow("number") << QByteArray(R"([{"when":20,"to":1}])") << qint64(20) << 1;
    QTest::newRow("texts") << QByteArray(R"([{"when":"20","to":"2"}])") << qint64(20) << 2;
    QTest::newRow("object with data")
        << QByteArray(R"({"data":[{"when":5,"to":-1}]})") << qint64(5) << -2 + 1;
    QTest::newRow("first record wins")
        << QByteArray(R"([{"when":7,"to":3},{"when":7,"to":9}])") << qint64(7) << 3;
    // Seconds are matched exactly: 12.5 is not cut down to 12.
    QTest::newRow("fraction never applies") << QByteArray(R"([{"when":12.5,"to":1}])") << qint64(12) << -1;
    QTest::newRow("zero never applies") << QByteArray(R"([{"when":0,"to":1}])") << qint64(0) << -1;
    // Leading digits are enough for a text value, so "4 pages" means page 4, while "next" in the
    // following row gives no page.
    QTest::newRow("text beginning with integer")
        << QByteArray(R"([{"when":3,"to":"4 pages"}])") << qint64(3) << 4;
    QTest::newRow("to without integer") << QByteArray(R"([{"when":3,"to":"next"}])") << qint64(3) << -1;
    // Neither value can be read as a time, so both records are passed over without an error.
    QTest::newRow("when not a number")
        << QByteArray(R"([{"when":"soon","to":1},{"when":{},"to":1}])") << qint64(3) << -1;
    QTest::newRow("not json") << QByteArray("when=20 to=1") << qint64(20) << -1;
    QTest::newRow("object without data")
        << QByteArray(R"({"cues":[{"when":20,"to":1}]})") << qint64(20) << -1;
    QTest::newRow("empty array") << QByteArray("[]") << qint64(1) << -1;
    // Entries that are not objects are skipped one by one and do not spoil the valid record behind
    // them.
    QTest::newRow("records of other kinds")
        << QByteArray(R"([1,"x",null,[2],{"when":2,"to":8}])") << qint64(2) << 8;
}

void TestMediaPlayers::cueFileRecords() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, second);
    QFETCH(int, expected);
    const auto page = CueFile::pageFor(CueFile::parse(json), second);
    // A missing page arrives as an empty optional and is turned into -1 to fit the table's column.
    QCOMPARE(page.value_or(-1), expected);
}

void TestMediaPlayers::cueFileStaysInsideIssueFolder() {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("issue"));
    QFile outside(root.filePath(QStringLiteral("cues.json")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    // Has the same contents as the file inside the issue folder, so an empty result below is due
    // to the path and not to the data.
    outside.write(R"([{"when":1,"to":1}])");
    // Closing writes the buffered bytes out before CueFile opens the file by its path.
    outside.close();
    QFile inside(root.filePath(QStringLiteral("issue/cues.json")));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write(R"([{"when":1,"to":1}])");
    inside.close();
    const QString issue = root.filePath(QStringLiteral("issue"));
    QCOMPARE(CueFile::read(issue, QStringLiteral("cues.json")).size(), 1);
    // Leaving the folder fails both by a relative ".." and, in the next check, by an absolute
    // path, although the file exists. A missing file also gives an empty list.
    QVERIFY(CueFile::read(issue, QStringLiteral("../cues.json")).isEmpty());
    QVERIFY(CueFile::read(issue, outside.fileName()).isEmpty());
    QVERIFY(CueFile::read(issue, QStringLiteral("missing.json")).isEmpty());
}

void TestMediaPlayers::inlineVideoPlaysSeeksAndEnds() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    Vid* v = makeVid();
    // Set up before play(), so that the count covers the whole run and shows that the end is
    // reported exactly once.
    QSignalSpy stopped(v, &Vid::stopped);
    v->play();
    QTRY_VERIFY_WITH_TIMEOUT(v->playing(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(v->duration(), 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(v->currentTime() >= 1, 10000);
    QCOMPARE(v->currentTimeText(), C::secondsToString(v->currentTime(), true));
    QTRY_VERIFY(v->stream()->videoSize() == QSize(320, 180));
    // The player is 400 x 225 and the video 320 x 180, so both sides give a factor of 1.25.
    QCOMPARE(v->ratio(), 1.25);
    QVERIFY(child<QWidget>(v, "progressFg")->width() > 0);
    v->grab().save(screensDir() + QStringLiteral("/video-inline.png"));
    m_window->grab().save(screensDir() + QStringLiteral("/video-inline-page.png"));

    // Pressing the seek bar at a quarter pauses and seeks to 1 s of 4.
    auto* bar = child<QWidget>(v, "progressBarContainer");
    const QPoint quarter(bar->width() / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, quarter);
    // The text changes at once with the press, while the pause is reported by the backend later
    // and has to be waited for.
    QCOMPARE(v->currentTimeText(), QStringLiteral("0:01"));
    QTRY_VERIFY(!v->playing());
    // The stream counts in milliseconds. The 300 ms of tolerance allow for a seek that does not
    // land exactly on the second.
    QVERIFY(qAbs(v->stream()->position() - 1000) < 300);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, quarter);
    QTRY_VERIFY(v->playing());  // released: plays on from there
    QTRY_VERIFY_WITH_TIMEOUT(stopped.count() == 1, 10000);
    QVERIFY(!v->playing());
    // At the end the display stays at the full length and does not jump back to 0:00.
    QCOMPARE(v->currentTimeText(), QStringLiteral("0:04"));
}

void TestMediaPlayers::fullScreenButtonTakesThePlayerOverTheWindowAndBack() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    // A widget between window and player makes the reparenting visible: the player must move up to
    // the window and later return to this page.
    auto* page = new QWidget(m_window.get());
    page->setGeometry(0, 0, 640, 420);
    page->show();
    Vid* v = makeVid();
    // setParent() hides a widget and moves it to the new parent's origin, so geometry and
    // visibility have to be set again.
    v->setParent(page);
    v->setGeometry(60, 50, 400, 225);
    v->show();
    v->play();
    QTRY_VERIFY_WITH_TIMEOUT(v->playing(), 10000);
    QTest::mouseClick(child<QPushButton>(v, "fullScreenBtn"), Qt::LeftButton);
    QVERIFY(v->isFullscreen());
    QVERIFY(AP::i()->inFullscreenVideo.get());
    QCOMPARE(v->parentWidget(), m_window.get());
    QVERIFY(m_window->windowState() & Qt::WindowFullScreen);
    // The window's new size may arrive with a later event, so the geometry is polled and not
    // checked at once.
    QTRY_COMPARE(v->geometry(), m_window->rect());
    QTRY_VERIFY_WITH_TIMEOUT(v->currentTime() >= 1, 10000);
    v->grab().save(screensDir() + QStringLiteral("/video-fullscreen.png"));

    QTest::mouseClick(child<QPushButton>(v, "fullScreenBtn"), Qt::LeftButton);
    QVERIFY(!v->isFullscreen());
    QVERIFY(!AP::i()->inFullscreenVideo.get());
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    QCOMPARE(v->parentWidget(), page);
    QCOMPARE(v->geometry(), QRect(60, 50, 400, 225));
    // A player that began inline survives leaving full screen. One created with the full-screen
    // option ends there, as the tests below show.
    QVERIFY(!v->isDisposed());
    v->dispose();
}

void TestMediaPlayers::forcedWatchCountsDownAndBlocksClosing() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    // Full screen with a forced watch of 2 s. The QPointer turns null when the player deletes
    // itself, which the last check waits for.
    QPointer<Vid> v = makeVid({true, 2});
    v->play();
    // play() enters full screen before it returns, without waiting for the video to load.
    QVERIFY(v->isFullscreen());
    QVERIFY(v->inForceWatch());
    QCOMPARE(v->forceWatchText(), QStringLiteral("0:02"));
    QSignalSpy ticks(v.data(), &Vid::forceWatchTextChanged);
    QTRY_COMPARE_WITH_TIMEOUT(v->forceWatchText(), QStringLiteral("0:01"), 2500);
    v->grab().save(screensDir() + QStringLiteral("/video-forced-watch.png"));

    // Neither Escape nor the full-screen button closes it; a tap only hides the controls.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(v->isFullscreen());
    // A press where the full-screen button is, as the window delivers it.
    auto* fullScreenBtn = child<QPushButton>(v, "fullScreenBtn");
    const QPoint onButton = fullScreenBtn->mapTo(m_window.get(), fullScreenBtn->rect().center());
    // Sent to the native window so that Qt picks the widget under the point. A click sent straight
    // to the button would bypass whatever covers it during the countdown.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, onButton);
    QVERIFY(v->isFullscreen());
    QVERIFY(!v->controlsShown());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, onButton);
    QVERIFY(v->isFullscreen());
    QVERIFY(!v->controlsShown());  // taps never show the controls during the countdown

    QTRY_VERIFY_WITH_TIMEOUT(!v->inForceWatch(), 2500);
    QCOMPARE(v->forceWatchText(), QStringLiteral("0:00"));
    // A second play only resumes: the countdown runs once per player.
    v->play();
    QVERIFY(!v->inForceWatch());
    // After the countdown Escape leaves full screen, which ends a full-screen markup's player.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!AP::i()->inFullscreenVideo.get());
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    // The deletion may come after the key press has been handled, so this waits where the window
    // state is checked directly.
    QTRY_VERIFY(v.isNull());
}

void TestMediaPlayers::disposingAFullScreenVideoLeavesFullScreen() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QPointer<Vid> v = makeVid({true, 0});
    v->play();
    QVERIFY(v->isFullscreen());
    QVERIFY(m_window->windowState() & Qt::WindowFullScreen);
    // Flag and window state must be restored by the time dispose() returns; only the deletion of
    // the widget may follow later.
    v->dispose();
    QVERIFY(!AP::i()->inFullscreenVideo.get());
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    QTRY_VERIFY(v.isNull());

    // The end of a full-screen markup's video leaves full screen and ends the player.
    QPointer<Vid> w = makeVid({true, 0});
    QSignalSpy stopped(w.data(), &Vid::stopped);
    w->play();
    QVERIFY(m_window->windowState() & Qt::WindowFullScreen);
    // The spy keeps its count after the player is gone, so this also holds if the deletion happens
    // while waiting.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);
    QVERIFY(!AP::i()->inFullscreenVideo.get());
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    QTRY_VERIFY(w.isNull());
}

void TestMediaPlayers::positionSurvivesRestart() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    qint64 saved = 0;
    {
        MusicPlayer mp;
        mp.loadSound(m_sound, QStringLiteral("Song"), nullptr);
        mp.play();
        QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying() && mp.channelPosition() >= 1200, 10000);
        mp.pause();
        saved = mp.savedPosition();
        // The sound lasts 3.2 s. An upper limit of 3000 ms makes sure that it was paused midway
        // and did not run to its end, where the saved position returns to 0.
        QVERIFY2(saved >= 1200 && saved < 3000, qPrintable(QString::number(saved)));
        QCOMPARE(mp.soundName(), QStringLiteral("Harbour Song"));  // from the ID3 title
    }
    LocalStore::resetAllForTests();  // as after a restart: the store is read from its file again
    MusicPlayer mp;
    mp.loadSound(m_sound, QStringLiteral("Song"), nullptr);
    // The position is known right after loadSound(), before the sound is ready to play.
    QCOMPARE(mp.savedPosition(), saved);
    mp.play();
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
    mp.dispose();
    QVERIFY(!mp.isPlaying());
    QVERIFY(mp.currentFile().isEmpty());
}

void TestMediaPlayers::playRequestedWhileLoadingIsServedOnce() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    MusicPlayer mp;
    mp.loadSound(m_sound, QStringLiteral("Song"), nullptr);
    mp.play();
    // Loading is still under way here, so play() only leaves a request that is served when the
    // sound is ready.
    QVERIFY(!mp.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
    mp.pause();
    const QString other = m_media.filePath(QStringLiteral("other.mp3"));
    // The same sound under another path counts as a new file to load.
    QVERIFY(QFile::copy(m_sound, other));
    QSignalSpy loaded(&mp, &MusicPlayer::destroyed);
    bool soundLoaded = false;
    mp.soundLoaded.add([&] { soundLoaded = true; });
    mp.loadSound(other, QStringLiteral("Other"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(soundLoaded, 10000);
    // Gives a wrongly remembered play request time to take effect; checking right after the load
    // could miss it.
    QTest::qWait(300);
    QVERIFY(!mp.isPlaying());  // a later load does not play by itself
}

void TestMediaPlayers::cuesTurnPagesAtWholeSeconds() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    MusicPlayer mp;
    QList<int> pages;
    mp.gotoPage.add([&](int p) { pages.append(p); });
    mp.loadSound(m_sound, QStringLiteral("Song"), nullptr);
    // With the offset of 3 set below, second 1 turns to page 1 + 3 = 4 and second 2 to 2 + 3 = 5.
    // The second record for second 1 is ignored, and 2.5 matches no whole second.
    mp.pageTurnList =
        CueFile::parse(R"([{"when":1,"to":1},{"when":1,"to":5},{"when":"2","to":"2"},{"when":2.5,"to":9}])");
    mp.pageTurnPageOffset = 3;
    QSignalSpy dummy(&mp, &QObject::destroyed);
    bool complete = false;
    mp.soundComplete.add([&] { complete = true; });
    mp.play();
    QTRY_VERIFY_WITH_TIMEOUT(complete, 15000);
    // An exact list also proves that each cue fires once, however often the position is reported
    // within its second.
    QCOMPARE(pages, (QList<int>{4, 5}));
}

void TestMediaPlayers::skipBackAndEndOfSound() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    MusicPlayer mp;
    mp.loadSound(m_sound, QStringLiteral("Song"), nullptr);
    mp.play();
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying() && mp.channelPosition() >= 1000, 10000);
    mp.skipBack();  // 15 s back from about 1 s: from the start, playing
    QVERIFY(mp.isPlaying());
    // The saved position is 0 immediately, while the channel follows once the backend has carried
    // out the seek; hence the wait after it.
    QCOMPARE(mp.savedPosition(), 0);
    QTRY_VERIFY(mp.channelPosition() < 800);
    bool complete = false;
    mp.soundComplete.add([&] { complete = true; });
    QTRY_VERIFY_WITH_TIMEOUT(complete, 10000);
    QVERIFY(!mp.isPlaying());
    // The end of the sound clears the position, so the next play starts from the beginning and not
    // at the last moment.
    QCOMPARE(mp.savedPosition(), 0);
    QCOMPARE(mp.channelPosition(), 0);
    // A seek while stopped sets where the next play starts.
    mp.seek(2);
    // seek() takes seconds and savedPosition() gives milliseconds, so 2 becomes 2000.
    QCOMPARE(mp.savedPosition(), 2000);
    mp.play();
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying() && mp.channelPosition() >= 2000, 10000);
    mp.stop();
}

// A sound opened afresh with a resume position plays from there: the stream
// never passes through the part before it.
void TestMediaPlayers::reopenedSoundStartsAtItsStoredPosition_data() {
    // Both rows ask for a start at 5000 ms; they differ in whether the position exists before the
    // player or is set while it loads.
    QTest::addColumn<bool>("storedBeforeOpening");  // else: a seek right after opening
    QTest::newRow("position stored by an earlier run") << true;
    QTest::newRow("seek while the sound is still loading") << false;
}

void TestMediaPlayers::reopenedSoundStartsAtItsStoredPosition() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QFETCH(bool, storedBeforeOpening);
    if (storedBeforeOpening) {
        QVariantMap positions;
        // Positions are stored in milliseconds under the file's URL as text. A plain path as key
        // would not be found.
        positions.insert(QUrl::fromLocalFile(m_longSound).toString(), 5000);
        LocalStore::named(MusicPlayer::STORE_NAME)->setValue(MusicPlayer::POSITIONS_KEY, positions);
    }
    MusicPlayer mp;
    QList<qint64> positions;
    // Listens to the stream itself, since the player's saved position would read 5000 even if the
    // sound began at 0. Connected before loading so that no early report is missed, and limited to
    // reports made while playing.
    connect(mp.sound(), &MediaStream::positionChanged, this, [&](qint64 ms) {
        if (mp.sound()->isPlaying()) positions << ms;
    });
    mp.loadSound(m_longSound, QStringLiteral("Long"), nullptr);
    if (!storedBeforeOpening) mp.seek(5);
    QCOMPARE(mp.savedPosition(), 5000);
    mp.play();
    // The positions the playing stream reports: from where it was stored on.
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last() >= 5400, 15000);
    QVERIFY(mp.isPlaying());
    // A stream that began at 0 would report values between 1000 and 4900 on its way to the 5400
    // awaited above. Readings under 1000 are tolerated, and the 100 ms below 5000 allow for an
    // inexact seek.
    for (qint64 ms : std::as_const(positions))
        QVERIFY2(ms < 1000 || ms >= 4900, qPrintable(QStringLiteral("played from the start: %1 ms").arg(ms)));
    mp.stop();
}

// Written by hand because the audio server must exist before the application and be handed to the
// test object. Being declared first, it is also destroyed last.
int main(int argc, char** argv) {
    NullAudioServer audio;  // before the application, so the audio backend finds it
    QApplication app(argc, argv);
    TestMediaPlayers t(&audio);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_media_players.moc"
