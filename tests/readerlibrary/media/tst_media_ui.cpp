// The music callout, the audio bar and the circular progress button over a
// real music player.
#include "MediaTestSupport.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/issue/Section.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubViewing/media/AudioBar.h"
#include "readerlibrary/pubViewing/media/AudioMarkupComponent.h"
#include "readerlibrary/pubViewing/media/CircularProgressBar.h"
#include "readerlibrary/pubViewing/media/MusicControls.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/media/MusicPlayerCallout.h"
#include "readerlibrary/pubViewing/media/WedgeComp.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/navigation/NavBar2.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/pubViewing/navigation/ZoomCallout.h"
#include "readerlibrary/pubViewing/pages/PageGroup.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Collects the screenshots the tests save for a person to look at; the callers ignore the result
// of save(), so a missing image fails no test.
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens/media");
    QDir().mkpath(dir);
    return dir;
}
}  // namespace

// Each test builds its own MusicPlayer on the stack and puts its widgets into m_window, so no
// listener or playing state carries over from one test to the next. What the tests share is the
// issue folder with its sound file, made once for the run.
class TestMediaUi : public QObject {
    Q_OBJECT
public:
    // Keeps a plain pointer without ownership; main() declares the audio server before this
    // object, so it outlives the tests.
    explicit TestMediaUi(NullAudioServer* audio) : m_audio(audio) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wedgeSweeps_data();
    void wedgeSweeps();
    void percentStringIsTheCeiling();
    void calloutPlaysTheTrackOfItsPage();
    void calloutNamesAnUntaggedSound();
    void calloutPlayButtonStartsTheFirstTrack();
    void calloutRelaysDoNotPileUp();
    void audioBarShowsRemainingTimeAndSeeks();
    void navigationBarOpensOneCalloutAtATime();
    void audioMarkupPlaysWithItsCuesAndLoops();

private:
    // Builds a new issue on each call, so a test may change its music list or current section
    // without touching another test.
    PublicationPtr makeIssue();
    NullAudioServer* m_audio;
    // Lives as long as the test object, so the sound made in initTestCase() stays on disk for the
    // tests that follow. The untagged sound and the cue file are written here too, and the folder
    // goes with its contents at the end.
    QTemporaryDir m_issue;
    QString m_sound;
    // Replaced in init(), which removes the previous test's storage folder.
    std::unique_ptr<QTemporaryDir> m_storage;
    // Parent of the widgets that the tests create with new, which are therefore deleted with it in
    // cleanup(). Callouts on the stack are destroyed earlier, when their test function returns.
    std::unique_ptr<QWidget> m_window;
};

void TestMediaUi::initTestCase() {
    // Returning here is no failure: m_sound stays empty, and the tests that play a sound begin
    // with MEDIA_REQUIRE_TOOLS.
    if (MediaFiles::gstLaunch().isEmpty()) return;
    m_sound = m_issue.filePath(QStringLiteral("song.mp3"));
    // Later checks depend on the 3.2 seconds: the callout shows a total of 0:03, a drag close to
    // the right end lands beyond 3000 ms, and the cue at 2.5 seconds lies within the sound. The
    // two names come back as the song and artist texts of the callout.
    QVERIFY(
        MediaFiles::makeSound(m_sound, 3.2, QStringLiteral("Harbour Song"), QStringLiteral("The Pilots")));
}

void TestMediaUi::init() {
    // Must come before the environment reset, which takes the path of the new folder.
    m_storage = std::make_unique<QTemporaryDir>();
    resetReaderTestEnvironment(m_storage->path(), m_storage->path());
    LocalStore::resetAllForTests();
    m_window = std::make_unique<QWidget>();
    // The fixed size keeps the screenshots comparable and gives the audio bar its place: 560 - 48
    // puts it at y = 512.
    m_window->resize(720, 560);
    // A page-coloured window; a style sheet would cascade into the players.
    QPalette pal = m_window->palette();
    pal.setColor(QPalette::Window, QColor("#e9e4da"));
    m_window->setPalette(pal);
    m_window->setAutoFillBackground(true);
    m_window->show();
}

void TestMediaUi::cleanup() {
    // The window goes first, so its child widgets are gone before the stores are reset.
    m_window.reset();
    LocalStore::resetAllForTests();
}

// Two sections: pages 1-8 of the issue, then pages 9-14.
PublicationPtr TestMediaUi::makeIssue() {
    // The issue has no PublicationModel behind it. The test that needs the issue's name makes its
    // own Publication with a model and borrows only the sections from here.
    auto pub = std::make_shared<Publication>(nullptr);
    pub->pubFolder = m_issue.path();
    // Counts on across the sections while pageInSection starts again at 1. Page 12 of the issue is
    // thus page 4 of Sport, since 12 - 8 = 4; the callout and navigation tests expect exactly this
    // pair.
    int inPub = 0;
    for (int s = 0; s < 2; ++s) {
        auto section = std::make_shared<Section>(pub);
        section->name = s == 0 ? QStringLiteral("News") : QStringLiteral("Sport");
        for (int i = 1; i <= (s == 0 ? 8 : 6); ++i) {
            auto page = std::make_shared<PageModel>();
            // The page refers to its section without keeping it alive, which is why readers call
            // lock() on it; the issue's section list is what holds the section.
            page->section = section;
            page->pageInSection = i;
            page->pageInPub = ++inPub;
            page->displayName = QString::number(inPub);
            section->pages.append(page);
        }
        pub->sections.append(section);
    }
    return pub;
}

// Angles are in degrees, with 0 at the right and positive arcs running counter-clockwise. With y
// pointing down on screen, the offset (5, -5) lies up and to the right of the centre.
void TestMediaUi::wedgeSweeps_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("arc");
    QTest::addColumn<QPointF>("inside");  // offsets from the centre (screen y down)
    QTest::addColumn<QPointF>("outside");
    QTest::newRow("quarter counter-clockwise from the right")
        << 0.0 << 90.0 << QPointF(5, -5) << QPointF(5, 5);
    QTest::newRow("quarter clockwise from the top") << 90.0 << -90.0 << QPointF(5, -5) << QPointF(-5, -5);
    // From the top clockwise through 180 degrees covers the right half, so a point at the lower
    // right is inside and one straight to the left is not.
    QTest::newRow("half clockwise from the top") << 90.0 << -180.0 << QPointF(5, 5) << QPointF(-5, 0);
    // An arc of 720 degrees must not cancel itself out or leave a hole: (-5, 5) is inside, while
    // (30, 0) lies beyond the radius of 20.
    QTest::newRow("beyond a full turn is the circle") << 0.0 << 720.0 << QPointF(-5, 5) << QPointF(30, 0);
    // The offset (99, 99) is a marker that wedgeSweeps() skips, because an empty wedge has no
    // inside point to test.
    QTest::newRow("nothing for 0") << 0.0 << 0.0 << QPointF(99, 99) << QPointF(5, -5);
}

void TestMediaUi::wedgeSweeps() {
    QFETCH(double, start);
    QFETCH(double, arc);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    // Centre and radius are both 20, so the full circle would fill a square of 40 by 40 from the
    // origin.
    const QPointF c(20, 20);
    const QPainterPath path = WedgeComp::wedgePath(c, 20, start, arc);
    if (inside != QPointF(99, 99)) QVERIFY(path.contains(c + inside));
    QVERIFY(!path.contains(c + outside));
    // The curve segments stay on the circle: a quarter's arc middle lies at the radius.
    if (arc == 90.0) QVERIFY(qAbs(QLineF(c, path.pointAtPercent(0.5)).length() - 20) < 0.6);
}

void TestMediaUi::percentStringIsTheCeiling() {
    CircularProgressBar b;
    // 12.1 separates rounding up from rounding to nearest: the ceiling gives 13 where ordinary
    // rounding would give 12.
    b.setPercent(12.1);
    QCOMPARE(b.percentString(), QStringLiteral("13"));
    // One percent is 3.6 degrees, so the wedge spans 43.56 degrees; the minus sign makes it run
    // clockwise.
    QCOMPARE(b.wedge()->arc(), -12.1 * 3.6);
    // Switching the simple look off again does not bring back the earlier state: once entered,
    // SIMPLE stays.
    b.setSimple(true);
    b.setSimple(false);
    QCOMPARE(b.currentState(), QStringLiteral("SIMPLE"));
}

void TestMediaUi::calloutPlaysTheTrackOfItsPage() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    // Declared before the callout so that it is destroyed after it; the callout's listeners sit on
    // this player.
    MusicPlayer mp;
    PublicationPtr pub = makeIssue();
    // The second track names the same file but has no page, which makes it the case that
    // playTrack() has to ignore.
    const QList<MusicEntry> tracks{
        {QStringLiteral("Harbour Song"), QStringLiteral("song.mp3"), m_sound, QStringLiteral("12"),
         QStringLiteral("12")},
        {QStringLiteral("Unused"), QStringLiteral("song.mp3"), m_sound, QString(), QString()}};
    auto* anchor = new QPushButton(QStringLiteral("Music"), m_window.get());
    anchor->setGeometry(20, 20, 90, 36);
    anchor->show();
    MusicPlayerCallout callout(&mp, pub, tracks, m_window.get());
    QCOMPARE(callout.musicTracks()->item(0)->text(), QStringLiteral("Page 12: Harbour Song"));
    // Both spies are attached before anything is opened or chosen, so the counts below include the
    // first signal.
    QSignalSpy chosen(&callout, &MusicPlayerCallout::itemClicked);
    QSignalSpy relayed(&callout, &MusicPlayerCallout::musicPlayerChangedisPlaying);
    callout.openAnchored(anchor);
    callout.playTrack(1);  // no page: nothing happens
    QCOMPARE(chosen.count(), 0);
    // Selecting a row is enough to play it, as a tap on the list would; no call to playTrack() is
    // needed.
    callout.musicTracks()->setCurrentRow(0);
    QCOMPARE(chosen.count(), 1);
    const auto page = chosen.first().first().value<PageModelPtr>();
    QVERIFY(page);
    QCOMPARE(page->section.lock()->name, QStringLiteral("Sport"));
    // The track's page 12 counts through the whole issue, and the signal carries the page found
    // for it: the fourth page of the second section.
    QCOMPARE(page->pageInSection, 4);
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
    QVERIFY(mp.channelPosition() < 1000);  // from 0:00
    // The relay is checked by its last value, since the player may report its state more than once
    // while it starts.
    QTRY_VERIFY(relayed.count() >= 1 && relayed.last().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(mp.secondsElapsed() >= 1, 10000);
    // The text holds only while the elapsed second is 1, so it is polled right after that second
    // is reached. The total of 3.2 seconds is shown as 0:03.
    QTRY_COMPARE(callout.timeText(), QStringLiteral("0:01 / 0:03"));
    QCOMPARE(callout.songText(), QStringLiteral("Harbour Song"));
    QCOMPARE(callout.artistText(), QStringLiteral("The Pilots"));
    m_window->grab().save(screensDir() + QStringLiteral("/music-callout.png"));

    // A seek drag while playing resumes at the new place on release.
    auto* bar = callout.findChild<QWidget*>(QStringLiteral("progressGroup"));
    // The press already pauses the player and moves the position: 7 pixels from the right end must
    // give at least 3000 of the 3200 ms. The release at the same point then starts it again.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 7, bar->height() / 2));
    QVERIFY(!mp.isPlaying());
    QVERIFY(mp.savedPosition() >= 3000);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 7, bar->height() / 2));
    QVERIFY(mp.isPlaying());
    callout.close();
    // Closed, the callout still relays the player's state to the navigation bar.
    mp.pause();
    QCOMPARE(relayed.last().first().toBool(), false);
    QVERIFY(!callout.musicPlaying());
}

// The content's visible lines each get their asked-for height, do not overlap and lie
// inside the callout.
static bool calloutLinesHaveTheirHeight(const MusicPlayerCallout& callout) {
    QWidget* content = callout.content();
    // The content must exist, have a layout and end inside the callout before its lines are worth
    // measuring.
    if (!content || !content->layout() || content->geometry().bottom() > callout.height()) return false;
    // Starts at -1 so that a first line at y = 0 counts as lying below the previous one.
    int lastBottom = -1;
    for (int i = 0; i < content->layout()->count(); ++i) {
        QWidget* w = content->layout()->itemAt(i)->widget();
        // Spacers have no widget and hidden lines take no room, so neither takes part in the
        // comparison.
        if (!w || !w->isVisible()) continue;
        // A fixed height wins, then the height that wrapped text needs at the current width, and
        // only then the size hint. Taking the hint for a wrapping label could ask for the height
        // of a different width.
        const int wanted = w->minimumHeight() == w->maximumHeight() ? w->minimumHeight()
                           : w->hasHeightForWidth()                 ? w->heightForWidth(w->width())
                                                                    : w->sizeHint().height();
        // QRect's bottom() is the last row inside: a line at y = 0 with height 20 ends at 19, so
        // the next may start at 20. For the same reason a bottom equal to the content's height is
        // already one row too far.
        if (w->height() < wanted || w->y() <= lastBottom || w->geometry().bottom() >= content->height())
            return false;
        lastBottom = w->geometry().bottom();
    }
    return true;
}

void TestMediaUi::calloutNamesAnUntaggedSound() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    const QString untagged = m_issue.filePath(QStringLiteral("untagged.mp3"));
    // No title or artist is passed here, unlike for the shared sound, so the callout has to fall
    // back on other names.
    QVERIFY(MediaFiles::makeSound(untagged, 2));
    MusicPlayer mp;
    auto model = std::make_shared<PublicationModel>();
    model->setName(QStringLiteral("Christmas Eve"));
    auto pub = std::make_shared<Publication>(model);
    pub->pubFolder = m_issue.path();
    // Only the sections are borrowed, so that page 3 of the track can be found in this named
    // issue.
    pub->sections = makeIssue()->sections;
    const QList<MusicEntry> tracks{{QStringLiteral("The winter choir"), QStringLiteral("untagged.mp3"), untagged,
                                    QStringLiteral("3"), QStringLiteral("3")}};
    auto* anchor = new QPushButton(QStringLiteral("Music"), m_window.get());
    anchor->setGeometry(20, 20, 90, 36);
    anchor->show();
    MusicPlayerCallout callout(&mp, pub, tracks, m_window.get());
    callout.openAnchored(anchor);
    // Before a sound plays: the issue's name, no empty song line.
    QCOMPARE(callout.artistText(), QStringLiteral("Christmas Eve"));
    QVERIFY(!callout.findChild<QLabel*>(QStringLiteral("songLbl"))->isVisible());
    // Choosing the row loads the sound, after which the song line appears and the callout has to
    // lay itself out again.
    callout.musicTracks()->setCurrentRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
    // Without tags the sound's own name and the issue's name stand in.
    QTRY_COMPARE(callout.songText(), QStringLiteral("The winter choir"));
    QCOMPARE(callout.artistText(), QStringLiteral("Christmas Eve"));
    QVERIFY(callout.findChild<QLabel*>(QStringLiteral("songLbl"))->isVisible());
    // The callout grew with the new line: every line has the height it asks for, one below the other.
    QTRY_VERIFY(calloutLinesHaveTheirHeight(callout));
    // No label of the callout shows a bare caption.
    for (QLabel* l : callout.findChildren<QLabel*>())
        QVERIFY2(l->text() != QLatin1String("Artist") && l->text() != QLatin1String("Song"),
                 qPrintable(l->text()));
    // The list is as tall as its one row: no empty box below it.
    QListWidget* list = callout.musicTracks();
    // One row plus the frame at top and bottom, with one pixel to spare; anything taller would
    // show as an empty box.
    QVERIFY2(list->height() <= list->sizeHintForRow(0) + 2 * list->frameWidth() + 1,
             qPrintable(QString::number(list->height())));
    // The opposite bound to the check above: in a viewport 30 pixels high the row must reach at
    // least to pixel 28, so it fills the list.
    QVERIFY(list->visualItemRect(list->item(0)).bottom() >= list->viewport()->height() - 2);
    m_window->grab().save(screensDir() + QStringLiteral("/music-callout-untagged.png"));
    mp.stop();
    callout.close();
}

// With no sound loaded yet, the play button plays the first track; once a sound
// is loaded it pauses and resumes that sound.
void TestMediaUi::calloutPlayButtonStartsTheFirstTrack() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    MusicPlayer mp;
    PublicationPtr pub = makeIssue();
    const QList<MusicEntry> tracks{{QStringLiteral("Harbour Song"), QStringLiteral("song.mp3"), m_sound,
                                    QStringLiteral("12"), QStringLiteral("12")}};
    auto* anchor = new QPushButton(QStringLiteral("Music"), m_window.get());
    anchor->setGeometry(20, 20, 90, 36);
    anchor->show();
    MusicPlayerCallout callout(&mp, pub, tracks, m_window.get());
    QSignalSpy chosen(&callout, &MusicPlayerCallout::itemClicked);
    callout.openAnchored(anchor);
    auto* play = callout.findChild<QPushButton*>(QStringLiteral("playPauseBtn"));
    QVERIFY(play);
    // Nothing is loaded at this point, so the click goes through the track list: it selects row 0
    // and emits itemClicked once.
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(callout.musicTracks()->currentRow(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
    // Playing past the first second makes a resume distinguishable from a restart, whose position
    // would be close to 0.
    QTRY_VERIFY_WITH_TIMEOUT(mp.secondsElapsed() >= 1, 10000);
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_VERIFY(!mp.isPlaying());
    const qint64 pausedAt = mp.savedPosition();
    QVERIFY(pausedAt >= 1000);
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_VERIFY(mp.isPlaying());
    // Resumed where it paused, not started again.
    QCOMPARE(chosen.count(), 1);
    // The 100 ms allow for a small step back when playback resumes.
    QVERIFY(mp.channelPosition() >= pausedAt - 100);
    mp.stop();
    callout.close();
}

void TestMediaUi::calloutRelaysDoNotPileUp() {
    MusicPlayer mp;
    // The player may have listeners of its own on this signal, so the count is compared with its
    // starting value and not with 0.
    const int before = mp.playing.numListeners();
    for (int i = 0; i < 5; ++i) {
        // An empty track list is enough, since only the listeners matter; no sound is played and
        // no audio tools are needed.
        auto* c = new MusicPlayerCallout(&mp, makeIssue(), {}, m_window.get());
        c->open(m_window.get(), false);
        c->close();
        // Deleted directly and not through deleteLater(), so the listeners must be gone by the
        // time the destructor returns.
        delete c;  // a new tap replaces the bar's last callout
    }
    // A callout that left one listener behind would raise this count by five after the five
    // rounds.
    QCOMPARE(mp.playing.numListeners(), before);
    QCOMPARE(mp.paused.numListeners(), 0);
    QCOMPARE(mp.secondsChanged.numListeners(), 0);
}

void TestMediaUi::audioBarShowsRemainingTimeAndSeeks() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    MusicPlayer mp;
    // Loads without playing, so the bar first shows its paused state.
    mp.loadSound(m_sound, QStringLiteral("Harbour Song"), nullptr);
    auto* bar = new AudioBar(&mp, m_window.get());
    bar->setGeometry(0, m_window->height() - 48, m_window->width(), 48);
    bar->show();
    QCOMPARE(bar->currentPlayPauseCode(), QString(QChar(0xF04B)));
    // Sends a made-up time so that the display can be checked without waiting: 210 - 60 leaves 150
    // seconds, shown as -2:30, and 60 / 210 is 0.2857 of the bar.
    mp.secondsChanged.dispatch(60, 210);
    QCOMPARE(bar->timeRemaining(), QStringLiteral("-2:30"));
    QVERIFY(qAbs(bar->progress() - 0.2857) < 0.0001);

    mp.play();
    QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying() && mp.secondsElapsed() >= 1, 10000);
    QCOMPARE(bar->currentPlayPauseCode(), QString(QChar(0xF04C)));
    QCOMPARE(bar->timeRemaining(),
             QStringLiteral("-") + C::secondsToString(mp.duration() - mp.secondsElapsed()));
    m_window->grab().save(screensDir() + QStringLiteral("/audio-bar.png"));
    bar->grab().save(screensDir() + QStringLiteral("/audio-bar-only.png"));

    // A press alone does not seek; a drag past the right end seeks to the end at most.
    auto* container = bar->findChild<QWidget*>(QStringLiteral("progressContainer"));
    const qint64 savedBefore = mp.savedPosition();
    QTest::mousePress(container, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(mp.savedPosition(), savedBefore);
    // Built by hand so that the move carries the held left button and a point 200 pixels beyond
    // the right edge.
    QMouseEvent move(QEvent::MouseMove, QPointF(container->width() + 200, 10),
                     container->mapToGlobal(QPointF(container->width() + 200, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(container, &move);
    QCOMPARE(bar->progress(), 1.0);
    // The position is kept in milliseconds and the duration in seconds; progress and position both
    // stop at the end although the pointer is further right.
    QCOMPARE(mp.savedPosition(), qint64(std::llround(mp.duration() * 1000)));
    QTest::mouseRelease(container, Qt::LeftButton, {}, QPoint(container->width() - 1, 10));
    QVERIFY(mp.isPlaying());  // it played before the drag
    mp.stop();
    QCOMPARE(bar->currentPlayPauseCode(), QString(QChar(0xF04B)));
}

void TestMediaUi::navigationBarOpensOneCalloutAtATime() {
    MusicPlayer mp;
    auto* viewer = new QWidget(m_window.get());
    viewer->setGeometry(m_window->rect());
    viewer->show();
    auto* bar = new NavBar2(*new ViewerContext(AP::i(), nullptr, viewer), viewer);
    PublicationPtr pub = makeIssue();
    // The entry has the page that the callout test uses too, so playing it has to turn to Sport,
    // page 4.
    pub->musicList = QList<MusicEntry>{{QStringLiteral("Harbour Song"), QStringLiteral("song.mp3"), m_sound,
                                        QStringLiteral("12"), QStringLiteral("12")}};
    QStringList turned;
    // The controls get the issue through a function and report page turns as text of the form
    // section:page, which the lambda collects in turned. No real viewer is needed for that.
    auto* controls = new MusicControls(
        viewer, bar, [pub] { return pub; }, [&](const QString& a) { turned << a; }, mp);
    // Taken after the controls exist, so their own listeners are part of the baseline.
    const int listeners = mp.playing.numListeners();
    emit bar->musicListClicked(bar->musicList);
    // A QPointer becomes null when its object is deleted, which lets the test see the replacement
    // below.
    QPointer<MusicPlayerCallout> first = controls->callout();
    QVERIFY(first);
    const int withOne = mp.playing.numListeners();
    QVERIFY(withOne > listeners);  // its relay and its redraw
    emit bar->musicListClicked(bar->musicList);
    // The test runs no event loop here, so the pending deletion of the old callout has to be
    // carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());  // replaced, with its relay
    // The same count as with one callout: the new one added its listeners and the old one took its
    // own away.
    QCOMPARE(mp.playing.numListeners(), withOne);
    controls->callout()->playTrack(0);
    QCOMPARE(turned, QStringList{QStringLiteral("Sport:4")});
    // A cue's page is a page of the section on screen.
    pub->setCurrentSection(pub->sections.first());
    mp.gotoPage.dispatch(5);
    QCOMPARE(turned.last(), QStringLiteral("News:5"));
    // Deleted here while mp and turned still exist, because the controls hold references to both
    // and the window is only torn down in cleanup().
    delete controls;
}

void TestMediaUi::audioMarkupPlaysWithItsCuesAndLoops() {
    MEDIA_REQUIRE_TOOLS(*m_audio);
    QFile cues(m_issue.filePath(QStringLiteral("cues.json")));
    QVERIFY(cues.open(QIODevice::WriteOnly));
    // The first record has its numbers as strings, which must be read like numbers. The second
    // repeats second 1 with another page, and the record at 2.5 adds no page turn to the expected
    // list.
    cues.write(R"({"data":[{"when":"1","to":"1"},{"when":1,"to":7},{"when":2.5,"to":3}]})");
    cues.close();
    auto page = std::make_shared<PageModel>();
    // Cue pages count from the page that holds the sound: 3 + 1 gives the expected page 4.
    page->pageInSection = 3;
    auto markup = std::make_shared<MarkupModel>();
    markup->asset = std::make_shared<AssetModel>();
    markup->asset->type = QStringLiteral("audio");
    markup->asset->name = QStringLiteral("Harbour Song");
    markup->asset->value = QStringLiteral("song.mp3");
    markup->page = page;
    markup->autoPageTurningFileName = QStringLiteral("cues.json");
    markup->looping = true;
    MusicPlayer mp;
    QList<int> pages;
    mp.gotoPage.add([&](int p) { pages << p; });
    // With continuous play on, the sound could outlast its page, and the last check of this test
    // would not hold.
    AP::i()->continuousPlayEnabled.set(false);
    {
        AudioMarkupComponent c(nullptr, mp);
        // Has to precede setMarkupModel(), which loads the sound at once and needs the folder to
        // turn song.mp3 into a full path.
        c.setPubFolder(m_issue.path());
        c.setGeometry(QRectF(0, 0, 80, 80));
        c.setMarkupModel(markup);
        QCOMPARE(mp.currentFile(), m_sound);
        c.handleClick({});
        QTRY_VERIFY_WITH_TIMEOUT(mp.isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(c.button()->percent() > 0, 10000);
        bool complete = false;
        mp.soundComplete.add([&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 10000);
        // Read right after the first round, before the repeated sound gets to second 1 again.
        QCOMPARE(pages,
                 QList<int>{4});      // page 3 + 1 at second 1; the second record of that second is ignored
        QTRY_VERIFY(mp.isPlaying());  // it loops
        c.handleClick({});            // a tap while it plays pauses it
        QVERIFY(!mp.isPlaying());
        // Stands for the page going away; unlike the tap above, which only pauses, it makes the
        // player drop the file.
        c.release();
    }
    QVERIFY(mp.currentFile().isEmpty());  // without continuous play the page's end ends the sound
}

int main(int argc, char** argv) {
    // Created before the application and destroyed after it, so it is there for the whole run.
    NullAudioServer audio;
    QApplication app(argc, argv);
    TestMediaUi t(&audio);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_media_ui.moc"
