// The diagnostics popup and its run against the demo publisher: the server
// monitors, the four ready tests, the report and its mails.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "DemoPublisher.h"
#include "PixelContrast.h"
#include "ReaderTestEnvironment.h"
#include "platform/core/LocalStore.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopup.h"
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopupLineItem2.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

// Each test builds its own popup and lets it run against the demo publisher. Results are read from
// three places: the colours of the popup's lines, the runner's report text and the mails that
// reached the publisher.
class TestDiagnostics : public QObject {
    Q_OBJECT
    DemoPublisher pub;
    // One folder serves the whole run; init() resets the environment on it before each test.
    QTemporaryDir storage;
    QString base;  // the publisher's address without the final slash

    // Asks the publisher for the mails received so far and waits in a local event loop, so it can
    // be used like a plain function. Each call is a new request, which is what lets the QTRY
    // macros poll it until the number is right.
    QJsonArray mails() {
        QNetworkAccessManager nam;
        QNetworkReply* r = nam.get(QNetworkRequest(pub.url("_control/mails")));
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The reply is only deleted once control returns to an event loop, so reading it in the
        // next line is still valid. A body that is no JSON array gives an empty list.
        r->deleteLater();
        return QJsonDocument::fromJson(r->readAll()).array();
    }

    // Points both servers at the publisher. The timeouts are far below the 20 seconds that the
    // tests wait for done, so a step that times out still lets the run finish within the wait.
    DiagnosticsTest::Settings settings() const {
        DiagnosticsTest::Settings s;
        s.shopServerBase = base;
        s.hubServerBase = base;
        s.reachabilityTimeoutMs = 3000;
        s.requestTimeoutMs = 5000;
        return s;
    }

    // Keeps the order of the lines, so the lists compare by position: 0 is the server monitors, 1
    // the pub server, 2 its database, 3 the CDN download and 4 the hub. The number in a "Test n"
    // heading of the report is the same position.
    static QList<quint32> colours(const DiagnosticsPopup& p) {
        QList<quint32> out;
        for (auto* l : p.lines()) out << l->testcolor();
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(pub.start(), qPrintable(pub.errorString()));
        // The address ends in a slash; without it, paths such as /test can be appended without
        // doubling it.
        base = pub.baseUrl().toString().chopped(1);
    }
    void init() {
        resetReaderTestEnvironment(storage.path(), storage.path());
        // Clears the shared account object first, so that the addresses set below start from a
        // fresh state and not from those of the previous test.
        AP::resetForTests();
        AP::setPublicProbeUrl(pub.url("portal/index.html").toString());
        AP* ap = AP::i();
        // Replaces the monitor with one that asks the demo publisher, and gives it the account
        // object as its parent.
        ap->pubServerReachability.set(
            new PubServerReachability(pub.url("get_app_properties.php").toString(), ap));
        ap->content_server_download_test_url = pub.url("content/probe.bin").toString();
        // The monitor and the download test get the same address, so they agree on whether the
        // content server answers.
        ap->cdnReachability.get()->server = ap->content_server_download_test_url;
        ap->serverString = pub.baseUrl().toString();
        // Splitting gives three entries: one with a leading space, one with a trailing space and
        // one that is only a space. The tests expect two mails to trimmed addresses, so the blank
        // entry has to be dropped.
        ap->diagnosticEmails = QString(" support@kelbrin.example,desk@kelbrin.example , ").split(',');
        // The tests count mails from zero and expect answers without faults, so leftovers from an
        // earlier test must go before each one.
        QVERIFY(pub.clearFaults());
        QVERIFY(pub.clearLog());
    }
    void cleanup() {
        // The result is not checked here, unlike in init(), which makes sure of it before the next
        // test.
        pub.clearFaults();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        Runtime::resetForTests();
    }

    // The popup is a card of the theme's material colour, and its title and
    // lines read on it.
    void thePopupDrawsItsBackgroundInBothThemes_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void thePopupDrawsItsBackgroundInBothThemes() {
        QFETCH(QString, theme);
        // Sets the theme before the popup is built, so that the popup takes its colours from it.
        Colors::applyAccountLook(theme, "0x9E1B32", std::nullopt);
        QWidget stage;
        stage.resize(900, 700);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        DiagnosticsPopup popup(nullptr, settings());
        // The popup lives on the stack, so close() must not delete it.
        popup.setDeleteOnClose(false);
        popup.open(&stage);
        // The measurements below need a finished layout; a title height above 0 shows that it has
        // taken place.
        QTRY_VERIFY(popup.isVisible() && popup.skin()->titleLbl->height() > 0);
        QVERIFY(popup.skin()->backgroundShown());
        // The format gives plain red, green and blue values, and the mask removes the unused top
        // byte so that they compare with the theme's colour.
        const QImage shot = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Two pixels in from opposite corners, where no text lies, shows that the background
        // covers the whole card and not only the middle.
        QCOMPARE(shot.pixel(2, 2) & 0xFFFFFF, Colors::MATERIAL_COLOR.get());
        QCOMPARE(shot.pixel(shot.width() - 3, shot.height() - 3) & 0xFFFFFF, Colors::MATERIAL_COLOR.get());
        QList<QWidget*> texts{popup.skin()->titleLbl};
        for (auto* l : popup.lines()) texts << l->testLabel;
        for (QWidget* t : texts) {
            QVERIFY(t->height() > 0);
            // The picture shows the popup alone, so each label's place is first converted to the
            // popup's coordinates.
            const PixelContrast::Measure m =
                PixelContrast::measure(shot, QRect(t->mapTo(&popup, QPoint(0, 0)), t->size()));
            // Checks the ground on which the contrast was measured; a good ratio against some
            // other colour would prove nothing about the card.
            QCOMPARE(m.ground, Colors::MATERIAL_COLOR.get());
            QVERIFY2(m.ratio >= Colors::MIN_TEXT_CONTRAST, qPrintable(QString::number(m.ratio)));
        }
        popup.close();
        // cleanup() does not reset the colours, so the test restores them itself.
        Colors::resetForTests();
    }

    void allTestsPassAndTheReportIsMailed() {
        DiagnosticsPopup popup(nullptr, settings());
        QCOMPARE(popup.title.get(), QString("Diagnostics"));
        QCOMPARE(popup.lines().size(), 5);
        QCOMPARE(popup.testArray.value("CDN Download Test")->pathName.value_or(""),
                 pub.url("content/probe.bin").toString());
        QCOMPARE(popup.testArray.value("Pub Server Ready Test")->shownName, QString("Test 1"));
        QVERIFY(!popup.lines().first()->pathName);
        // The spy is attached to the runner before the start, so the one signal that ends the run
        // cannot be missed.
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.startButton->click();
        // The two buttons are never enabled together: start is blocked during a run and cancel
        // outside it, and they swap back after done.
        QVERIFY(popup.startButton->disabled());
        QVERIFY(!popup.cancelButton->disabled());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(colours(popup), QList<quint32>(5, DiagnosticsPopupLineItem2::GREEN));
        for (auto* l : popup.lines()) QCOMPARE(l->resultLabel->text(), QString("Passed"));
        QVERIFY(!popup.startButton->disabled());
        QVERIFY(popup.cancelButton->disabled());

        const QString report = popup.runner()->detailedString();
        QVERIFY(report.contains("Status for pub server: Reachable\n"));
        QVERIFY(report.contains("Test 4 results:\nurl: " + base + "/test\nResponse Message: 200\n"));
        // These characters have a meaning in form data. As the mailed text is compared with the
        // whole report further down, this also shows that they survive the sending.
        QVERIFY(report.contains("ready &=%+ for all"));
        QVERIFY(report.contains("Is push enabled? NO\n\n"));
        QVERIFY(report.contains("Is device registered with FolarioHub? NO\n\n"));
        // The expression is anchored at the beginning, so the time stamp and start line have to
        // open the report. It checks the shape of the stamp, with the zone before the year, and
        // not its value.
        static const QRegularExpression start(
            "^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2} \\d{2}:\\d{2}:\\d{2} GMT[+-]\\d{4} \\d{4} - Starting "
            "Diagnostic Test\n");
        QVERIFY2(start.match(report).hasMatch(), qPrintable(report.left(80)));
        // done does not wait for the mails, so they are polled for after it.
        QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 2, 10000);
        QStringList addresses;
        for (const auto& m : mails()) {
            addresses << m.toObject().value("email").toString();
            QCOMPARE(m.toObject().value("report").toString(), report);
        }
        // The two mails may arrive in either order.
        addresses.sort();
        QCOMPARE(addresses, (QStringList{"desk@kelbrin.example", "support@kelbrin.example"}));
    }

    void aFailingTestIsRedAndTheRunGoesOn() {
        // Only the database test is made to answer 503; the other addresses keep working.
        QVERIFY(
            pub.setFault({DemoPublisher::FaultKind::Status, "/zen-cart/bxplugin/sqlreadytest.php", -1, 503}));
        DiagnosticsPopup popup(nullptr, settings());
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        const auto G = DiagnosticsPopupLineItem2::GREEN, R = DiagnosticsPopupLineItem2::RED;
        // Red at position 2 with green after it shows that a failing ready test does not stop the
        // later ones.
        QCOMPARE(colours(popup), (QList<quint32>{G, G, R, G, G}));
        QCOMPARE(popup.lines().at(2)->resultLabel->text(), QString("Failed"));
        QVERIFY(popup.runner()->detailedString().contains(
            "Test 2 results:\nurl: " + base +
            "/zen-cart/bxplugin/sqlreadytest.php\nResponse Message: 503\n"));
        QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 2, 10000);
    }

    // With no address of their own the diagnostics take every address from
    // the account (its server, its portal) and the app properties (the
    // content-server test address): against the running demo publisher the
    // run passes whole, against a stopped one it fails at step 0.
    void addressesComeFromTheAccount_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("running publisher") << true;
        QTest::newRow("stopped publisher") << false;
    }
    void addressesComeFromTheAccount() {
        QFETCH(bool, running);
        // Without a fixed probe address the internet check has to use the account's portal, which
        // is verified after the run.
        AP::setPublicProbeUrl(QString());
        AP* ap = AP::i();
        // Nothing is expected to listen on port 1 of the local machine, so a connection there
        // fails and plays the stopped publisher.
        const QString server = running ? base : QStringLiteral("http://127.0.0.1:1");
        ap->host = server;
        ap->portalUrl.set(server + "/portal/");
        // init() pointed this monitor at the running publisher, so it has to be moved along with
        // the host.
        ap->pubServerReachability.get()->server = server + "/get_app_properties.php";
        // Only the timeouts are set; the two server addresses are left alone so that the popup
        // derives them from the account. The three path checks below show the result before any
        // request is sent.
        DiagnosticsTest::Settings timeouts;
        timeouts.reachabilityTimeoutMs = 3000;
        timeouts.requestTimeoutMs = 5000;
        DiagnosticsPopup popup(nullptr, timeouts);
        QCOMPARE(popup.testArray.value("Pub Server Ready Test")->pathName.value_or(""),
                 server + "/zen-cart/bxplugin/readytest.php");
        QCOMPARE(popup.testArray.value("Pub Database Ready Test")->pathName.value_or(""),
                 server + "/zen-cart/bxplugin/sqlreadytest.php");
        QCOMPARE(popup.testArray.value("Folario Hub Ready Test")->pathName.value_or(""), server + "/test");
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(ap->reachability.get()->server, server + "/portal/");
        const QString report = popup.runner()->detailedString();
        if (running) {
            QCOMPARE(colours(popup), QList<quint32>(5, DiagnosticsPopupLineItem2::GREEN));
            QVERIFY(report.contains("Status for internet: Reachable\n"));
        } else {
            // With the monitors failing, only the first line is judged; the report names both the
            // internet and the pub server as not reachable.
            QCOMPARE(popup.lines().first()->testcolor(), DiagnosticsPopupLineItem2::RED);
            QVERIFY(report.contains("Status for internet: Not Reachable\n"));
            QVERIFY(report.contains("Status for pub server: Not Reachable\n"));
        }
    }

    void anUnreachableServerEndsTheRunAtStepZero() {
        AP::i()->pubServerReachability.get()->server = "http://127.0.0.1:1/get_app_properties.php";
        DiagnosticsPopup popup(nullptr, settings());
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(popup.lines().first()->testcolor(), DiagnosticsPopupLineItem2::RED);
        // The four ready tests never started, so their lines keep the initial grey. isHidden() is
        // used because the popup itself is not shown: isVisible() would be false for every label,
        // hidden or not.
        for (int i = 1; i < 5; ++i) {
            QCOMPARE(popup.lines().at(i)->testcolor(), DiagnosticsPopupLineItem2::GREY);
            QVERIFY(popup.lines().at(i)->resultLabel->isHidden());
        }
        const QString report = popup.runner()->detailedString();
        QVERIFY(report.contains("Status for pub server: Not Reachable\n"));
        QVERIFY(!report.contains("Starting Pub Server Ready Test"));
        // The system details are part of the report even when the run ends early, and the report
        // is still mailed.
        QVERIFY(report.contains("OSVersion: "));
        QVERIFY(!popup.startButton->disabled());
        QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 2, 10000);
    }

    void cancelMailsNothingAndIgnoresTheLateAnswer() {
        // The publisher holds back its answer to the database test, which keeps the run waiting at
        // position 2.
        QVERIFY(pub.setFault({DemoPublisher::FaultKind::Hang, "/zen-cart/bxplugin/sqlreadytest.php", 1}));
        DiagnosticsPopup popup(nullptr, settings());
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        // Yellow marks a test in progress. Cancelling right then comes before the 5 second request
        // timeout could turn the wait into a failure.
        QTRY_COMPARE_WITH_TIMEOUT(popup.lines().at(2)->testcolor(), DiagnosticsPopupLineItem2::YELLOW, 20000);
        popup.cancelButton->click();
        QVERIFY(!popup.startButton->disabled());
        QVERIFY(popup.cancelButton->disabled());
        // Kept for comparison, so that a single line added by the late answer would be noticed.
        const QString reportAtCancel = popup.runner()->detailedString();
        QVERIFY(pub.clearFaults());  // the held answer goes out now
        QTest::qWait(500);
        // The cancelled line stays as it was, yellow and "Running...": the late answer neither
        // judges it nor moves the run on.
        QCOMPARE(popup.lines().at(2)->testcolor(), DiagnosticsPopupLineItem2::YELLOW);
        QCOMPARE(popup.lines().at(2)->resultLabel->text(), QString("Running..."));
        QCOMPARE(popup.runner()->detailedString(), reportAtCancel);
        QCOMPARE(done.size(), 0);
        QVERIFY(mails().isEmpty());

        // A new run after the cancelled one completes on its own answers.
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(colours(popup), QList<quint32>(5, DiagnosticsPopupLineItem2::GREEN));
        // Exactly one finish entry shows that the new report does not also contain the answer to
        // the cancelled request.
        QCOMPARE(popup.runner()->detailedString().count("Finished Pub Database Ready Test"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 2, 10000);
    }

    // A server's address list can be any length; one report reaches only the
    // first ten, and the rest are logged as skipped.
    void aLongAddressListIsCapped() {
        QStringList addresses;
        for (int i = 0; i < 25; ++i) addresses << QString("reader%1@kelbrin.example").arg(i);
        AP::i()->diagnosticEmails = addresses;
        // Has to be set before the run. It both keeps the warning out of the log and fails the
        // test if the warning does not come: 25 addresses less the 10 allowed leave 15.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("15 further diagnostics addresses skipped"));
        DiagnosticsPopup popup(nullptr, settings());
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(mails().size(), DiagnosticsTest::MAX_MAIL_ADDRESSES, 10000);
        // The wait above ends as soon as the limit is reached, so this pause gives a surplus mail
        // time to arrive before the count is checked again.
        QTest::qWait(300);
        const QJsonArray sent = mails();
        QCOMPARE(sent.size(), DiagnosticsTest::MAX_MAIL_ADDRESSES);
        QStringList to;
        for (const QJsonValue& m : sent) to << m.toObject().value("email").toString();
        to.sort();
        // The limit keeps the front of the list, here numbers 0 to 9. Both lists are sorted
        // because the mails may arrive in any order.
        QStringList first = addresses.mid(0, DiagnosticsTest::MAX_MAIL_ADDRESSES);
        first.sort();
        QCOMPARE(to, first);
    }

    void noAddressNoMailAndATestWithoutAddressFails() {
        AP::i()->diagnosticEmails.clear();
        // Cleared before the popup is built, since the popup takes the test addresses when it is
        // constructed.
        AP::i()->content_server_download_test_url.clear();
        DiagnosticsPopup popup(nullptr, settings());
        QSignalSpy done(popup.runner(), &DiagnosticsTest::done);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        // A test without an address fails at once as position 3, and the hub test after it still
        // runs and passes.
        QCOMPARE(popup.lines().at(3)->testcolor(), DiagnosticsPopupLineItem2::RED);
        QCOMPARE(popup.lines().at(4)->testcolor(), DiagnosticsPopupLineItem2::GREEN);
        QVERIFY(popup.runner()->detailedString().contains(
            "Test 3 results:\nurl: undefined\nResponse Message: undefined\n Response String: \n\n"));
        // That no mail comes can only be seen by giving one time to arrive.
        QTest::qWait(300);
        QVERIFY(mails().isEmpty());
    }

    void sharedPopupOpens() {
        DiagnosticsPopup* p = DiagnosticsPopup::openShared(settings());
        QVERIFY(p->isOpen());
        // A second call returns the popup that is already there, even without settings.
        QCOMPARE(DiagnosticsPopup::openShared(), p);
        p->close();
        // The shared popup outlives the function that opened it, so it is dropped here and not
        // left to a later test.
        DiagnosticsPopup::resetShared();
    }
};

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
