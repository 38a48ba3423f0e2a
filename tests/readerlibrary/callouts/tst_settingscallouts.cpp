// The store settings callout (its switches and their keys across a restart,
// developer mode, the zone row, the buttons), the about popup, and the
// downloads callout's rows and its empty queue; with screenshots.
#include <QLabel>
#include <QSignalSpy>
#include "CalloutsFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/ToggleSwitch.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/pubstore/about/AboutPopup.h"
#include "readerlibrary/pubstore/callouts/DownloadsCallout.h"
#include "readerlibrary/pubstore/callouts/SettingsCallout.h"
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopup.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/utils/C.h"

// Each test that needs the application sets up the fixture itself, because theme and platform
// differ between tests, and then works the real widgets with simulated clicks. Checks use
// isVisibleTo(callout), which asks whether a widget would show if the callout did, so they do not
// depend on the window being on screen.
class TestSettingsCallouts : public QObject {
    Q_OBJECT
    CalloutsFixture fx;

    // A restart that reads an account file, as the application's start does.
    void restartAndReadAccount() {
        // The restart comes first, since it drops the process's objects; the account text must go
        // into the new AP instance, not the one about to be dropped.
        fx.restart();
        QVERIFY(AccountConfig::apply(
            AP::i(), QStringLiteral("<account><defaultUser>kelbrin-demo</defaultUser></account>")));
    }

    // Opens the callout the way a user does, through the bar's button. The cast gives null when no
    // callout is open or when the open one is of another class.
    SettingsCallout* openSettings() {
        QTest::mouseClick(fx.bar->settingsBtn, Qt::LeftButton);
        auto* callout = qobject_cast<SettingsCallout*>(fx.bar->openCallout());
        return callout;
    }

private slots:
    // Qt Test runs this after every test function and every data row, also after a failed check,
    // so no row inherits another's window or stores.
    void cleanup() { fx.tearDown(); }

    // A row holds the switch's object name, the store key it writes, the value expected after one
    // tap, and whether that value survives a restart without an explicit flush.
    void switchesStoreTheirKeysAcrossARestart_data() {
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("flushedAtOnce");
        QTest::newRow("open automatically") << "ts" << AP::KEY_AUTO_OPEN_PUB << QVariant(true) << true;
        QTest::newRow("download automatically")
            << "AutoDownloadSwitch" << AP::KEY_AUTO_DOWNLOAD << QVariant(true) << true;
        // Performance mode starts on (the stage starts at low quality): a tap turns it off.
        QTest::newRow("performance off")
            << "performaceSwitch" << AP::KEY_SAVED_QUALITY << QVariant("HIGH") << false;
    }
    void switchesStoreTheirKeysAcrossARestart() {
        QFETCH(QString, switchName);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QFETCH(bool, flushedAtOnce);
        fx.setUp();
        fx.openWindow();
        // Set before the callout opens, so that the performance row starts from a known quality
        // and its single tap has to move the stage from low to high.
        fx.app->setStageQuality(QStringLiteral("low"));
        SettingsCallout* callout = openSettings();
        QVERIFY(callout);
        QVERIFY(callout->isOpen());
        // findChild matches the object name, so renaming a switch's object name in the callout
        // means changing the rows above and the name comparisons below.
        auto* sw = callout->findChild<ToggleSwitch*>(switchName);
        QVERIFY(sw);
        // The starting state is read, not assumed, because the rows need not start alike. The last
        // check of the test compares with its opposite.
        const bool before = sw->isChecked();
        QTest::mouseClick(sw, Qt::LeftButton);
        QCOMPARE(sw->isChecked(), !before);
        QVERIFY(callout->isOpen());  // switches leave it open
        // This reads the live store, so it passes whether or not the value has reached the disk.
        // The restart below tells the two cases apart.
        QCOMPARE(LocalStore::named(AP::RZSTORE)->value(key), expected);
        if (switchName == "ts") QCOMPARE(AP::i()->autoOpenPub, true);
        if (switchName == "AutoDownloadSwitch") QCOMPARE(AP::i()->autoDownload, true);
        // The stage reports the quality in lower case, while the stored value is the upper-case
        // HIGH.
        if (switchName == "performaceSwitch") QCOMPARE(fx.app->stageQuality(), QStringLiteral("high"));

        // A restart drops what was not flushed.
        restartAndReadAccount();
        // A key that was never written to disk reads back as an invalid QVariant. So the two
        // automatic rows expect true here, and the performance row expects QVariant().
        QCOMPARE(LocalStore::named(AP::RZSTORE)->value(key), flushedAtOnce ? expected : QVariant());
        if (!flushedAtOnce) {
            // The value reaches the disk with the store's next flush.
            fx.openWindow();
            // Back to low, so that the second tap starts where the first one did and stores HIGH
            // again.
            fx.app->setStageQuality(QStringLiteral("low"));
            QTest::mouseClick(openSettings()->findChild<ToggleSwitch*>(switchName), Qt::LeftButton);
            // Without this flush the following restart would drop the value, just as the check
            // above has shown.
            LocalStore::flushAll();
            restartAndReadAccount();
            QCOMPARE(LocalStore::named(AP::RZSTORE)->value(key), expected);
        }

        // After the restart the stored choice is in force and is the switch's state.
        fx.openWindow();
        if (switchName == "AutoDownloadSwitch") QCOMPARE(AP::i()->autoDownload, true);
        if (switchName == "performaceSwitch") {
            // Runs before the callout opens, so that the switch check at the end sees the restored
            // quality and not the one the stage started with.
            AppEventHandler::addedToStage();  // the start applies the saved quality
            QCOMPARE(fx.app->stageQuality(), QStringLiteral("high"));
        }
        SettingsCallout* again = openSettings();
        QVERIFY(again);
        // This is a new callout after a restart, so its state cannot come from the old widget. For
        // the performance row before was true, so the switch must now be off.
        QCOMPARE(again->findChild<ToggleSwitch*>(switchName)->isChecked(), !before);
    }

    // Opening the callout must not write default values for switches that the user never sees, so
    // both keys are looked up after it has opened.
    void androidShowsNoSwitchesAndWritesNoKeys() {
        fx.setUp(true, Runtime::Platform::Android);
        fx.openWindow(QSize(480, 800));
        SettingsCallout* callout = openSettings();
        QVERIFY(callout);
        QVERIFY(!callout->switches->isVisibleTo(callout));
        QVERIFY(!callout->checkUpdateBtn->isVisibleTo(callout));
        QVERIFY(!LocalStore::named(AP::RZSTORE)->contains(AP::KEY_AUTO_OPEN_PUB));
        QCOMPARE(LocalStore::named(AP::RZSTORE)->value(AP::KEY_AUTO_DOWNLOAD), QVariant());
    }

    // Follows the mode through both directions: the label's colour and the diagnostics button must
    // change with it each time, while the callout stays open.
    void threeTapsToggleDeveloperMode() {
        fx.setUp();
        fx.openWindow();
        SettingsCallout* callout = openSettings();
        QVERIFY(!AP::i()->inDevMode());
        QVERIFY(!callout->diagnosticsBtn->isVisibleTo(callout));
        // Taken from the theme in use, so the comparison before and after developer mode holds
        // whatever colour the theme gives to main text.
        const quint32 mainText = Colors::MAIN_TEXT_COLOR.get();
        QCOMPARE(callout->buildLabelColor(), mainText);
        QCOMPARE(callout->buildLabel->text(), QStringLiteral("1.2.377"));
        fx.screenshot(QStringLiteral("settings-dark"));

        for (int i = 0; i < 3; ++i) QTest::mouseClick(callout->buildLabel, Qt::LeftButton);
        QVERIFY(AP::i()->inDevMode());
        QCOMPARE(callout->buildLabelColor(), quint32(0xFF0000));
        // The palette check shows that the colour has reached the widget and is not just what the
        // getter reports. QColor ignores the alpha byte of an RGB number, so 0xFF0000 compares as
        // opaque red.
        QCOMPARE(callout->buildLabel->palette().color(QPalette::WindowText), QColor(0xFF0000));
        QVERIFY(callout->diagnosticsBtn->isVisibleTo(callout));
        QVERIFY(callout->isOpen());
        fx.screenshot(QStringLiteral("settings-devmode-dark"));

        // The diagnostics button opens the shared diagnostics popup.
        QTest::mouseClick(callout->diagnosticsBtn, Qt::LeftButton);
        QVERIFY(qobject_cast<DiagnosticsPopup*>(PopUpManager::topmost()));
        fx.screenshot(QStringLiteral("settings-diagnostics-dark"));
        PopUpManager::topmost()->close();
        // The popup is a shared instance. It is closed and reset here so that it is no longer on
        // top and does not stay behind for later tests.
        DiagnosticsPopup::resetShared();

        // A second set of three taps has to switch the mode off again, which shows that the count
        // works anew after a toggle.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(callout->buildLabel, Qt::LeftButton);
        QVERIFY(!AP::i()->inDevMode());
        QCOMPARE(callout->buildLabelColor(), mainText);
        QVERIFY(!callout->diagnosticsBtn->isVisibleTo(callout));

        // Two taps, a close and one tap in a new callout: no toggle.
        QTest::mouseClick(callout->buildLabel, Qt::LeftButton);
        QTest::mouseClick(callout->buildLabel, Qt::LeftButton);
        callout->close();
        // Lets the events posted by the close run before the bar's button is pressed again.
        QApplication::processEvents();
        callout = openSettings();
        // The count belongs to one opening of the callout. If the two earlier taps carried over,
        // the next one would make 2 + 1 = 3 and toggle the mode.
        QCOMPARE(callout->clickCounter(), 0);
        QTest::mouseClick(callout->buildLabel, Qt::LeftButton);
        QVERIFY(!AP::i()->inDevMode());
    }

    void lightThemeScreenshot() {
        fx.setUp(false);
        fx.openWindow();
        // Set before the callout opens, since the zone row is checked straight after the opening.
        AP::i()->isUsingFolarioZone = true;
        SettingsCallout* callout = openSettings();
        QVERIFY(callout);
        // Zones in use, the device in none of them.
        QVERIFY(callout->mzGroup->isVisibleTo(callout));
        // Both sides would be equal if the text were missing altogether, so the next check asks
        // that it is not empty.
        QCOMPARE(callout->mzStatus->text(), RM::s(QStringLiteral("geofencing.status.nowhereSpecial")));
        QVERIFY(!callout->mzStatus->text().isEmpty());
        // Every button shows its whole caption as soon as the callout is open.
        for (SimpleButton* b :
             {callout->storeRefreshBtn, callout->logoutBtn, callout->checkUpdateBtn, callout->aboutBtn})
            QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()),
                     qPrintable(b->objectName()));
        fx.screenshot(QStringLiteral("settings-light"));
        // The body is drawn in the light theme's colour, not the dark one's.
        const QImage shot = fx.app->grab().toImage();
        // geometry() is relative to the callout's parent, while the picture is of the whole
        // application. The pixel lookup relies on both having the same origin and on one picture
        // pixel per widget pixel.
        const QPoint inside = callout->geometry().center();
        // Samples a point 12 pixels in from the left edge at mid height. qGray gives 0 to 255, so
        // a plain grey of 150 fails and 151 passes.
        QVERIFY(qGray(shot.pixel(callout->geometry().left() + 12, inside.y())) > 150);
    }

    // Counterpart of the light theme test: the same row, but without setting isUsingFolarioZone.
    void zoneRowIsHiddenWithoutZones() {
        fx.setUp();
        fx.openWindow();
        SettingsCallout* callout = openSettings();
        QVERIFY(!callout->mzGroup->isVisibleTo(callout));
    }

    // The order matters: the login popup leaves the callout open beneath it, while the refresh
    // closes it, so the refresh has to come last.
    void buttonsDoWhatTheySay() {
        fx.setUp();
        fx.openWindow();
        SettingsCallout* callout = openSettings();
        // The switch of user asks the shell, which opens the login popup.
        QTest::mouseClick(callout->logoutBtn, Qt::LeftButton);
        // The popup is known by its object name. The first half of the condition keeps a missing
        // popup from being dereferenced.
        QVERIFY(PopUpManager::topmost() && PopUpManager::topmost()->objectName() == "userLoginPopup");
        PopUpManager::topmost()->close();
        QApplication::processEvents();
        QVERIFY(callout->isOpen());
        // The refresh asks for the whole catalogue and closes the callout.
        AP::i()->loginScript = QStringLiteral("http://127.0.0.1:9/getPublications.php");
        // The catalogue script was pointed at the local machine just above. Only the start of the
        // loading is checked, straight after the click; the answer is not awaited.
        QTest::mouseClick(callout->storeRefreshBtn, Qt::LeftButton);
        QVERIFY(Pubstore::i()->pubsLoading());
        QTRY_VERIFY(!fx.bar->openCallout());
    }

    void androidPackageName_data() {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("package");
        QTest::newRow("plain id") << "com.kelbrin.soravel"
                                  << "air.com.kelbrin.soravel";
        QTest::newRow("prefixed already") << "air.com.kelbrin.soravel"
                                          << "air.com.kelbrin.soravel";
    }
    // The prefix is added once at most: an id that already has it comes back unchanged. The
    // function is static, so no fixture or window is needed.
    void androidPackageName() {
        QFETCH(QString, appId);
        QFETCH(QString, package);
        QCOMPARE(SettingsCallout::androidPackageName(appId), package);
    }

    void aboutShowsVersionAndAccount_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void aboutShowsVersionAndAccount() {
        QFETCH(bool, dark);
        fx.setUp(dark);
        fx.openWindow();
        AP::i()->appPresentationName.set(QStringLiteral("Daily News"));
        // Name and login are in place before the popup is opened, because the checks below expect
        // both in its labels.
        LastLoginStore::store(QStringLiteral("reader@kelbrin.example"), QStringLiteral("morning-paper"));
        SettingsCallout* callout = openSettings();
        QTest::mouseClick(callout->aboutBtn, Qt::LeftButton);
        auto* about = qobject_cast<AboutPopup*>(PopUpManager::topmost());
        QVERIFY(about);
        // The callout may close in a later turn of the event loop, so this is retried until it is
        // gone.
        QTRY_VERIFY(!fx.bar->openCallout());
        QCOMPARE(about->buildInfo->text(), QStringLiteral("Daily News 1.2.3 (77.)"));
        QVERIFY(about->account->text().contains(QStringLiteral("reader@kelbrin.example")));
        QVERIFY(about->account->isVisibleTo(about));
        QVERIFY(!about->title->text().isEmpty());
        fx.screenshot(dark ? QStringLiteral("about-dark") : QStringLiteral("about-light"));
        // A press outside closes it.
        QPointer<AboutPopup> guard = about;
        // Presses 5 pixels in from the left and the bottom edge, so the popup must leave that
        // corner free. The QPointer turns null if closing deletes the popup, and both outcomes
        // count as closed.
        QTest::mouseClick(fx.app.get(), Qt::LeftButton, {}, QPoint(5, fx.app->height() - 5));
        QTRY_VERIFY(!guard || !guard->isOpen());
    }

    void downloadRowShowsStateOfItsIssue_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("rightAligned");
        // Only the rows in state DOWNLOADING expect the pause glyph; the play column is true for
        // the others.
        QTest::newRow("running") << DownloadStatus::DOWNLOADING << 42 << "Daily"
                                 << "42 %" << false << false;
        QTest::newRow("queued") << DownloadStatus::QUEUED << 0 << "Daily"
                                << "Downloading…" << true << false;
        QTest::newRow("paused at 0") << DownloadStatus::PAUSED << 0 << "Daily"
                                     << "0 %" << true << false;
        // A download set aside is resumed with the play button.
        QTest::newRow("set aside") << DownloadStatus::SET_ASIDE << 40 << "Daily"
                                   << "Stalled – tap to retry" << true << false;
        QTest::newRow("Arabic name") << DownloadStatus::DOWNLOADING << 7 << QString::fromUtf8("أخبار اليوم")
                                     << "7 %" << false << true;
    }
    void downloadRowShowsStateOfItsIssue() {
        QFETCH(QString, status);
        QFETCH(int, percent);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, play);
        QFETCH(bool, rightAligned);
        fx.setUp();
        auto pub = std::make_shared<PublicationModel>();
        // A name that no row uses, so a label that missed the later change cannot pass by
        // accident.
        pub->setName(QStringLiteral("before"));
        DownloadRenderer row(DownloadManager::i());
        row.setData(pub);
        // The row follows the issue's own notices.
        pub->setName(name);
        pub->setStatus(status);
        pub->setPercentDownloaded(percent);
        QCOMPARE(row.label(), name);
        QCOMPARE(row.percentText(), text);
        QCOMPARE(row.playPauseGlyph(), play ? DownloadRenderer::PLAY_GLYPH : DownloadRenderer::PAUSE_GLYPH);
        QCOMPARE(row.nameRightAligned(), rightAligned);
        // These names fit the row's base size of 300 by 50. The next test covers names for which
        // the row asks for more width.
        QCOMPARE(row.sizeHint(), QSize(300, 50));
        // No data leaves the row as it was.
        row.setData(nullptr);
        QCOMPARE(row.label(), name);
    }

    void downloadRowShowsTheWholeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");  // false: wider than the callout may grow
        QTest::newRow("short") << "Daily" << true;
        QTest::newRow("wider than the progress bar") << "Kelbrin Tagblatt, Christmas Eve" << true;
        QTest::newRow("wider than the row's minimum") << "Kelbrin Tagblatt, Late Edition, Saturday 26 December"
                                                      << true;
        QTest::newRow("Arabic, wider than the progress bar")
            << QString::fromUtf8("أخبار اليوم، الطبعة الدولية للنهاية الأسبوع") << true;
        // The text has 17 characters, so twelve repeats give 204, far more than the 600 pixels
        // allowed below can show.
        QTest::newRow("wider than the callout") << QString("Kelbrin Tagblatt ").repeated(12) << false;
    }
    void downloadRowShowsTheWholeName() {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        fx.setUp();
        auto pub = std::make_shared<PublicationModel>();
        pub->setName(name);
        DownloadRenderer row(DownloadManager::i());
        row.setData(pub);
        QVERIFY(row.sizeHint().width() >= row.minimumSizeHint().width());
        // The row as wide as it asks when the callout has the room, else as
        // wide as the callout may grow on a small window.
        const int calloutRoom = 600;
        // For example, a row that asks for 900 pixels gets 600 and has to shorten its name, while
        // one that asks for 300 keeps 300.
        row.resize(qMin(row.sizeHint().width(), calloutRoom), row.sizeHint().height());
        // The name may use the full width of the row and is not limited to the width of the
        // progress bar.
        QCOMPARE(row.nameRect().width(), row.width());
        if (whole) {
            QCOMPARE(row.shownName(), name);
        } else {
            QVERIFY(row.shownName() != name);
            // 0x2026 is the single ellipsis character, not three dots.
            QVERIFY(row.shownName().endsWith(QChar(0x2026)));
        }
    }

    void calloutForAnEmptyQueueClosesAtOnce() {
        fx.setUp();
        fx.openWindow();
        // A precondition, not a result: with a download waiting, the callout would have a reason
        // to stay open.
        QVERIFY(DownloadManager::i()->downloaders().isEmpty());
        // The queue emptied between the showing of the button and the press.
        fx.bar->showDownloads.set(true);
        QTest::mouseClick(fx.bar->downloadsBtn, Qt::LeftButton);
        QPointer<Callout> callout = fx.bar->openCallout();
        // Checked before the event loop runs again: the callout has to be created first and close
        // itself afterwards. The QPointer covers its deletion in between.
        QVERIFY(qobject_cast<DownloadsCallout*>(callout.data()));
        QTRY_VERIFY(!callout || !callout->isOpen());
        QVERIFY(!fx.bar->openCallout());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSettingsCallouts)
#include "tst_settingscallouts.moc"
