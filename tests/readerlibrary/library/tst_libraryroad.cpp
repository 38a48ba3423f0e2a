// The library road in the real application against the demo publisher: the
// application object with its service owner, its event handler and its tabs.
// A tap on a store cover opens the issue's details; Download starts the real
// download, which the popup follows (percentage, button states queued,
// please wait, paused, view); the issue shows on the bookshelf, newest
// download first; the delete choices remove the media only or the whole
// issue, which leaves the shelf with its folder; View asks for the viewer.
// Screenshots of every state, in both themes.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include "DemoPublisher.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/PopUpManager.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewTransition.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/callouts/BookshelfSettingsCallout.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/pubstore/pubDetails/DeleteActionPopup.h"
#include "readerlibrary/pubstore/pubDetails/Preview.h"
#include "readerlibrary/pubstore/pubDetails/PubActionButton.h"
#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include "readerlibrary/pubstore/renderers/PhonePubItemRenderer.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/workers/Workers.h"

namespace {
using PubPtr = std::shared_ptr<PublicationModel>;
QString sourceDir() { return qEnvironmentVariable("READER_SOURCE_DIR"); }
QString screensDir() {
    const QString dir = qEnvironmentVariable("READER_BUILD_DIR") + QStringLiteral("/screens/library");
    QDir().mkpath(dir);
    return dir;
}
}  // namespace

class TestLibraryRoad : public QObject {
    Q_OBJECT
    DemoPublisher demo;
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<KelbrinSoravelAndroid> app;

    // A fresh world: storage, the shipped account file aimed at this demo
    // publisher in the theme asked for.
    void startApplication(const QString& theme) {
        // Every store from here on lives in this case's own folder.
        Runtime::resetForTests();
        storage = std::make_unique<QTemporaryDir>();
        Runtime::setStorageDirectory(storagePath());
        AppEventHandler::resetForTests();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        C::resetForTests();
        RM::resetForTests();
        AnalyticsEvent::resetForTests();
        ViewTransition::setDefaultDuration(0);
        Runtime::setApplicationDirectory(sourceDir() + QStringLiteral("/src/app"));
        Runtime::setLanguages({QStringLiteral("en-US")});
        QFile shipped(sourceDir() + QStringLiteral("/src/app/assets/Account.xml"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QString account = QString::fromUtf8(shipped.readAll());
        const QString base = demo.baseUrl().toString();  // "http://127.0.0.1:<port>/"
        account.replace(QStringLiteral("http://127.0.0.1:8470/"), base);
        account.replace(QStringLiteral("http://127.0.0.1:8470"), base.chopped(1));
        account.replace(QStringLiteral("<colorTheme>dark</colorTheme>"),
                        QStringLiteral("<colorTheme>%1</colorTheme>").arg(theme));
        const QString accountFile = storage->filePath(QStringLiteral("Account.xml"));
        QFile out(accountFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(account.toUtf8());
        out.close();
        qputenv("KELBRIN_ACCOUNT_FILE", accountFile.toUtf8());
        app = std::make_unique<KelbrinSoravelAndroid>();
        app->resize(1100, 780);
        app->start();
        QTRY_VERIFY_WITH_TIMEOUT(!app->isSplashShowing(), 10000);
        QTRY_VERIFY(AP::i()->appXmlParsed);
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        SwfWorkerManager::instance()->setPageSize(QSize(240, 400));
    }
    QString storagePath() const { return QFileInfo(storage->path()).canonicalFilePath(); }

    void screenshot(const QString& name) {
        QApplication::processEvents();
        QVERIFY2(app->grab().save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")),
                 qPrintable(name));
    }

    StoreView* storeTab() {
        app->setSelectedIndex(1);
        return qobject_cast<StoreView*>(app->navStoreView->activeView());
    }
    BookshelfView* libraryTab() {
        app->setSelectedIndex(2);
        return qobject_cast<BookshelfView*>(app->navLibraryView->activeView());
    }
    static PhonePubItemRenderer* tileOf(PubDataGroupBase* group, const PubPtr& pub) {
        group->validateNow();
        for (int i = 0; i < group->length(); ++i) {
            if (StoreItem::pubOf(group->itemAt(i)) != pub) continue;
            group->ensureIndexIsVisible(i);
            group->validateNow();
            return qobject_cast<PhonePubItemRenderer*>(group->rendererAt(i));
        }
        return nullptr;
    }
    // A tap on the issue's tile; the details popup that opens.
    PublicationDetails* tapTile(PubDataGroupBase* group, const PubPtr& pub) {
        PhonePubItemRenderer* tile = tileOf(group, pub);
        if (!tile) return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        auto* d = qobject_cast<PublicationDetails*>(PopUpManager::topmost());
        if (d) QTest::qWait(50);
        return d && d->pub == pub ? d : nullptr;
    }
    // The issues of the storefront's grid that are not downloaded.
    QList<PubPtr> storeIssues(StoreView* store) {
        QList<PubPtr> out;
        for (int i = 0; i < store->pubGroup->length(); ++i)
            if (auto p = StoreItem::pubOf(store->pubGroup->itemAt(i)); p && !p->is_ready_to_view()) out << p;
        return out;
    }
    void closeDetails(PublicationDetails* d) {
        QPointer<PublicationDetails> guard = d;
        QTest::mouseClick(d->closeBtn, Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isOpen());
    }

private slots:
    void initTestCase() {
        QVERIFY2(demo.start(), qPrintable(demo.errorString()));
        Workers::setHelperProgram(qEnvironmentVariable("READER_BUILD_DIR") +
                                  "/src/app/kelbrin-preview-worker");
    }
    void cleanup() {
        demo.clearFaults();
        if (app) {
            for (auto* d : DownloadManager::i()->downloaders())
                DownloadManager::i()->stopDownloadingPub(d->pub);
            SwfWorkerManager::instance()->stopWorker();
            QTest::qWait(50);
            PopUpManager::removeAll();
            QApplication::processEvents();
            app.reset();
        }
        AppEventHandler::resetForTests();
        Pubstore::resetForTests();
        AP::resetForTests();
        LocalStore::resetAllForTests();
        storage.reset();
    }

    void storeDetailsDownloadBookshelfViewDelete_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void storeDetailsDownloadBookshelfViewDelete() {
        QFETCH(QString, theme);
        startApplication(theme);
        if (QTest::currentTestFailed()) return;
        StoreView* store = storeTab();
        QVERIFY(store);
        QTRY_VERIFY_WITH_TIMEOUT(Pubstore::i()->pubsReady() && store->pubGroup->length() >= 3, 20000);
        const QList<PubPtr> offered = storeIssues(store);
        QVERIFY(offered.size() >= 3);
        const PubPtr first = offered.at(0), second = offered.at(1), third = offered.at(2);

        // A tap on the cover opens the details: not downloaded, the download label.
        PublicationDetails* d = tapTile(store->pubGroup, first);
        QVERIFY(d);
        QVERIFY(d->isModal());
        QCOMPARE(d->title->text(), first->name());
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::Download);
        QCOMPARE(d->actionBtn->text(), RM::s("store.button.download"));
        QVERIFY(!d->progressGroup->isVisibleTo(d));
        QVERIFY(!d->actionGroup->isVisibleTo(d));
        QTRY_VERIFY_WITH_TIMEOUT(d->cover->manifestHandled(), 10000);
        QCOMPARE(d->cover->currentState(), QStringLiteral("PREVIEW"));
        QTRY_VERIFY_WITH_TIMEOUT(d->cover->pageIndicator->isVisible(), 10000);
        QVERIFY(app->rect().contains(d->geometry()));
        screenshot("details-download-" + theme);

        // Download: the real queue starts it; a page chunk hangs, so the
        // popup shows the running download.
        QVERIFY(demo.setFault({DemoPublisher::FaultKind::Hang,
                               "*/" + first->guid() + "/chunks/chunk_page_0001_*", -1, 500, -1, 0}));
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QVERIFY(DownloadManager::i()->getDownloaderForPub(first));
        QVERIFY(d->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(
            first->status() == DownloadStatus::DOWNLOADING && first->percent_downloaded() > 0, 30000);
        QTest::qWait(100);
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::PleaseWait);
        QCOMPARE(d->actionBtn->text(), RM::s("downloading.PleaseWait"));
        QVERIFY(d->progressGroup->isVisibleTo(d));
        QVERIFY(QRegularExpression("^[0-9]{1,3}%$").match(d->percentLabel->text()).hasMatch());
        QCOMPARE(d->percentLabel->text(), QString::number(first->percent_downloaded()) + "%");
        QVERIFY(d->progressWidth() > 0);
        // Tapping while it reads please wait starts nothing more.
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QCOMPARE(DownloadManager::i()->downloaders().size(), 1);
        screenshot("details-downloading-" + theme);

        // Queued behind the running download: its details read the queued text.
        DownloadManager::i()->downloadPub(second);
        QTRY_COMPARE(second->status(), DownloadStatus::QUEUED);
        d->close(false);
        QApplication::processEvents();
        PublicationDetails* queued = tapTile(store->pubGroup, second);
        QVERIFY(queued);
        QCOMPARE(queued->actionBtn->state(), PubActionButton::State::Queued);
        QCOMPARE(queued->actionBtn->text(), RM::s("storefront.item.downloadingStatus"));
        QCOMPARE(queued->actionBtn->fillColor(), PubActionButton::GREY);
        QVERIFY(queued->progressGroup->isVisibleTo(queued));
        QCOMPARE(queued->percentLabel->text(), QStringLiteral("0%"));
        QTRY_VERIFY_WITH_TIMEOUT(queued->cover->pageIndicator->isVisible(), 10000);
        screenshot("details-queued-" + theme);
        closeDetails(queued);
        DownloadManager::i()->stopDownloadingPub(second);
        QTRY_VERIFY(!DownloadManager::i()->getDownloaderForPub(second));

        // Paused: grey, no progress row.
        d = tapTile(store->pubGroup, first);
        QVERIFY(d);
        DownloadManager::i()->pauseDownloadPub(first);
        QTRY_COMPARE(first->status(), DownloadStatus::PAUSED);
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::Paused);
        QCOMPARE(d->actionBtn->fillColor(), PubActionButton::GREY);
        QVERIFY(!d->progressGroup->isVisibleTo(d));
        // Tapping while it reads paused does nothing.
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QCOMPARE(first->status(), DownloadStatus::PAUSED);
        QTRY_VERIFY_WITH_TIMEOUT(d->cover->pageIndicator->isVisible(), 10000);
        screenshot("details-paused-" + theme);

        // Resumed from its details: the popup follows it until it can be read.
        QVERIFY(demo.clearFaults());
        DownloadManager::i()->downloadPub(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->is_ready_to_view(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(d->actionBtn->state(), PubActionButton::State::View, 60000);
        QCOMPARE(d->actionBtn->text(), RM::s("store.button.view"));
        QTRY_COMPARE_WITH_TIMEOUT(first->status(), DownloadStatus::COMPLETED, 120000);
        QVERIFY(!d->actionGroup->isVisibleTo(d));  // decided when the popup opened
        closeDetails(d);

        // A second issue downloaded later stands first on the shelf.
        DownloadManager::i()->downloadPub(third);
        QTRY_COMPARE_WITH_TIMEOUT(third->status(), DownloadStatus::COMPLETED, 120000);
        QVERIFY(third->download_start_time() > first->download_start_time());

        BookshelfView* shelf = libraryTab();
        QVERIFY(shelf);
        QTRY_COMPARE_WITH_TIMEOUT(shelf->shelf().size(), 2, 10000);
        QCOMPARE(shelf->shelf(), (QList<PubPtr>{third, first}));
        QVERIFY(tileOf(shelf->pubGroup, third));
        // The publisher names automatic-deletion periods: the settings button shows.
        QTRY_VERIFY(shelf->appBar->bookshelfSettingsBtn->isVisible());
        QCOMPARE(shelf->backgroundColor(), Colors::BACKGROUND_COLOR.get());
        QTest::qWait(700);  // the covers load after their delay
        screenshot("bookshelf-" + theme);

        QTest::mouseClick(shelf->appBar->bookshelfSettingsBtn, Qt::LeftButton);
        auto* settings = qobject_cast<BookshelfSettingsCallout*>(shelf->appBar->openCallout());
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QCOMPARE(settings->entryDays(), (QList<int>{-1, 7, 14, 30}));
        QCOMPARE(settings->selectedIndex(), 0);
        screenshot("bookshelf-settings-" + theme);
        QTest::mouseClick(settings->entryButton(1), Qt::LeftButton);
        QCOMPARE(LocalStore::named(AP::RZSTORE)->value(Pubstore::KEY_AUTO_DELETE).toInt(), 7);
        // Escape closes the callout and only the callout.
        QPointer<BookshelfSettingsCallout> open = settings;
        QWidget* keyTarget = QApplication::focusWidget() ? QApplication::focusWidget() : shelf->window();
        QTest::keyClick(keyTarget, Qt::Key_Escape);
        QTRY_VERIFY(!open || !open->isOpen());
        QCOMPARE(libraryTab(), shelf);
        QVERIFY(shelf->isVisible());
        QApplication::processEvents();

        // A ready issue's details from the shelf: favourite and trash.
        d = tapTile(shelf->pubGroup, first);
        QVERIFY(d);
        QVERIFY(d->actionGroup->isVisibleTo(d));
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::View);
        QTRY_VERIFY_WITH_TIMEOUT(d->cover->pageIndicator->isVisible(), 10000);
        screenshot("details-ready-" + theme);

        // Media only: the issue stays, the details stay open.
        DeleteActionPopup* choices = nullptr;
        QTest::mouseClick(d->trashBtn, Qt::LeftButton);
        choices = qobject_cast<DeleteActionPopup*>(PopUpManager::topmost());
        QVERIFY(choices);
        QVERIFY(choices->isOpen());
        screenshot("delete-choices-" + theme);
        QTest::mouseClick(choices->deleteMediaBtn, Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(d->isOpen());
        QVERIFY(first->is_ready_to_view());
        QVERIFY(QFileInfo::exists(first->pathToFolder()));

        // The whole issue: the details close with the notice, the shelf
        // rescans and the folder is gone.
        QPointer<PublicationDetails> guard = d;
        bool commit = false;
        d->closed.add([&](bool c, const QVariant&) { commit = c; });
        QTest::mouseClick(d->trashBtn, Qt::LeftButton);
        choices = qobject_cast<DeleteActionPopup*>(PopUpManager::topmost());
        QVERIFY(choices);
        const QString folder = first->pathToFolder();
        QTest::mouseClick(choices->deletePublicationBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isOpen(), 10000);
        QVERIFY(commit);
        QTRY_COMPARE(shelf->shelf(), QList<PubPtr>{third});
        QVERIFY(!QFileInfo::exists(folder + ".xml"));
        // The issue's files are gone; what may stand there again is the cover
        // copy of a store tile that showed the issue meanwhile.
        QTRY_VERIFY2(
            QDir(folder)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .filter(QRegularExpression("\\.png$"))
                    .size() == QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
            qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ")));
        QVERIFY(!first->is_ready_to_view());

        // View asks for the viewer with the issue, closes the popup, and the
        // viewer screen is pushed.
        d = tapTile(shelf->pubGroup, third);
        QVERIFY(d);
        PubPtr asked;
        listen(d, PubEvent::VIEW, [&](Event& e) { asked = static_cast<PubEvent&>(e).pub; });
        guard = d;
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QCOMPARE(asked, third);
        QTRY_VERIFY(!guard || !guard->isOpen());
        QTRY_VERIFY(qobject_cast<Pubview*>(app->navLibraryView->activeView()));
        QVERIFY(PopUpManager::popUps().isEmpty());
        app->navLibraryView->popView();
        QTRY_VERIFY(qobject_cast<BookshelfView*>(app->navLibraryView->activeView()));
        AP::i()->viewingPublication = false;

        // The last issue deleted through its details: an empty shelf.
        d = tapTile(shelf->pubGroup, third);
        QVERIFY(d);
        QTest::mouseClick(d->trashBtn, Qt::LeftButton);
        choices = qobject_cast<DeleteActionPopup*>(PopUpManager::topmost());
        QVERIFY(choices);
        QTest::mouseClick(choices->deletePublicationBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shelf->shelf().isEmpty(), 10000);
        QTRY_VERIFY(PopUpManager::popUps().isEmpty());
        screenshot("bookshelf-empty-" + theme);
    }
};

int main(int argc, char** argv) {
    // The home tab's web view runs as root here only without its sandbox.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    GuardedApplication a(argc, argv);
    TestLibraryRoad t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_libraryroad.moc"
