// The tables of the common static helpers.
#include "ConfigFixture.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/NativeDialogs.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QWidget>

class TestC : public QObject {
    Q_OBJECT
    ConfigFixture fx;

private slots:
    void init() { fx.setUp(); }
    // Removes the services that single tests installed, so the next test does not record into
    // them, and then resets the platform and screen density that some tests change.
    void cleanup() {
        fx.tearDown();
        LocalNotifications::setInstance(nullptr);
        NativeDialogs::setInstance(nullptr);
        Runtime::resetForTests();
    }

    // The memory figures are profiling, not news: the default log (debug
    // lines off) stays without them.
    void memoryFiguresStayOutOfTheDefaultLog() {
        // Has to exist before the dump, or there would be nothing to search.
        LogCapture capture;
        C::dumpProfilingInfo();
        QVERIFY(!LogCapture::contains("memory"));
    }

    void dateToString_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MYSQL") << "MYSQL" << "2024-03-05 07:08:09";
        // The milliseconds are padded to three digits, 45 becoming 045. The MYSQL form leaves them
        // out, and an unknown format name gives an empty text.
        QTest::newRow("ISO8601") << "ISO8601" << "20240305T07:08:09.045Z";
        QTest::newRow("other") << "RFC" << "";
    }
    void dateToString() {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // A local time two hours east of UTC: the UTC fields are printed.
        const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9, 45), Qt::UTC);
        // The value passed reads 09:08:09 at +02:00. Printing its local fields would give 09,
        // while the rows expect the 07 of UTC.
        QCOMPARE(C::dateToString(utc.toOffsetFromUtc(7200), format), expected);
    }

    void secondsToString_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("withMinutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("65") << 65.0 << true << "1:05";
        QTest::newRow("600") << 600.0 << true << "10:00";
        // Without minutes the colon stays in front and the seconds keep two digits.
        QTest::newRow("5 without minutes") << 5.0 << false << ":05";
        // Rounding would make 60 seconds of this and print 1:00; cutting leaves 59.
        QTest::newRow("fraction cut") << 59.9 << true << "0:59";
    }
    void secondsToString() {
        QFETCH(double, seconds);
        QFETCH(bool, withMinutes);
        QFETCH(QString, expected);
        QCOMPARE(C::secondsToString(seconds, withMinutes), expected);
    }

    void textTests_data() {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("expected");
        // One Arabic letter anywhere in the text is enough.
        QTest::newRow("arabic alef") << "arabic" << QString(QChar(0x0627)) + "abc" << true;
        QTest::newRow("hebrew only") << "arabic" << QString(QChar(0x05D0)) << false;
        // This is the same letter, alef, as a presentation form. Those code points lie outside the
        // tested range and do not count.
        QTest::newRow("presentation form") << "arabic" << QString(QChar(0xFE8D)) << false;
        QTest::newRow("null text") << "arabic" << QString() << false;
        QTest::newRow("photo.PNG") << "image" << "photo.PNG" << true;
        // The extension is looked for inside the name and not just at its end, so this counts as
        // an image and clip.mp4v as a video. Something has to stand before the dot, which is why
        // .png alone does not match.
        QTest::newRow("a.png.txt") << "image" << "a.png.txt" << true;
        QTest::newRow(".png only") << "image" << ".png" << false;
        QTest::newRow("empty name") << "image" << "" << false;
        QTest::newRow("clip.mp4v") << "video" << "clip.mp4v" << true;
        QTest::newRow("page.swf") << "video" << "page.swf" << false;
    }
    void textTests() {
        QFETCH(QString, test);
        QFETCH(QString, input);
        QFETCH(bool, expected);
        // Every test name other than arabic and image runs isVideo(), so a new kind of row needs
        // its own branch here.
        const bool actual = test == "arabic" ? C::hasArabicText(input) : test == "image" ? C::isImage(input) : C::isVideo(input);
        QCOMPARE(actual, expected);
    }

    // Only the end of the text is stripped: a newline between letters stays, and a text made of
    // control characters alone becomes empty.
    void stripControlCharacters() {
        QCOMPARE(C::stripControlCharacters(QString("abc\r\n") + QChar(0)), QStringLiteral("abc"));
        QCOMPARE(C::stripControlCharacters(QString("\r\n\t") + QChar(0)), QString());
        QCOMPARE(C::stripControlCharacters(QStringLiteral("a\nb\n")), QStringLiteral("a\nb"));
    }

    void numbers() {
        QCOMPARE(C::zeroPad(7, 3), QStringLiteral("007"));
        // The width is a minimum; a longer number is never cut.
        QCOMPARE(C::zeroPad(1234, 2), QStringLiteral("1234"));
        QCOMPARE(C::trimNumber(1.23456785, 7), 1.2345679);
        // Zero places rounds to a whole number, with the half going up. A negative count, in the
        // next line, returns the value unchanged.
        QCOMPARE(C::trimNumber(2.5, 0), 3.0);
        QCOMPARE(C::trimNumber(2.55, -1), 2.55);
        // Counted in UTF-8: one byte for a, two for ä and three for €, 6 in all.
        QCOMPARE(C::stringByteLength(QString::fromUtf8("aä€")), 6);
        QCOMPARE(C::replaceEscapedNewlines(QStringLiteral("a\\nb")), QStringLiteral("a\nb"));
        QVERIFY(C::isNumeric(QStringLiteral("12.5")));
        QVERIFY(!C::isNumeric(QStringLiteral("12px")));
        // The result runs from 1 to 10, not from 0 to 9. With 2000 draws a ten is practically
        // certain to turn up, and a zero must not.
        bool sawTen = false, sawZero = false;
        for (int i = 0; i < 2000; ++i) {
            const int d = C::randomSingleDigit();
            QVERIFY(d >= 0 && d <= 10);
            sawTen |= d == 10;
            sawZero |= d == 0;
        }
        QVERIFY(sawTen);
        QVERIFY(!sawZero);
    }

    void colours_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<quint32>("expected");
        // Each fraction is multiplied by 255 and cut: 0.5 gives 127.5 and so 0x7F. A missing part
        // counts as 0, and alpha has no place in the result.
        QTest::newRow("1, 0.5, 0") << R"({"red":1,"green":0.5,"blue":0})" << quint32(0xFF7F00);
        QTest::newRow("0.5, 0, 1") << R"({"red":0.5,"green":0,"blue":1,"alpha":0.3})" << quint32(0x7F00FF);
        QTest::newRow("missing parts") << R"({"blue":1})" << quint32(0x0000FF);
    }
    void colours() {
        QFETCH(QString, json);
        QFETCH(quint32, expected);
        QCOMPARE(C::getColorFromObject(QJsonDocument::fromJson(json.toUtf8()).object()), expected);
        // Taking a colour apart and joining it again must give the same number, so the three
        // extractors and combineRGB() have to agree on the order of the bytes.
        QCOMPARE(C::combineRGB(C::extractRed(expected), C::extractGreen(expected), C::extractBlue(expected)), expected);
    }

    void tintFromWhite() {
        const ColorTransform t = C::getColorTransfromFromWhite(0x2297F4);
        // Each offset is the target minus 255: 0x22 is 34, so 34 - 255 = -221; 0x97 is 151, giving
        // -104; 0xF4 is 244, giving -11. Added to white they give exactly the target colour.
        QCOMPARE(t.redOffset, -221.0);
        QCOMPARE(t.greenOffset, -104.0);
        QCOMPARE(t.blueOffset, -11.0);
        QCOMPARE(t.alphaOffset, 0.0);
        QCOMPARE(t.apply(QColor(Qt::white)), QColor(0x22, 0x97, 0xF4));
        // Black stays black; transparency is kept.
        QImage icon(2, 1, QImage::Format_ARGB32);
        icon.setPixel(0, 0, qRgba(255, 255, 255, 255));
        icon.setPixel(1, 0, qRgba(255, 255, 255, 0));
        const QImage tinted = t.apply(icon);
        QCOMPARE(tinted.pixel(0, 0), qRgba(0x22, 0x97, 0xF4, 255));
        // Only alpha is checked, since the colour of a fully transparent pixel cannot be seen.
        QCOMPARE(qAlpha(tinted.pixel(1, 0)), 0);
        // White as the target makes every offset 0, so nothing changes.
        QVERIFY(C::getColorTransfromFromWhite(0xFFFFFF).isIdentity());
    }

    void fileUrls_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("linux absolute") << int(Runtime::Platform::Linux) << "/home/anna/My Docs/x.html"
                                        << "file:///home/anna/My%20Docs/x.html";
        // The backslashes become slashes and the drive letter follows three slashes.
        QTest::newRow("windows") << int(Runtime::Platform::Windows) << "C:\\My Docs\\x.html"
                                 << "file:///C:/My%20Docs/x.html";
        // Unescaped, # and ? would end the path in a URL, and %d would look like the start of an
        // escape, so all three are encoded.
        QTest::newRow("linux special characters") << int(Runtime::Platform::Linux) << "/tmp/a#b?c%d.html"
                                                  << "file:///tmp/a%23b%3Fc%25d.html";
        QTest::newRow("android") << int(Runtime::Platform::Android) << "/data/x.html" << "file:///data/x.html";
        QTest::newRow("mac") << int(Runtime::Platform::Mac) << "/Users/a/x.html" << "file:///Users/a/x.html";
    }
    void fileUrls() {
        QFETCH(int, platform);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The helper follows the platform set here and not the machine the test runs on, so each
        // row runs everywhere.
        Runtime::setPlatform(Runtime::Platform(platform));
        QCOMPARE(C::getFileUrlFromNativePath(path), expected);
        QCOMPARE(C::fileNameOnly(QStringLiteral("a/b/c.swf")), QStringLiteral("c.swf"));
    }

    void platformAndScale() {
        QVERIFY(C::isDesktop());
        QVERIFY(!C::isAndroid());
        Runtime::setPlatform(Runtime::Platform::Android);
        QVERIFY(C::isAndroid());
        QVERIFY(!C::isDesktop());
        Runtime::setScreenDpi(320);
        // The scale comes from the density class and not from the raw 320, with 160 as scale 1, so
        // the expected value is worked out from the same class.
        QCOMPARE(C::APP_SCALE(), Runtime::dpiClass() / 160.0);
        // The expression finds an identifier inside a longer file name and accepts hexadecimal
        // letters in both cases.
        QVERIFY(C::UID_REGEXP().match("x-0123abcd-ABCD-0123-4567-0123456789ab.png").hasMatch());
        QCOMPARE(C::POP_VIEW, QStringLiteral("POP_VIEW"));
        QCOMPARE(C::SHOW_USER_LOGIN, QStringLiteral("showUserLogin"));
    }

    // A second call while the dialog is open opens nothing. Hiding it has to forget it as well, or
    // the third call would not open a new one.
    void loadingDialogIsKeptOnce() {
        auto* dialogs = new RecordingNativeDialogs;
        // Ownership goes to NativeDialogs; the raw pointer is kept only to read the records and is
        // valid until cleanup() replaces the instance.
        NativeDialogs::setInstance(std::unique_ptr<NativeDialogs>(dialogs));
        C::showLoading();
        C::showLoading();
        QCOMPARE(dialogs->progressTitles.size(), 1);
        C::hideLoading();
        QVERIFY(dialogs->openProgress.isEmpty());
        C::showLoading();
        QCOMPARE(dialogs->progressTitles.size(), 2);
        QCOMPARE(dialogs->openProgress.size(), 1);
    }

    void alertsGoThroughThePresenter() {
        // The cast relies on the fixture having installed a recording presenter.
        auto* presenter = static_cast<RecordingAlertPresenter*>(C::alertPresenter());
        C::showAlert(QStringLiteral("msg"), QStringLiteral("title"));
        bool closed = false;
        C::appKillAlert(QStringLiteral("old"), QStringLiteral("update"), [&] { closed = true; });
        C::outOfSpaceAlert();  // no native dialogs here: the reader's own, non-modal
        QCOMPARE(presenter->alerts.size(), 3);
        QCOMPARE(presenter->alerts[0].message, QStringLiteral("msg"));
        QVERIFY(presenter->alerts[0].modal);
        // Plays the user closing the alert; the callback given to appKillAlert() must be reached
        // through it.
        presenter->alerts[1].onClose();
        QVERIFY(closed);
        QVERIFY(!presenter->alerts[2].modal);
    }

    void notifications() {
        auto* service = new RecordingLocalNotifications;
        LocalNotifications::setInstance(std::unique_ptr<LocalNotifications>(service));
        C::showNotification(QStringLiteral("Body"));
        C::showNotification(QStringLiteral("Body"), QStringLiteral("Title"), QStringLiteral("Alert"));
        QCOMPARE(service->posted.size(), 2);
        // With the body alone, the title and the alert text both fall back to it.
        QCOMPARE(service->posted[0].title, QStringLiteral("Body"));
        QCOMPARE(service->posted[0].alert, QStringLiteral("Body"));
        const QJsonObject payload = QJsonDocument::fromJson(service->posted[1].payload.toUtf8()).object();
        QCOMPARE(payload.value("message").toString(), QStringLiteral("Body"));
        QCOMPARE(payload.value("title").toString(), QStringLiteral("Title"));
        QCOMPARE(payload.value("alert").toString(), QStringLiteral("Alert"));
        // Once permission is denied the call is dropped without an error, so the count stays at 2.
        service->authorisation = LocalNotifications::Authorisation::Denied;
        C::showNotification(QStringLiteral("ignored"));
        QCOMPARE(service->posted.size(), 2);
    }

    // Each call passes the settings to the prompt again, so three setups are recorded, but the
    // activation listener is added only once. Otherwise one activation would count as three
    // launches.
    void rateBoxHooksActivationOnce() {
        auto* prompt = new RecordingRatingPrompt;
        RatingPrompt::setInstance(std::unique_ptr<RatingPrompt>(prompt));
        AP::i()->presentationAppName.set(QStringLiteral("Kelbrin"));
        C::initRateBox();
        C::initRateBox();
        C::initRateBox();
        QCOMPARE(prompt->setups.size(), 3);
        QCOMPARE(prompt->setups[0].n1, 10);
        QCOMPARE(prompt->setups[0].n2, 0);
        QCOMPARE(prompt->setups[0].n3, 7);
        Runtime::fireActivate();
        QCOMPARE(prompt->launches, 1);
    }

    void popupsAndShowHide() {
        QWidget window;
        C::setApplicationWindow(&window);
        auto* popup = new QWidget(&window);
        // Popups are recognised by this dynamic property, not by their class. One that also
        // carries isCallout is listed and closed with the others but ignored by
        // hasVisiblePopups().
        popup->setProperty("isPopUp", true);
        auto* callout = new QWidget(&window);
        callout->setProperty("isPopUp", true);
        callout->setProperty("isCallout", true);
        new QLabel(&window);  // not a popup
        window.show();
        QCOMPARE(C::getAllPopups().size(), 2);
        popup->hide();
        // With true as the second argument hidden popups are left out, so only the callout
        // remains.
        QCOMPARE(C::getAllPopups(nullptr, true).size(), 1);
        QVERIFY(!C::hasVisiblePopups());  // only the callout is open
        popup->show();
        QVERIFY(C::hasVisiblePopups());
        QCOMPARE(C::closeAllPopups().size(), 2);
        QVERIFY(C::getAllPopups().isEmpty());
        // The pointer is still used after closing, so closeAllPopups() must not delete the widget
        // on the spot.
        QVERIFY(!popup->isVisible());

        QLabel a(&window), b(&window);
        a.show();
        b.show();
        // The list ends at the first null entry: a is hidden, while b after it stays visible.
        C::hide(QList<QObject*>{&a, nullptr, &b});
        QVERIFY(!a.isVisible());
        QVERIFY(b.isVisible());
        C::show(&a);
        QVERIFY(a.isVisible());
        // The window lives on the stack, so the shared pointer to it has to be cleared before it
        // goes.
        C::setApplicationWindow(nullptr);
    }
};

QTEST_MAIN(TestC)
#include "tst_c.moc"
