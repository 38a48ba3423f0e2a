// Against the demo publisher: the downloads callout on the real download
// queue (progress, queued rows, pause and resume, delete, finished downloads
// and the empty queue), and the login popups (the default account, a
// registered user, a refused login, a login made while a catalogue load
// runs, the stored password); with screenshots.
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>
#include "CalloutsFixture.h"
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/pubstore/callouts/DownloadsCallout.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/pubstore/login/RegisteredUserLogin.h"
#include "readerlibrary/pubstore/login/UserLoginPopup.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"

namespace {
using PubPtr = std::shared_ptr<PublicationModel>;
}  // namespace

class TestDemoRoads : public QObject {
    Q_OBJECT
    CalloutsFixture fx;
    DemoPublisher demo;

    // The catalogue's issue of a demo issue (index in catalogue.json).
    PubPtr demoIssue(int index) {
        QFile f(QDir(demo.dataDir()).filePath(QStringLiteral("catalogue.json")));
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        const int id = QJsonDocument::fromJson(f.readAll())
                           .object()
                           .value("issues")
                           .toArray()
                           .at(index)
                           .toObject()
                           .value("id")
                           .toInt();
        return std::dynamic_pointer_cast<PublicationModel>(Pubstore::i()->entity(id));
    }
    bool loadCatalogue() {
        Pubstore::i()->loadPublist(false);
        return QTest::qWaitFor([] { return !Pubstore::i()->pubsLoading(); }, 20000) &&
               Pubstore::i()->pubsReady();
    }
    // The user names of the publist requests the publisher received, in order.
    QStringList publistUsers() const {
        QStringList users;
        for (const auto& r : demo.requests()) {
            const QJsonObject o = r.toObject();
            if (o.value("path").toString() != "/getPublications.php") continue;
            users << QUrlQuery(o.value("query").toString()).queryItemValue("username", QUrl::FullyDecoded);
        }
        return users;
    }
    // The alert the user sees now (the shell's presenter shows it over the window).
    static SimpleConfirm* shownAlert() {
        for (Popup* p : PopUpManager::popUps())
            if (auto* alert = qobject_cast<SimpleConfirm*>(p)) return alert;
        return nullptr;
    }
    DownloadsCallout* openDownloads() {
        if (!fx.bar->downloadsBtn->isVisible()) return nullptr;
        QTest::mouseClick(fx.bar->downloadsBtn, Qt::LeftButton);
        return qobject_cast<DownloadsCallout*>(fx.bar->openCallout());
    }
    static void press(DownloadRenderer* row, const QRect& control) {
        QTest::mouseClick(row, Qt::LeftButton, {}, control.center());
    }
    static int rowOf(DownloadsCallout* c, const PubPtr& pub) {
        const auto rows = c->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->data() == pub) return i;
        return -1;
    }
    // Every row is shown whole inside the callout (the callout follows its rows' number).
    static bool rowsShownWhole(DownloadsCallout* c) {
        QApplication::processEvents();
        for (DownloadRenderer* row : c->rows()) {
            const QRect r(row->mapTo(c, QPoint(0, 0)), row->size());
            if (!row->isVisible() || !c->rect().contains(r)) return false;
        }
        return true;
    }
    UserLoginPopup* openLogin() {
        Event e(C::SHOW_USER_LOGIN, true);
        dispatchEvent(fx.app.get(), e);
        return qobject_cast<UserLoginPopup*>(PopUpManager::topmost());
    }
    RegisteredUserLogin* openRegistered(UserLoginPopup* popup) {
        QTest::mouseClick(popup->userBtn, Qt::LeftButton);
        return qobject_cast<RegisteredUserLogin*>(PopUpManager::topmost());
    }

private slots:
    void initTestCase() {
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") +
                                  "/src/app/kelbrin-preview-worker");
    }
    void init() {
        QVERIFY(demo.clearFaults());
        QVERIFY(demo.clearLog());
    }
    void cleanup() {
        demo.clearFaults();
        if (fx.services) {
            const QList<PublicationDownloader*> queued = DownloadManager::i()->downloaders();
            for (auto* d : queued) DownloadManager::i()->stopDownloadingPub(d->pub);
        }
        SwfWorkerManager::instance()->stopWorker();
        QTest::qWait(50);
        fx.tearDown();
    }

    void downloadsCalloutFollowsTheQueue_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void downloadsCalloutFollowsTheQueue() {
        QFETCH(bool, dark);
        const QString theme = dark ? "dark" : "light";
        fx.setUp(dark);
        fx.pointAt(demo);
        SwfWorkerManager::instance()->setPageSize(QSize(240, 400));
        QVERIFY(loadCatalogue());
        fx.openWindow(QSize(900, 640));
        QVERIFY(!fx.bar->downloadsBtn->isVisible());

        const PubPtr first = demoIssue(1), second = demoIssue(2), third = demoIssue(3);
        QVERIFY(first && second && third);
        // The first issue's download stops midway until the faults are cleared.
        QVERIFY(demo.setFault({DemoPublisher::FaultKind::Hang,
                               "*/" + first->guid() + "/chunks/chunk_page_0003_*", -1, 500, -1, 0}));
        DownloadManager* queue = DownloadManager::i();
        for (const PubPtr& p : {first, second, third}) queue->downloadPub(p);
        QTRY_VERIFY_WITH_TIMEOUT(first->percent_downloaded() > 0, 30000);
        QTRY_VERIFY(fx.bar->downloadsBtn->isVisible());

        DownloadsCallout* callout = openDownloads();
        QVERIFY(callout);
        QVERIFY(callout->isOpen());
        QCOMPARE(callout->buildPubArray(), (QList<PubPtr>{first, second, third}));
        QCOMPARE(callout->rows().size(), 3);
        DownloadRenderer* running = callout->rows().at(0);
        QCOMPARE(running->status(), DownloadStatus::DOWNLOADING);
        QCOMPARE(running->percentText(), QString::number(first->percent_downloaded()) + " %");
        QCOMPARE(running->playPauseGlyph(), DownloadRenderer::PAUSE_GLYPH);
        QCOMPARE(running->label(), first->name());
        for (int i : {1, 2}) {
            QCOMPARE(callout->rows().at(i)->status(), DownloadStatus::QUEUED);
            QCOMPARE(callout->rows().at(i)->percentText(), RM::s("storefront.item.downloadingStatus"));
            QCOMPARE(callout->rows().at(i)->playPauseGlyph(), DownloadRenderer::PLAY_GLYPH);
        }
        // The callout hangs below its button, within the window.
        const QRect button(fx.bar->downloadsBtn->mapTo(fx.app.get(), QPoint(0, 0)),
                           fx.bar->downloadsBtn->size());
        QVERIFY(callout->geometry().top() >= button.bottom());
        QVERIFY(callout->geometry().left() <= button.center().x() &&
                callout->geometry().right() >= button.center().x());
        QVERIFY(fx.app->rect().contains(callout->geometry()));
        QVERIFY(rowsShownWhole(callout));
        // The issues' names are not cut.
        for (DownloadRenderer* row : callout->rows())
            QCOMPARE(row->shownName(), row->data()->name());
        fx.screenshot("downloads-" + theme);
        {
            // The bar of the running row is filled up to its percentage in the brand colour.
            const QImage shot = fx.app->grab().toImage();
            const QPoint rowAt = running->mapTo(fx.app.get(), QPoint(2, 2));
            QCOMPARE(QColor(shot.pixel(rowAt)).rgb() & 0xFFFFFF, Colors::BRAND_COLOR.get());
            const QPoint trackEnd = running->mapTo(fx.app.get(), QPoint(198, 2));
            QCOMPARE(QColor(shot.pixel(trackEnd)).rgb() & 0xFFFFFF, quint32(DownloadRenderer::TRACK_COLOR));
        }

        // Play on a queued row starts that download at once, beside the
        // running one; it finishes and its row goes.
        press(callout->rows().at(rowOf(callout, third)),
              callout->rows().at(rowOf(callout, third))->playPauseRect());
        QTRY_VERIFY(third->status() != DownloadStatus::QUEUED);
        QCOMPARE(first->status(), DownloadStatus::DOWNLOADING);
        QTRY_COMPARE_WITH_TIMEOUT(third->status(), DownloadStatus::COMPLETED, 60000);
        QTRY_COMPARE(callout->rows().size(), 2);
        QCOMPARE(rowOf(callout, third), -1);
        QVERIFY(third->is_ready_to_view());
        QVERIFY(Pubstore::i()->ownedPubs().contains(third));

        // Pause: the running row shows play and its percentage.
        running = callout->rows().at(rowOf(callout, first));
        press(running, running->playPauseRect());
        QTRY_COMPARE(first->status(), DownloadStatus::PAUSED);
        QTest::qWait(20);
        running = callout->rows().at(rowOf(callout, first));
        QCOMPARE(running->playPauseGlyph(), DownloadRenderer::PLAY_GLYPH);
        QCOMPARE(running->percentText(), QString::number(first->percent_downloaded()) + " %");
        QVERIFY(rowsShownWhole(callout));
        fx.screenshot("downloads-paused-" + theme);

        // Play on the paused row resumes it.
        press(running, running->playPauseRect());
        QTRY_COMPARE(first->status(), DownloadStatus::DOWNLOADING);
        QTRY_COMPARE(callout->rows().at(rowOf(callout, first))->playPauseGlyph(),
                     DownloadRenderer::PAUSE_GLYPH);

        // Delete the queued second issue: its row goes, and its files with it.
        DownloadRenderer* secondRow = callout->rows().at(rowOf(callout, second));
        press(secondRow, secondRow->deleteRect());
        QTRY_COMPARE(callout->rows().size(), 1);
        QVERIFY(rowsShownWhole(callout));
        QCOMPARE(rowOf(callout, second), -1);
        QVERIFY(!queue->getDownloaderForPub(second));
        QTRY_VERIFY(!QFileInfo::exists(second->pathToFolder()));
        QVERIFY(!QFileInfo::exists(second->downloadManifest()));
        QCOMPARE(second->status(), QString());

        // The publisher answers again: the download ends, the queue empties
        // and the callout closes.
        QPointer<DownloadsCallout> guard = callout;
        QVERIFY(demo.clearFaults());
        QTRY_COMPARE_WITH_TIMEOUT(first->status(), DownloadStatus::COMPLETED, 60000);
        QCOMPARE(first->percent_downloaded(), 100);
        QTRY_VERIFY(!guard || !guard->isOpen());
        QVERIFY(queue->downloaders().isEmpty());
        QTRY_VERIFY(!fx.bar->downloadsBtn->isVisible());
    }

    void defaultAccountAndRegisteredUserReachThePublisher() {
        fx.setUp();
        fx.pointAt(demo);
        const QJsonObject user = CalloutsFixture::registeredUser();
        fx.openWindow(QSize(800, 600));
        LogCapture log;

        // A registered user: the request names the user; the answer stores them.
        UserLoginPopup* popup = openLogin();
        QVERIFY(popup);
        fx.screenshot("login-choice-dark");
        QPointer<UserLoginPopup> choice = popup;
        RegisteredUserLogin* login = openRegistered(popup);
        QVERIFY(login);
        QVERIFY(!login->isConfirmEnabled());
        QTest::keyClicks(login->username, user.value("username").toString());
        QVERIFY(!login->isConfirmEnabled());
        QTest::keyClick(login->username, Qt::Key_Return);
        QVERIFY(login->password->hasFocus());
        QTest::keyClicks(login->password, user.value("password").toString());
        QVERIFY(login->isConfirmEnabled());
        fx.screenshot("login-registered-dark");
        QPointer<RegisteredUserLogin> guard = login;
        QTest::mouseClick(login->confirmBtn, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!choice);  // closing the registered login closes the choice too
        QTRY_VERIFY_WITH_TIMEOUT(!Pubstore::i()->pubsLoading(), 20000);
        QCOMPARE(publistUsers(), QStringList{user.value("username").toString()});
        QCOMPARE(LastLoginStore::username(), user.value("username").toString());
        QVERIFY(Pubstore::i()->entity(103));  // the subscriber category is the user's

        // The stored password is only ever in protected form.
        LocalStore::flushAll();
        QCOMPARE(fx.filesHolding(user.value("password").toString()), QStringList());
        QCOMPARE(LastLoginStore::password().value_or(QString()), user.value("password").toString());

        // The default account replaces the user at once and is asked for.
        popup = openLogin();
        QTest::mouseClick(popup->defaultBtn, Qt::LeftButton);
        QCOMPARE(LastLoginStore::username(), CalloutsFixture::account());
        QTRY_VERIFY_WITH_TIMEOUT(!Pubstore::i()->pubsLoading(), 20000);
        QCOMPARE(publistUsers().size(), 2);
        QCOMPARE(publistUsers().last(), CalloutsFixture::account());
        QVERIFY(!Pubstore::i()->entity(103));
        QVERIFY(!shownAlert());
        // The typed password never reached the log.
        QVERIFY(!LogCapture::lines().isEmpty());
        QCOMPARE(LogCapture::holding(user.value("password").toString()), QStringList());
    }

    // With the keyboard alone: the form takes typing at once in the user
    // name, Enter goes on to the password and Enter there logs in.
    void registeredLoginByKeyboardAlone() {
        fx.setUp();
        fx.pointAt(demo);
        fx.openWindow();
        const QJsonObject user = CalloutsFixture::registeredUser();
        QPointer<RegisteredUserLogin> login = openRegistered(openLogin());
        QVERIFY(login);
        QTRY_COMPARE(QApplication::focusWidget(), login->username);
        QTest::keyClicks(QApplication::focusWidget(), user.value("username").toString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login->password);
        QTest::keyClicks(QApplication::focusWidget(), user.value("password").toString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!login);
        QTRY_VERIFY_WITH_TIMEOUT(!Pubstore::i()->pubsLoading(), 20000);
        QCOMPARE(publistUsers(), QStringList{user.value("username").toString()});
    }

    void refusedLoginShowsTheReason() {
        fx.setUp();
        fx.pointAt(demo);
        fx.openWindow();
        const QString before = LastLoginStore::username();
        RegisteredUserLogin* login = openRegistered(openLogin());
        QTest::keyClicks(login->username, "reader@kelbrin.example");
        QTest::keyClicks(login->password, "wrong-password");
        QTest::keyClick(login->password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(), 20000);
        SimpleConfirm* alert = shownAlert();
        QCOMPARE(alert->titleText.get(), RM::s("general.error"));
        QVERIFY2(alert->messageText.get().contains("wrong password"), qPrintable(alert->messageText.get()));
        fx.screenshot("login-refused-dark");
        QCOMPARE(LastLoginStore::username(), before);
        QCOMPARE(fx.filesHolding("wrong-password"), QStringList());
    }

    void unsuccessfulLoginKeepsTheFormWithTheName_data() {
        QTest::addColumn<bool>("serverFault");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("wrong password") << false << "regUserLogin.refused";
        QTest::newRow("server fault") << true << "regUserLogin.failed";
    }
    void unsuccessfulLoginKeepsTheFormWithTheName() {
        QFETCH(bool, serverFault);
        QFETCH(QString, errorKey);
        fx.setUp();
        fx.pointAt(demo);
        fx.openWindow();
        const QJsonObject user = CalloutsFixture::registeredUser();
        const QString name = user.value("username").toString();
        if (serverFault)
            QVERIFY(demo.setFault({DemoPublisher::FaultKind::Status, "/getPublications.php", 1, 503, -1, 0}));
        QPointer<UserLoginPopup> choice = openLogin();
        QPointer<RegisteredUserLogin> login = openRegistered(choice);
        QVERIFY(login);
        QVERIFY(!login->errorLabel->isVisible());
        QTest::keyClicks(login->username, name);
        QTest::keyClicks(login->password, serverFault ? user.value("password").toString() : "wrong-password");
        QTest::keyClick(login->password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Pubstore::i()->pubsLoading(), 20000);
        QTRY_VERIFY(login && login->errorLabel->isVisible());
        // The form stays with the typed name and tells what went wrong, in the reader's language.
        QTest::qWait(100);
        QVERIFY(login && login->isOpen());
        QVERIFY(choice && choice->isOpen());
        QCOMPARE(login->username->text(), name);
        QVERIFY(login->password->text().isEmpty());
        const QString expected = RM::s(errorKey).section("%@", 0, 0).trimmed();
        QVERIFY(!expected.isEmpty());
        QVERIFY2(login->errorLabel->text().startsWith(expected), qPrintable(login->errorLabel->text()));
        if (!serverFault) QVERIFY(login->errorLabel->text().contains("wrong password"));
        QVERIFY(login->rect().contains(QRect(login->errorLabel->mapTo(login.data(), QPoint(0, 0)),
                                             login->errorLabel->size())));
        if (SimpleConfirm* alert = shownAlert()) alert->close(false);
        fx.screenshot(serverFault ? "login-failed-dark" : "login-refused-form-dark");

        // A second try with the right password from the same form logs in and closes it.
        QTest::keyClicks(login->password, user.value("password").toString());
        QTest::keyClick(login->password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!login, 20000);
        QTRY_VERIFY(!choice);
        QCOMPARE(LastLoginStore::username(), name);
        QVERIFY(Pubstore::i()->entity(103));
    }

    void loginDuringACatalogueLoadIsSentWhenItEnds() {
        fx.setUp();
        fx.pointAt(demo);
        fx.openWindow();
        const QJsonObject user = CalloutsFixture::registeredUser();
        // A catalogue load that takes a while.
        QVERIFY(demo.setFault({DemoPublisher::FaultKind::Hang, "/getPublications.php", 1, 500, -1, 1500}));
        Pubstore::i()->loadPublist(false);
        QVERIFY(Pubstore::i()->pubsLoading());

        // The default account first, then a registered user: the last one counts.
        QTest::mouseClick(openLogin()->defaultBtn, Qt::LeftButton);
        RegisteredUserLogin* login = openRegistered(openLogin());
        QTest::keyClicks(login->username, user.value("username").toString());
        QTest::keyClicks(login->password, user.value("password").toString());
        QPointer<RegisteredUserLogin> guard = login;
        QTest::keyClick(login->password, Qt::Key_Return);
        // The form waits for the answer to its own login, not to the running load.
        QTest::qWait(100);
        QVERIFY(Pubstore::i()->pubsLoading());
        QVERIFY(guard && guard->isWaitingForAnswer());

        QTRY_VERIFY_WITH_TIMEOUT(publistUsers().size() == 2 && !Pubstore::i()->pubsLoading(), 20000);
        QTRY_VERIFY(!guard);  // accepted: the popup closes
        QCOMPARE(publistUsers(),
                 (QStringList{CalloutsFixture::account(), user.value("username").toString()}));
        QCOMPARE(LastLoginStore::username(), user.value("username").toString());
        QVERIFY(Pubstore::i()->entity(103));
        QTest::qWait(200);
        QCOMPARE(publistUsers().size(), 2);  // nothing is sent twice
    }

    void loginPopupsInTheLightTheme() {
        fx.setUp(false);
        fx.pointAt(demo);
        fx.openWindow();
        UserLoginPopup* popup = openLogin();
        QVERIFY(popup);
        fx.screenshot("login-choice-light");
        RegisteredUserLogin* login = openRegistered(popup);
        QTest::keyClicks(login->username, "reader@kelbrin.example");
        // Without a known Android version the fields write dark grey on white.
        QCOMPARE(login->username->palette().color(QPalette::Text), QColor(0x212121));
        QCOMPARE(login->username->palette().color(QPalette::Base), QColor(Qt::white));
        fx.screenshot("login-registered-light");
    }

    void confirmNeedsBothFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "reader@kelbrin.example"
                                     << "";
        QTest::newRow("no user name") << ""
                                      << "morning-paper";
    }
    void confirmNeedsBothFields() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        fx.setUp();
        fx.pointAt(demo);
        fx.openWindow();
        RegisteredUserLogin* login = openRegistered(openLogin());
        QTest::keyClicks(login->username, name);
        QTest::keyClicks(login->password, password);
        QVERIFY(!login->isConfirmEnabled());
        // Neither the disabled control nor Enter sends the stored password of another account.
        QTest::mouseClick(login->confirmBtn, Qt::LeftButton);
        QTest::keyClick(login->password, Qt::Key_Return);
        login->confirm();
        QTest::qWait(100);
        QVERIFY(login->isOpen());
        QVERIFY(!Pubstore::i()->pubsLoading());
        QCOMPARE(publistUsers(), QStringList());
    }
};

QTEST_MAIN(TestDemoRoads)
#include "tst_demoroads.moc"
