// The shell: request routing, popups over popups, the scrim, the tint rule,
// activation and deactivation of the analytics sessions, device class and
// window rules, the splash chooser, localized strings and their overrides,
// and the dialogs.
#include "ShellTestSupport.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/GuardedApplication.h"
#include "app/KelbrinSoravelAndroid.h"
#include "platform/device/LocalNotifications.h"
#include "platform/ui/PopUpEvent.h"
#include "app/SplashScreens.h"
#include "TestHttpServer.h"
#include "platform/core/Timer.h"
#include "platform/device/UsageAnalyticsService.h"
#include "readerlibrary/analytics/AmazonAnalyticsRequestBody.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/core/Zip.h"
#include "readerlibrary/components/DemoConfirm.h"
#include "readerlibrary/components/GenericPopupContainer.h"
#include "readerlibrary/components/Scrim.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/components/TitlePopup.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/events/ShowGalleryEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/markup/AssetModel.h"
#include "readerlibrary/pubViewing/markup/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubstore/login/UserLoginPopup.h"
#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/pubstore/web/HomeView.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "readerlibrary/utils/Colors.h"
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include "readerlibrary/components/MaterialButton.h"
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

using namespace ShellTest;
// Lets the viewer's data, a shared pointer, travel in a QVariant and be unpacked again with
// value().
Q_DECLARE_METATYPE(std::shared_ptr<PublicationModel>)

namespace {
// The application object with its listeners, without the splash wait.
struct RoutedApp {
    // Declared first, so the shared state is reset before the application object is built, and the
    // storage folder outlives it, since members are destroyed in reverse order.
    Fixture fx;
    std::unique_ptr<KelbrinSoravelAndroid> app;
    QList<QUrl> external;
    RoutedApp() {
        app = std::make_unique<KelbrinSoravelAndroid>();
        app->resize(480, 800);
        app->show();
        // Takes the place of opening a link in the system and keeps the URLs in the order of the
        // calls. The callback holds this, so the object must stay where it was built.
        AppEventHandler::openExternal = [this](const QUrl& u) { external.append(u); };
        AppEventHandler::creationCompleteHandler();
    }
    // Asks for the active navigator at each call, so the answer follows a change of the selected
    // tab. A case that needs the old one must keep the pointer.
    ViewNavigator* nav() const { return app->activeNavigator(); }
    // Dispatches a request from deep inside the active view.
    void send(Event& e) {
        // The sender is a new child of the view, so the event has to bubble up through the view to
        // reach the application's listeners. The view owns the child and deletes it. The event is
        // passed by reference, so the caller can look at its state afterwards.
        auto* inner = new QWidget(nav()->activeView());
        dispatchEvent(inner, e);
    }
};

// Creates the parent folders and replaces a file that is already there. The check inside returns
// only from this helper: on a failure the case is marked as failed but goes on after the call.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds an archive on disk and returns its bytes, or an empty array when the file cannot be
// opened. The file name comes from the hash of the first entry's name, so two archives with the
// same first entry share one file; the bytes are read back before the next call can replace it.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries, const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("bundle-%1.zip").arg(qHash(entries.value(0).first)));
    ZipWriter w;
    if (!w.open(path)) return {};
    for (const auto& [name, bytes] : entries) w.addBytes(name, bytes);
    // The archive must be closed before it is read, since a zip file ends with its central
    // directory.
    w.close();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
}  // namespace

// Qt Test runs each private slot as a case; a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. Cases that need the application build
// their own RoutedApp, whose Fixture clears what the case before left in the shared classes. A
// failed check returns from the slot at once, so clean-up that must not be skipped belongs in
// destructors.
class TstShell : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ routing

    void requestReachesTheRightNavigator_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("viewClass");
        // What the new view must hold as its data. It need not look like the request: the
        // container row sends the bare id 7 and expects a map with selectedContainerId.
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("cover");  // slide-up cover, else the default transition
        QTest::newRow("container") << "SHOW_CONTAINER" << "StoreView"
                                   << QVariant(QVariantMap{{"selectedContainerId", 7}}) << "" << false;
        QTest::newRow("library") << "showLibrary" << "BookshelfView" << QVariant() << "" << false;
        // A link and a page text both open UrlView; the context tells them apart, "help" for the
        // link and "pagetext" for the text. Neither is "slideup", so these rows do not look at the
        // tab bar.
        QTest::newRow("page link") << "showUrl" << "UrlView" << QVariant("https://example.org/a") << "help" << true;
        QTest::newRow("page text") << "showUrl pagetext" << "UrlView" << QVariant("file:///text.html") << "pagetext"
                                   << true;
        // This row and the next open the same view class with the same context and cover, and
        // differ only in the data, "home" or "help".
        QTest::newRow("info button") << "infoButtonClicked" << "HomeView" << QVariant("home") << "slideup" << true;
        QTest::newRow("help") << "showHelp" << "HomeView" << QVariant("help") << "slideup" << true;
        QTest::newRow("view issue") << "viewPublication" << "Pubview" << QVariant() << "" << false;
    }
    void requestReachesTheRightNavigator() {
        QFETCH(QString, request);
        QFETCH(QString, viewClass);
        QFETCH(QVariant, data);
        QFETCH(QString, context);
        QFETCH(bool, cover);
        RoutedApp r;
        // With a tab other than the first selected, a handler that pushed onto a fixed first
        // navigator would be found out by the length checks below.
        r.app->setSelectedIndex(2);  // requests go to the selected tab's navigator
        ViewNavigator* target = r.nav();
        const int before = target->length();
        auto pub = std::make_shared<PublicationModel>();
        if (request == "SHOW_CONTAINER") {
            ContainerEvent e(ContainerEvent::SHOW_CONTAINER, 7, true);
            r.send(e);
            // A handled request must not travel further up, or an outer listener could act on it a
            // second time.
            QVERIFY(e.isPropagationStopped());
        } else if (request == "showLibrary" || request == "infoButtonClicked") {
            Event e(request == "showLibrary" ? AppBar::SHOW_LIBRARY : AppBar::INFOBUTTON_CLICKED, true);
            r.send(e);
        } else if (request.startsWith("showUrl")) {
            ShowUrlEvent e(ShowUrlEvent::SHOW_URL, data.toString(), request.endsWith("pagetext"));
            r.send(e);
        } else if (request == "showHelp") {
            // The help page has to exist before the request, which shows nothing without an index
            // file. This row uses the Android name; index.html is tried in
            // missingUrlOrHelpShowsNothing.
            writeFile(Runtime::storagePath("help/index_android.html"), "<html></html>");
            ShowHelpEvent e(ShowHelpEvent::SHOW_HELP, true);
            r.send(e);
        } else if (request == "viewPublication") {
            PubEvent e(pub, PubEvent::VIEW);
            r.send(e);
        }
        QCOMPARE(target->length(), before + 1);
        QCOMPARE(r.app->activeNavigator(), target);
        // The other navigators must still hold just their root view, so the push went to one place
        // only.
        for (auto* other : r.app->navigators())
            if (other != target) QCOMPARE(other->length(), 1);
        View* v = target->activeView();
        QCOMPARE(QString(v->metaObject()->className()), viewClass);
        if (request == "viewPublication") {
            // Compares shared pointers, so the viewer has to hold the very publication of the
            // event and not an equal one.
            QCOMPARE(v->data().value<std::shared_ptr<PublicationModel>>(), pub);
            QVERIFY(AP::i()->viewingPublication);
        } else {
            // Rows without data compare with an invalid QVariant, so a view that got an unexpected
            // value fails too.
            QCOMPARE(v->data(), data);
        }
        QCOMPARE(target->context(), context);
        // The requested transition is set only when the push named one. An empty value stands for
        // the default transition, which is why the presence alone is compared with the cover
        // column.
        QCOMPARE(target->lastChange().requested.has_value(), cover);
        if (cover) QCOMPARE(*target->lastChange().requested, ViewTransition::slideUpCover());
        if (context == "slideup") QVERIFY(!r.app->isTabBarVisible());
    }

    void telephoneLinksGoToTheSystem_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("tel:") << "tel:+49301234";
        QTest::newRow("telprompt") << "telprompt:555";
    }
    // Both schemes go through the ordinary URL request, so the handler has to look at the scheme.
    // The length stays 1, the root view, and the URL arrives unchanged in the external list.
    void telephoneLinksGoToTheSystem() {
        QFETCH(QString, url);
        RoutedApp r;
        ShowUrlEvent e(ShowUrlEvent::SHOW_URL, url);
        r.send(e);
        QCOMPARE(r.nav()->length(), 1);
        QCOMPARE(r.external, QList<QUrl>{QUrl(url)});
    }

    // Walks through the ways a request can have nothing to show. The missing URL ends as one
    // logged error instead of leaving the handler as an exception. Help is asked for three times:
    // without a folder, with a folder that lacks an index file, and with index.html; only the last
    // pushes a view, so the length goes from 1 to 2.
    void missingUrlOrHelpShowsNothing() {
        RoutedApp r;
        LogRecorder log;
        ShowUrlEvent e(ShowUrlEvent::SHOW_URL, QString());
        r.send(e);
        QCOMPARE(log.count("Uncaught error: showUrl request without a URL"), 1);
        ShowHelpEvent h(ShowHelpEvent::SHOW_HELP, true);
        r.send(h);  // no help folder yet
        writeFile(Runtime::storagePath("help/other.html"), "x");
        r.send(h);  // neither index file
        QCOMPARE(r.nav()->length(), 1);
        writeFile(Runtime::storagePath("help/index.html"), "x");
        r.send(h);
        QCOMPARE(r.nav()->length(), 2);
    }

    // The view's data is a map that carries the gallery's objects. Asset and markup are compared
    // as shared pointers, so the view works on the same objects as the sender. Unlike the URL
    // views, the gallery leaves the context empty although it uses the same slide-up cover.
    void galleryIsPushedWithItsRecord() {
        RoutedApp r;
        auto asset = std::make_shared<AssetModel>();
        auto markup = std::make_shared<MarkupModel>();
        ShowGalleryEvent e(ShowGalleryEvent::SHOW_GALLERY, true, asset, 3, markup);
        r.send(e);
        auto* v = qobject_cast<SSView*>(r.nav()->activeView());
        QVERIFY(v);
        const QVariantMap rec = v->data().toMap();
        QCOMPARE(rec.value("slideNumber").toInt(), 3);
        QCOMPARE(rec.value("isArabic").toBool(), true);
        QCOMPARE(rec.value("asset").value<std::shared_ptr<AssetModel>>(), asset);
        QCOMPARE(rec.value("markupModel").value<std::shared_ptr<MarkupModel>>(), markup);
        QCOMPARE(r.nav()->context(), QString());
        QCOMPARE(*r.nav()->lastChange().requested, ViewTransition::slideUpCover());
    }

    // The pop request takes off the view that the library request pushed, and names no transition
    // of its own, so the last change shows an empty requested value.
    void popViewPopsTheCurrentNavigator() {
        RoutedApp r;
        Event lib(AppBar::SHOW_LIBRARY, true);
        r.send(lib);
        QCOMPARE(r.nav()->length(), 2);
        Event pop(C::POP_VIEW, true);
        r.send(pop);
        QCOMPARE(r.nav()->length(), 1);
        QVERIFY(!r.nav()->lastChange().requested.has_value());
    }

    // A view hands a result back when it is popped. Page text returns a map with the time it was
    // open, here at least the 20 milliseconds waited; a plain link also leaves a returned record,
    // but the object in it is invalid.
    void pageTextBrowserReturnsItsDuration() {
        RoutedApp r;
        ShowUrlEvent e(ShowUrlEvent::SHOW_URL, "file:///t.html", true);
        r.send(e);
        QTest::qWait(20);
        r.nav()->popView();
        QVERIFY(r.nav()->poppedViewReturnedObject().has_value());
        QVERIFY(r.nav()->poppedViewReturnedObject()->object.toMap().value("pageTextViewDuration").toDouble() >= 20);
        ShowUrlEvent link(ShowUrlEvent::SHOW_URL, "https://example.org");
        r.send(link);
        r.nav()->popView();
        QVERIFY(!r.nav()->poppedViewReturnedObject()->object.isValid());
    }

    // The details open as a modal popup above the views, so the navigator keeps its length of 1.
    // The second half sends the viewer request from the popup itself and not from the active view.
    void detailsPopupOpensAndItsRequestsAreHandledOnce() {
        RoutedApp r;
        auto pub = std::make_shared<PublicationModel>();
        PubEvent show(pub, PubEvent::SHOW_PUB_DETAILS);
        r.send(show);
        QVERIFY(show.isPropagationStopped());
        auto* details = qobject_cast<PublicationDetails*>(PopUpManager::topmost());
        QVERIFY(details);
        QCOMPARE(details->pub, pub);
        QVERIFY(details->isModal());
        QCOMPARE(r.nav()->length(), 1);
        // The popup asks for the viewer: all popups close, the viewer is pushed once.
        PubEvent view(pub, PubEvent::VIEW);
        dispatchEvent(details, view);
        // A length of 3 would mean that the request was handled twice, once on the way through the
        // popup and once at the application.
        QCOMPARE(r.nav()->length(), 2);
        QVERIFY(qobject_cast<Pubview*>(r.nav()->activeView()));
        QVERIFY(PopUpManager::popUps().isEmpty());
    }

    // The popup hands the deletion back as the data of its close, and the shell dispatches that
    // event where a listener on the application hears it. The publication heard has to be the same
    // object.
    void deletionFromTheDetailsPopupReachesTheBookshelf() {
        RoutedApp r;
        auto pub = std::make_shared<PublicationModel>();
        PubEvent show(pub, PubEvent::SHOW_PUB_DETAILS);
        r.send(show);
        auto* details = qobject_cast<PublicationDetails*>(PopUpManager::topmost());
        QVERIFY(details);
        int heard = 0;
        std::shared_ptr<PublicationModel> heardPub;
        listen(r.app.get(), PubEvent::PUB_DELETED, [&](Event& e) {
            ++heard;
            heardPub = static_cast<PubEvent&>(e).pub;
        });
        auto deleted = std::make_shared<PubEvent>(pub, PubEvent::PUB_DELETED);
        // The commit flag decides what happens to the data: with true the event inside is
        // dispatched, with false the same event is dropped, as the second close shows.
        details->close(true, QVariant::fromValue(deleted));
        QCOMPARE(heard, 1);
        QCOMPARE(heardPub, pub);
        // A close without commit dispatches nothing.
        PubEvent again(pub, PubEvent::SHOW_PUB_DETAILS);
        r.send(again);
        // The first popup is closed already, so this is the new one that the repeated request
        // opened.
        qobject_cast<Popup*>(PopUpManager::topmost())->close(false, QVariant::fromValue(deleted));
        QCOMPARE(heard, 1);
    }

    // The key is sent to the application window each time, so the shell has to pass it to the
    // topmost popup. One press closes one popup: the upper one first, without commit, then the
    // details.
    void backKeyClosesOnlyTheUpperPopup() {
        RoutedApp r;
        auto pub = std::make_shared<PublicationModel>();
        PubEvent show(pub, PubEvent::SHOW_PUB_DETAILS);
        r.send(show);
        auto* details = PopUpManager::topmost();
        auto* upper = new TitlePopup;
        upper->open();
        int detailsClosed = 0, upperClosed = 0;
        details->closed.add([&](bool, const QVariant&) { ++detailsClosed; });
        upper->closed.add([&](bool c, const QVariant&) { ++upperClosed; QVERIFY(!c); });
        QTest::keyClick(r.app.get(), Qt::Key_Back);
        QCOMPARE(upperClosed, 1);
        QCOMPARE(detailsClosed, 0);
        QCOMPARE(PopUpManager::topmost(), details);
        QTest::keyClick(r.app.get(), Qt::Key_Back);
        QCOMPARE(detailsClosed, 1);
        // With no popup left the key reaches the views again.
        Event lib(AppBar::SHOW_LIBRARY, true);
        r.send(lib);
        // The library view lies on the root view here, so the key pops it and the length falls
        // from 2 back to 1.
        QTest::keyClick(r.app.get(), Qt::Key_Back);
        QCOMPARE(r.nav()->length(), 1);
    }

    void userLoginPopupOpensOnTheRequest() {
        RoutedApp r;
        Event e(C::SHOW_USER_LOGIN, true);
        r.send(e);
        // QPointer becomes null when the popup is deleted, so the checks below cannot read through
        // a stale pointer.
        QPointer<Popup> made = qobject_cast<UserLoginPopup*>(PopUpManager::topmost());
        QVERIFY(made);
        QVERIFY(made->isOpen());
        QCOMPARE(PopUpManager::topmost(), made.data());
    }

    // The turn needs both a phone and the exact lower-case text "true". "TRUE" and "yes" count as
    // not set, and a tablet ignores the setting.
    void phoneWithForcePortraitTurnsBeforeTheViewer_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("forcePortrait");
        QTest::addColumn<bool>("turns");
        QTest::newRow("phone, true") << true << "true" << true;
        QTest::newRow("phone, TRUE") << true << "TRUE" << false;
        QTest::newRow("phone, yes") << true << "yes" << false;
        QTest::newRow("tablet, true") << false << "true" << false;
    }
    void phoneWithForcePortraitTurnsBeforeTheViewer() {
        QFETCH(bool, phone);
        QFETCH(QString, forcePortrait);
        QFETCH(bool, turns);
        RoutedApp r;
        r.app->resize(800, 480);  // held in landscape
        QApplication::processEvents();
        AP::i()->isPhone.set(phone);
        // The properties are keyed by periodical id, so the publication below needs the id "p1"
        // for the setting to be found.
        AP::i()->periodical_props = QJsonObject{{"p1", QJsonObject{{"force_portrait", forcePortrait}}}};
        auto pub = std::make_shared<PublicationModel>();
        pub->setPeriodicalId("p1");
        AppEventHandler::openPublication(pub);
        QVERIFY(qobject_cast<Pubview*>(r.nav()->activeView()));
        QCOMPARE(r.app->height() > r.app->width(), turns);
        // Being turned also stops the application from following the device: when the viewer is
        // forced to portrait, autoOrients is false, otherwise it stays true.
        QCOMPARE(r.app->autoOrients(), !turns);
    }

    // Showing twice must leave one scrim, since hideScrim is called just once afterwards. The
    // scrim is a child of the active view but has the size of the whole application, and it
    // follows a resize of the window while it is shown.
    void scrimCoversTheActiveViewOnce() {
        RoutedApp r;
        AppEventHandler::hideScrim();  // nothing shown: nothing happens
        AppEventHandler::showScrim();
        AppEventHandler::showScrim();
        Scrim* s = AppEventHandler::scrim();
        QCOMPARE(s->parentWidget(), r.nav()->activeView());
        QCOMPARE(r.nav()->activeView()->findChildren<Scrim*>().size(), 1);
        QCOMPARE(s->size(), r.app->size());
        r.app->resize(600, 900);
        QApplication::processEvents();
        QCOMPARE(s->size(), QSize(600, 900));
        AppEventHandler::hideScrim();
        // Hiding takes the scrim off its parent and does not delete it, so the pointer is still
        // good here and the same object can be shown again.
        QVERIFY(!s->parentWidget());
    }

    // The others column is the tint of the unselected icons, white on the dark theme and black on
    // the light one, whatever the brand colour. The tint of the selected icon is worked out in the
    // test, since it depends on the brand and the background together.
    void tintRuleGivesBrandAndThemeColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("brand");
        QTest::addColumn<quint32>("others");
        QTest::newRow("dark") << true << quint32(0x3498DB) << quint32(0xFFFFFF);
        QTest::newRow("light") << false << quint32(0x3498DB) << quint32(0x000000);
        QTest::newRow("light, red brand") << false << quint32(0xFF0000) << quint32(0x000000);
        QTest::newRow("dark, dark red brand") << true << quint32(0x9E1B32) << quint32(0xFFFFFF);
        QTest::newRow("light, yellow brand") << false << quint32(0xF1C40F) << quint32(0x000000);
    }
    void tintRuleGivesBrandAndThemeColours() {
        QFETCH(bool, dark);
        QFETCH(quint32, brand);
        QFETCH(quint32, others);
        RoutedApp r;
        // The theme is kept in two places, the flag in AP and the colours in Colors; both are set
        // so that they agree. The brand colour follows, and only then is the expected tint
        // computed.
        AP::i()->usingDarkTheme = dark;
        Colors::applyTheme(dark ? "dark" : "light");
        Colors::BRAND_COLOR.set(brand);
        // The selected icon is tinted like its label: readable on the tabs.
        const quint32 selected = Colors::readableOn(brand, Colors::MATERIAL_COLOR);
        // Checks the expected value itself: readableOn may return another colour than the brand
        // when the brand has too little contrast with the tab background.
        QVERIFY(Colors::contrastRatio(selected, Colors::MATERIAL_COLOR) >= Colors::MIN_TEXT_CONTRAST);
        // Half-transparent grey pixels keep their alpha.
        for (auto* nav : r.app->navigators()) {
            // ARGB32 stores colours without multiplying them by alpha, so the tint can be compared
            // exactly even at alpha 100. A premultiplied format would round the channels.
            QImage img(4, 4, QImage::Format_ARGB32);
            img.fill(qRgba(128, 64, 200, 100));
            nav->icon()->setSource(Runtime::dpiClass(), img);
        }
        // A second run starts from icons that are tinted already; a rule that mixed the tint into
        // the pixels would drift from the first result. The second argument is the index of the
        // selected tab, as the loop below expects.
        for (int run = 0; run < 2; ++run) AppEventHandler::styleTabs(0, 1);  // the same however often it runs
        for (int i = 0; i < 4; ++i) {
            const QRgb p = r.app->navigatorAt(i)->icon()->imageFor()->pixel(1, 1);
            // The mask cuts off the alpha byte, which is checked by itself on the next line.
            QCOMPARE(quint32(p & 0xFFFFFF), i == 1 ? selected : others);
            QCOMPARE(qAlpha(p), 100);
        }
    }

    // The field must hold text and be shown before the tab changes, otherwise an empty field
    // afterwards would prove nothing. The tab's index is looked up by its navigator, so the case
    // does not depend on the order of the tabs.
    void tabChangeClearsTheStoreSearch() {
        RoutedApp r;
        auto* store = qobject_cast<StoreView*>(r.app->navStoreView->activeView());
        QVERIFY(store && store->toolbar);
        AP::i()->searchAvailable.set(true);  // the store shows its search field
        store->toolbar->showSearch.set(true);
        store->toolbar->searchField->setText("old query");
        r.app->setSelectedIndex(r.app->navigators().indexOf(r.app->navStoreView));
        QCOMPARE(store->toolbar->searchField->text(), QString());
    }

    // ------------------------------------------------------------ lifecycle

    void deactivationEndsSessionsUnlessActivatedFirst() {
        RoutedApp r;
        // Sessions open only once the app properties are set; without this flag the activation
        // below would wait and retry, as sessionStartWaitsForTheAppProperties shows.
        AP::i()->appPropertiesSet = true;
        LogRecorder log;
        AppEventHandler::analyticsSessionActivateHandler();
        QVERIFY(AppEventHandler::flurryInSession());
        AppEventHandler::deactivateHandler();
        // Deactivation does not end the sessions. It starts a timer that runs once, and the
        // pointer to it is the sign that an end is pending.
        Timer* pending = AppEventHandler::analyticsSessionResetTimer();
        QVERIFY(pending);
        QCOMPARE(pending->delay(), AppEventHandler::SESSION_END_DELAY_MS);
        QCOMPARE(pending->repeatCount(), 1);
        QVERIFY(pending->running());
        // An activation before the end keeps the sessions.
        QPointer<Timer> first = pending;
        AppEventHandler::analyticsSessionActivateHandler();
        QVERIFY(!AppEventHandler::analyticsSessionResetTimer());
        // The activation may have deleted the timer or just stopped it. Both are fine, as long as
        // it cannot fire later and end sessions that are in use again.
        QVERIFY(!first || !first->running());
        QCOMPARE(log.count("Analytics sessions ended"), 0);
        QVERIFY(AppEventHandler::flurryInSession());
        // Without an activation the timer's completion ends them.
        AppEventHandler::deactivateHandler();
        pending = AppEventHandler::analyticsSessionResetTimer();
        pending->setDelay(1);  // the same timer, run short
        pending->start();
        QTRY_COMPARE(log.count("Analytics sessions ended"), 1);
        QVERIFY(!AppEventHandler::flurryInSession());
        // The pending timer is cleared after it has fired, so the next deactivation can start a
        // new one.
        QVERIFY(!AppEventHandler::analyticsSessionResetTimer());
    }

    // The runtime's activation and deactivation reach the analytics services:
    // the usage-analytics session and the cloud session with its start and
    // stop records.
    void runtimeLifecycleOpensAndEndsTheAnalyticsSessions() {
        RoutedApp r;
        TestHttpServer proxy;
        QVERIFY(proxy.listen());
        proxy.route("/prod/AnalyticsProxy", TestHttpResponse::text("{}"));
        // Requests of the cloud session now go to the local server, which answers with an empty
        // JSON object and keeps the bodies for proxyEvents.
        AmazonAnayticsRequest::setEndpointBase(proxy.url("/").toString());
        auto service = std::make_shared<RecordingUsageAnalyticsService>();
        UsageAnalyticsService::install(service);
        // Puts the service and the endpoint back even when a check fails, since a failed check
        // returns from the slot and skips the lines at the end. It is declared after the server,
        // so the endpoint is changed back before the server goes away.
        struct Restore {
            ~Restore() {
                UsageAnalyticsService::install(std::make_shared<DesktopUsageAnalyticsService>());
                AmazonAnayticsRequest::setEndpointBase(QString());
            }
        } restore;
        AP* ap = AP::i();
        ap->flurryId = "flurry-key";
        ap->amazonAnalyticsAppId = "cloud-app";
        // Gathers the event types of all requests so far, in the order they arrived, so a
        // comparison covers order and number at once. A body that is not JSON gives an empty
        // object and adds nothing.
        auto proxyEvents = [&] {
            QStringList types;
            for (const auto& req : proxy.requests()) {
                const QJsonObject body = QJsonDocument::fromJson(req.body).object();
                for (const auto& ev : body.value("payload").toObject().value("events").toArray())
                    types << ev.toObject().value("eventType").toString();
            }
            return types;
        };
        // The start left waiting at creation opens the sessions once the app
        // properties are set.
        ap->appPropertiesSet = true;
        // The retry that waits for the properties runs on its own timer, so the start is polled
        // for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(service->calls.count("start:flurry-key"), 1, 5000);
        QVERIFY(ap->amazonAnalyticsSession);
        QTRY_COMPARE_WITH_TIMEOUT(proxyEvents(), QStringList{"_system.start"}, 5000);
        // Kept to tell later whether the session is the same object or a new one.
        const auto firstCloudSession = ap->amazonAnalyticsSession;
        const QString firstId = ap->flurrySessionId;
        QVERIFY(!firstId.isEmpty());

        // Deactivation, then activation before the end: the sessions go on.
        Runtime::fireDeactivate();
        QVERIFY(AppEventHandler::analyticsSessionResetTimer());
        Runtime::fireActivate();
        QVERIFY(!AppEventHandler::analyticsSessionResetTimer());
        QCOMPARE(service->calls.count("end"), 0);
        QCOMPARE(service->calls.count("start:flurry-key"), 1);
        QCOMPARE(ap->amazonAnalyticsSession, firstCloudSession);
        QVERIFY(!ap->flurrySessionId.isEmpty());
        // The id is renewed by each activation, even by one that only keeps the sessions going.
        // The service has seen no second start by then, so a new id does not mean a new session of
        // the service.
        QVERIFY(ap->flurrySessionId != firstId);

        // Deactivation left to run out: both sessions end.
        Runtime::fireDeactivate();
        Timer* pending = AppEventHandler::analyticsSessionResetTimer();
        QVERIFY(pending);
        QCOMPARE(pending->delay(), AppEventHandler::SESSION_END_DELAY_MS);
        pending->setDelay(1);
        pending->start();
        QTRY_COMPARE(service->calls.count("end"), 1);
        QVERIFY(!ap->amazonAnalyticsSession);
        // After the end the id is null, so it also tells that no session is open.
        QVERIFY(ap->flurrySessionId.isNull());
        // The parentheses keep the macro from taking the comma inside the braces as the end of an
        // argument. The stop record is sent over the network and therefore polled for.
        QTRY_COMPARE_WITH_TIMEOUT(proxyEvents(), (QStringList{"_system.start", "_system.stop"}), 5000);

        // The next activation starts new ones.
        Runtime::fireActivate();
        QCOMPARE(service->calls.count("start:flurry-key"), 2);
        // The session must be a new object this time, in contrast to the activation that came
        // before the timer ran out.
        QVERIFY(ap->amazonAnalyticsSession && ap->amazonAnalyticsSession != firstCloudSession);
        QTRY_COMPARE_WITH_TIMEOUT(proxyEvents(), (QStringList{"_system.start", "_system.stop", "_system.start"}), 5000);
    }

    // With the flag off, an activation may neither open the sessions nor be lost.
    void sessionStartWaitsForTheAppProperties() {
        RoutedApp r;
        LogRecorder log;
        AP::i()->appPropertiesSet = false;
        AppEventHandler::analyticsSessionActivateHandler();
        // The wait lets timers run. Looking at the log straight after the call would miss a
        // session that a retry opened too early.
        QTest::qWait(50);
        QCOMPARE(log.count("Analytics sessions opened"), 0);
        AP::i()->appPropertiesSet = true;
        // The retry left by this call (and the one left at creation) open the sessions.
        QTRY_VERIFY_WITH_TIMEOUT(log.count("Analytics sessions opened") >= 1, 5000);
        QVERIFY(AppEventHandler::flurryInSession());
    }

    void runtimeActivationRunsTheActivationStep() {
        RoutedApp r;
        AP::i()->appPropertiesSet = true;
        AppEventHandler::connectLifecycle(r.app.get());  // a second connection changes nothing
        LogRecorder log;
        // The recorder starts after both connections, so the log holds only what this one call
        // causes. A count of 2 would mean that the second connection had added another handler.
        Runtime::fireActivate();
        QCOMPARE(log.count("[AppEventHandler] activateHandler"), 1);
        Runtime::fireDeactivate();
        QVERIFY(AppEventHandler::analyticsSessionResetTimer());
    }

    // Drives the shell through Qt's application state. Active runs the activation step, and
    // leaving it for inactive runs the deactivation once, whatever further inactive states follow.
    void applicationStateDrivesActivationInsideTheTrap() {
        RoutedApp r;  // creation complete has installed the error trap
        r.app->followRuntimeEvents();
        LogRecorder log;
        int fixes = 0;
        // The failing callback shows two things: the error ends in the log and does not travel
        // through Qt's signal code, where exceptions must not pass, and the runtime still counts
        // as active afterwards.
        AppEventHandler::requestPositionFix = [&] {
            ++fixes;
            throw std::runtime_error("position fix failed");
        };
        auto setState = [](Qt::ApplicationState s) {
            // Calls the signal by its name with a direct connection, so the slots have run when
            // the call returns. The state that Qt itself reports does not change, so the receiver
            // has to go by the argument.
            QVERIFY(QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection,
                                              Q_ARG(Qt::ApplicationState, s)));
        };
        setState(Qt::ApplicationActive);
        QCOMPARE(fixes, 1);
        QVERIFY(Runtime::isActive());
        QCOMPARE(log.count("Uncaught error: position fix failed"), 1);
        setState(Qt::ApplicationInactive);
        QVERIFY(!Runtime::isActive());
        QVERIFY(AppEventHandler::analyticsSessionResetTimer());
        setState(Qt::ApplicationHidden);  // still inactive: no second deactivation
        QCOMPARE(log.count("[AppEventHandler] deactivateHandler"), 1);
    }

    // The limit is 5 inches along the longer side: 499 pixels at 100 dpi give 4.99 and a phone,
    // 500 give 5.0 and no phone. It is not the diagonal, which for 499 by 300 would be about 5.8
    // inches. The last rows give 2048 / 264, about 7.8, and 1920 / 440, about 4.4.
    void deviceClassByInches_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("phone");
        QTest::newRow("4.99 in") << QSize(499, 300) << 100.0 << true;
        QTest::newRow("5.0 in") << QSize(300, 500) << 100.0 << false;
        QTest::newRow("tablet") << QSize(2048, 1536) << 264.0 << false;
        QTest::newRow("phone") << QSize(1080, 1920) << 440.0 << true;
    }
    void deviceClassByInches() {
        QFETCH(QSize, pixels);
        QFETCH(double, dpi);
        QFETCH(bool, phone);
        QCOMPARE(AppEventHandler::isPhoneScreen(pixels, dpi), phone);
    }

    // The sides are swapped only when the width is greater than the height, so a square is left as
    // it is.
    void portraitRasterSize_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("portrait");
        QTest::newRow("landscape swaps") << QSize(1920, 1080) << QSize(1080, 1920);
        QTest::newRow("portrait stays") << QSize(768, 1024) << QSize(768, 1024);
        QTest::newRow("square stays") << QSize(800, 800) << QSize(800, 800);
    }
    void portraitRasterSize() {
        QFETCH(QSize, screen);
        QFETCH(QSize, portrait);
        QCOMPARE(AppEventHandler::portraitSize(screen), portrait);
    }

    void addedToStageStoresRasterSizeAndQuality() {
        RoutedApp r;
        LocalStore* rz = LocalStore::named(AP::RZSTORE);
        AppEventHandler::addedToStage();
        // Nothing is saved yet in the fresh store, so this is the quality used by default. The
        // second call below finds a saved value and takes that instead.
        QCOMPARE(r.app->stageQuality(), QString("low"));
        const int w = rz->value(AP::KEY_PORTRAIT_STAGE_WIDTH).toInt();
        const int h = rz->value(AP::KEY_PORTRAIT_STAGE_HEIGHT).toInt();
        // The size is stored in portrait whatever way the window is held, so the height is never
        // below the width.
        QVERIFY(w > 0 && h >= w);
        rz->setValue(AP::KEY_SAVED_QUALITY, "high");
        AppEventHandler::addedToStage();
        QCOMPARE(r.app->stageQuality(), QString("high"));
    }

    void androidStageIsMeasuredInPortrait_data() {
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("landscape turns once") << QSize(800, 480) << QSize(480, 800);
        QTest::newRow("portrait at once") << QSize(480, 800) << QSize(480, 800);
        QTest::newRow("square at once") << QSize(600, 600) << QSize(600, 600);
    }
    void androidStageIsMeasuredInPortrait() {
        QFETCH(QSize, stage);
        QFETCH(QSize, stored);
        RoutedApp r;
        // Comes after RoutedApp, whose Fixture resets Runtime and would undo it. addedToStage then
        // takes the Android way, which turns a landscape stage before it is measured.
        Runtime::setPlatform(Runtime::Platform::Android);
        r.app->resize(stage);
        QApplication::processEvents();
        AppEventHandler::addedToStage();
        // Lets the turn and the resize that follows it arrive, since a landscape stage can be
        // measured only after them. 800 by 480 is then stored as 480 by 800.
        QApplication::processEvents();
        LocalStore* rz = LocalStore::named(AP::RZSTORE);
        QCOMPARE(QSize(rz->value(AP::KEY_PORTRAIT_STAGE_WIDTH).toInt(), rz->value(AP::KEY_PORTRAIT_STAGE_HEIGHT).toInt()),
                 stored);
        QCOMPARE(SwfWorkerManager::instance()->pageSize(), stored);  // the previews are drawn to fit it
        // The portrait lock serves the measurement only; left on, it would keep the application
        // from turning later.
        QCOMPARE(r.app->aspectRatio(), TabbedViewNavigatorApplication::AspectRatio::Any);  // free again
        Runtime::setPlatform(Runtime::Platform::Linux);
    }

    void notificationPermissionQuestion_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("requests");
        QTest::newRow("confirmed") << true << 1;
        QTest::newRow("cancelled") << false << 0;
    }
    void notificationPermissionQuestion() {
        QFETCH(bool, confirm);
        QFETCH(int, requests);
        RoutedApp r;
        // setInstance takes the ownership, and the plain pointer is kept to read the recorder. It
        // is good until the instance is replaced at the end.
        auto* service = new RecordingLocalNotifications;
        service->authorisation = LocalNotifications::Authorisation::NotDetermined;
        LocalNotifications::setInstance(std::unique_ptr<LocalNotifications>(service));
        AppEventHandler::authorizationStatusHandler();
        auto* question = qobject_cast<SimpleConfirm*>(PopUpManager::topmost());
        QVERIFY(question);
        QCOMPARE(question->titleText.get(), RM::s("notifications.request.title"));
        QCOMPARE(question->messageText.get(), RM::s("notifications.request.message"));
        // The cancelled row closes the question without commit instead of pressing a button; that
        // must not reach the system's permission request, so the count stays 0.
        if (confirm) QTest::mouseClick(question->confirmBtn, Qt::LeftButton);
        else question->close(false);
        QCOMPARE(service->authorisationRequests, requests);
        // Authorised or denied: no question.
        service->authorisation = LocalNotifications::Authorisation::Denied;
        AppEventHandler::authorizationStatusHandler();
        // The first question has been closed, so a popup here could only come from the second
        // call.
        QVERIFY(!PopUpManager::topmost());
        LocalNotifications::setInstance(nullptr);
    }

    // Versions are compared part by part as numbers: 1.10 is newer than 1.9.9 because 10 is
    // greater than 9, although as text it would sort before it. A missing part does not make a
    // version older, so 1.2.0 meets a minimum of 1.2.
    void minimumVersionCheck_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("alert");
        QTest::newRow("older") << "1.0.0" << "1.2" << true;
        QTest::newRow("same") << "1.2.0" << "1.2" << false;
        QTest::newRow("newer") << "1.10" << "1.9.9" << false;
    }
    void minimumVersionCheck() {
        QFETCH(QString, running);
        QFETCH(QString, minimum);
        QFETCH(bool, alert);
        RoutedApp r;
        auto* presenter = new RecordingAlertPresenter;
        // Replaces the presenter that the application installed, so it has to come after
        // RoutedApp. C owns the recorder from here on, and the plain pointer is only for reading.
        C::setAlertPresenter(std::unique_ptr<AlertPresenter>(presenter));
        AP::i()->appVersion = running;
        AP::i()->minimumVersionAllowed = minimum;
        AP::i()->minumumVersionMessage = "Please update";
        AP::i()->appPlaystoreLink = "https://store.example/app";
        AppEventHandler::checkForForceUpgrade();
        QCOMPARE(presenter->alerts.size(), alert ? 1 : 0);
        if (!alert) return;
        QCOMPARE(presenter->alerts[0].message, QString("Please update"));
        QCOMPARE(presenter->alerts[0].title, QString());
        // The store page may open only after the user has closed the alert; running the recorded
        // callback by hand plays that step.
        QVERIFY(r.external.isEmpty());
        presenter->alerts[0].onClose();
        QCOMPARE(r.external, QList<QUrl>{QUrl("https://store.example/app")});
    }

    // A corner that is on the screen stays; one beyond the edge has the window centred: (1920 -
    // 800) / 2 = 560 and (1040 - 600) / 2 = 220. The size is cut to the visible area, 2500 by 1200
    // to 1920 by 1040, while the corner at 10, 10 is kept.
    void windowBoundsAreRestoredOnScreen_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        const QRect visible(0, 0, 1920, 1040);
        QTest::newRow("inside") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600);
        QTest::newRow("corner beyond the right edge") << QRect(2000, 50, 800, 600) << QRect(560, 220, 800, 600);
        QTest::newRow("larger than the screen") << QRect(10, 10, 2500, 1200) << QRect(10, 10, 1920, 1040);
    }
    void windowBoundsAreRestoredOnScreen() {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        QCOMPARE(AppEventHandler::restoredWindowBounds(stored, QRect(0, 0, 1920, 1040)), expected);
    }

    void closingTheWindowKeepsItsBounds() {
        RoutedApp r;
        AppEventHandler::addedToStage();
        r.app->setGeometry(40, 30, 500, 700);
        r.app->close();
        const QVariantMap stored = LocalStore::named(AP::RZSTORE)->value(AP::KEY_WINDOW_DIMENSIONS).toMap();
        QCOMPARE(stored.value("width").toInt(), 500);
        QCOMPARE(stored.value("height").toInt(), 700);
        // The store must have nothing left to write, since after closing there may be no later
        // moment to save it.
        QVERIFY(!LocalStore::named(AP::RZSTORE)->isDirty());
    }

    // The rows sit on both sides of each limit: above 960 the tablet picture, from 461 to 960 the
    // one for high phones, and up to 460 the one for low phones.
    void splashPictureByResolution_data() {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("picture");
        QTest::newRow("961") << 961 << SplashScreens::SplashImageTablet;
        QTest::newRow("960") << 960 << SplashScreens::SplashImageHighPhone;
        QTest::newRow("461") << 461 << SplashScreens::SplashImageHighPhone;
        QTest::newRow("460") << 460 << SplashScreens::SplashImageLowPhone;
    }
    void splashPictureByResolution() {
        QFETCH(int, resolution);
        QFETCH(QString, picture);
        QCOMPARE(SplashScreens::pictureFor(resolution), picture);
        // Needed for choose, which loads the picture from the assets; pictureFor above works on
        // the number alone.
        Fixture fx;
        QVERIFY(!SplashScreens().choose(1.5, 160, resolution).isNull());  // the asset exists
    }

    void foregroundNotificationShowsAnAlert() {
        RoutedApp r;
        auto* presenter = new RecordingAlertPresenter;
        C::setAlertPresenter(std::unique_ptr<AlertPresenter>(presenter));
        // The payload's texts differ from the notification's own "t" and "b", so the checks below
        // show that the alert takes its title and message from the JSON.
        LocalNotification n{"alert", "t", "b", "{\"message\":\"Hello\",\"title\":\"News\",\"alert\":\"x\"}"};
        AppEventHandler::notificationHandler(n, false);
        // With false as the second argument the notification is not shown as an alert, although
        // its payload is complete.
        QCOMPARE(presenter->alerts.size(), 0);
        AppEventHandler::notificationHandler(n, true);
        QCOMPARE(presenter->alerts.size(), 1);
        QCOMPARE(presenter->alerts[0].message, QString("Hello"));
        QCOMPARE(presenter->alerts[0].title, QString("News"));
        LogRecorder log;
        n.payload = "not json";
        AppEventHandler::notificationHandler(n, true);
        // A payload that is not JSON adds no alert and leaves one logged error, so a bad
        // notification does not bring down the handler.
        QCOMPARE(presenter->alerts.size(), 1);
        QCOMPARE(log.count("Uncaught error: "), 1);
    }

    // ------------------------------------------------------------ strings

    void stringsFollowTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("en_US") << "en_US" << "Cancel";
        QTest::newRow("de_DE") << "de_DE" << "Abbrechen";
    }
    void stringsFollowTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, cancel);
        Fixture fx;
        RM::setLocaleChain({locale});
        QCOMPARE(RM::s("button.cancel"), cancel);
        // An unknown key gives a null string, not the key itself, so a caller can tell a missing
        // text from an empty one.
        QVERIFY(RM::s("no.such.key").isNull());
        QVERIFY(RM::s("appirater.title").contains("%@"));  // left to callers
    }

    // Only the first language counts, so German in second place has no effect. A bare "de" is
    // completed to de_DE, and an empty list falls back to en_US.
    void localeFromTheFirstLanguage_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("locale");
        QTest::newRow("de-DE") << QStringList{"de-DE", "en-US"} << "de_DE";
        QTest::newRow("de") << QStringList{"de"} << "de_DE";
        QTest::newRow("en first") << QStringList{"en-US", "de-DE"} << "en_US";
        QTest::newRow("none") << QStringList{} << "en_US";
    }
    void localeFromTheFirstLanguage() {
        QFETCH(QStringList, languages);
        QFETCH(QString, locale);
        QCOMPARE(RM::localeForLanguages(languages), locale);
    }

    // Reads both property files from the source tree and compares their sorted keys, so the order
    // in the files is free, but a key in just one of them fails the case.
    void everyKeyHasBothTexts() {
        auto keysOf = [](const QString& loc) {
            return ResourceManager::parseProperties([&] {
                QFile f(sourceDir() + "/src/app/assets/LocalizedStrings/" + loc + "/LocalizedStrings.properties");
                f.open(QIODevice::ReadOnly);
                return QString::fromUtf8(f.readAll());
            }()).keys();
        };
        QStringList en = keysOf("en_US"), de = keysOf("de_DE");
        en.sort();
        de.sort();
        // Two files that could not be read would give equal empty lists, and the comparison below
        // would pass; the lower bound rules that out.
        QVERIFY(en.size() > 70);
        QCOMPARE(en, de);
    }

    // Both notations are read, quoted with a semicolon and plain. Blanks and a carriage return
    // around the parts are dropped, and backslashes before quotes are removed. The value ends at a
    // second equals sign, so key=a=b gives a, and a line without one becomes a key with an empty
    // value.
    void stringsTextParses_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted") << "\"button.confirm\" = \"Yes\";" << "button.confirm" << "Yes";
        QTest::newRow("escaped quote") << "\"k\" = \"say \\\"hi\\\" now\";" << "k" << "say \"hi\" now";
        QTest::newRow("plain") << "k=v" << "k" << "v";
        QTest::newRow("second equals drops the rest") << "key=a=b" << "key" << "a";
        QTest::newRow("windows line end") << "k = v\r" << "k" << "v";
        QTest::newRow("no equals") << "  lonely  " << "lonely" << "";
    }
    void stringsTextParses() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const auto pairs = AppPropsLocalization::parseStrings(line);
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs[0].first, key);
        QCOMPARE(pairs[0].second, value);
    }

    void assetOverridesApplyAtInitialisationAndActivation() {
        Fixture fx;
        RM::setLocaleChain({"en_US"});
        QTemporaryDir assets;
        // The overrides are looked up below this folder, in a subfolder named after the locale.
        // The folder is still empty at the first call, which must leave the texts alone.
        AP::i()->assetsDir = assets.path();
        AppEventHandler::loadCustomStrings();  // no file: nothing
        QCOMPARE(RM::s("button.confirm"), QString("OK"));
        writeFile(assets.filePath("locale/en_US/LocalizedStrings.properties"),
                  "\"button.confirm\" = \"Sure\";\r\nnew.key=fresh\r\n");
        int refreshed = 0;
        // Views refresh their texts on this notice, so an override without it would stay unseen on
        // views that are already open.
        ResourceManager::instance().changed.add([&] { ++refreshed; });
        AppEventHandler::loadCustomStrings();
        QCOMPARE(RM::s("button.confirm"), QString("Sure"));
        QCOMPARE(RM::s("new.key"), QString("fresh"));
        QVERIFY(refreshed >= 1);
        // Only the current locale's bundle changes.
        RM::setLocaleChain({"de_DE"});
        QCOMPARE(RM::s("button.confirm"), QString("OK"));
        // The resource manager outlives the case, while the callback refers to the local counter,
        // so it must not stay connected.
        ResourceManager::instance().changed.removeAll();
    }

    void localizationZipAppliesAndIsKeptByVersion() {
        Fixture fx;
        RM::setLocaleChain({"de_DE"});
        TestHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir work;
        // The locale is de_DE, so the de.lproj text must win over the English one. The other two
        // entries must not end up on disk: the __MACOSX folder is left out, and the path that
        // leads out of the version folder is checked at both levels above it. Neither keeps the
        // rest of the archive from applying.
        const QByteArray v1 = zipOf({{"Strings.bundle/de.lproj/Localizable.strings", "\"button.cancel\" = \"Lieber nicht\";\n"},
                                     {"Strings.bundle/en.lproj/Localizable.strings", "\"button.cancel\" = \"Rather not\";\n"},
                                     {"__MACOSX/Strings.bundle/._x", "junk"},
                                     {"../escape.txt", "outside"}},
                                    work.path());
        QVERIFY(!v1.isEmpty());
        server.route("/strings/custom_v3.zip", TestHttpResponse::text(v1, 200, "application/zip"));
        // Runs one load to its end and returns whether texts were applied, with the folder of that
        // version. The listener is added before load, because a load can finish inside the call.
        auto load = [&](const QString& path) {
            AppPropsLocalization l(server.url(path).toString());
            QSignalSpy done(&l, &QObject::destroyed);
            bool applied = false, ended = false;
            l.finished.add([&](bool a) { applied = a; ended = true; });
            l.load();
            // The waiting macro contains a bare return, which does not fit a lambda that returns a
            // pair; the inner lambda, which returns nothing, takes it.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(ended, 10000); }();
            return std::make_pair(applied, l.versionDirectory());
        };
        auto [applied, folder] = load("/strings/custom_v3.zip");
        QVERIFY(applied);
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        QVERIFY(folder.endsWith("customLocalization/custom_v3"));
        QVERIFY(QFileInfo::exists(folder + "/Strings.bundle/de.lproj/Localizable.strings"));
        QVERIFY(!QFileInfo::exists(folder + "/__MACOSX"));
        QVERIFY(!QFileInfo::exists(Runtime::storagePath("customLocalization/escape.txt")));
        QVERIFY(!QFileInfo::exists(Runtime::storagePath("escape.txt")));
        // The same version is not downloaded again.
        const int requests = server.requestCount("/strings/custom_v3.zip");
        // The result is still true: the texts are applied again from the folder that was kept, and
        // the request count shows that the server was not asked.
        QVERIFY(load("/strings/custom_v3.zip").first);
        QCOMPARE(server.requestCount("/strings/custom_v3.zip"), requests);

        // A damaged archive of a new version leaves the folder and the texts.
        server.route("/strings/custom_v4.zip", TestHttpResponse::text("PK\x03\x04 broken", 200, "application/zip"));
        QVERIFY(!load("/strings/custom_v4.zip").first);
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        QVERIFY(QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(Runtime::storagePath("customLocalization/custom_v4")));
        // Hidden entries are listed as well, so a temporary file or half-filled folder left by the
        // failed load would show up next to custom_v3.
        QCOMPARE(QDir(Runtime::storagePath("customLocalization")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"custom_v3"});
        // An archive that unpacks to more than its bound is refused as a whole.
        const QByteArray filler(3 * 1024 * 1024, 'x');
        // The three fillers unpack to 9 MiB, while a run of one letter packs to very little. The
        // German text comes first in the archive and must still not be applied, so the bound has
        // to be checked for the archive as a whole before its texts are used.
        const QByteArray huge = zipOf({{"H.bundle/de.lproj/L.strings", "\"button.cancel\" = \"Zu gross\";\n"},
                                       {"H.bundle/a.bin", filler},
                                       {"H.bundle/b.bin", filler},
                                       {"H.bundle/c.bin", filler}},
                                      work.path());
        // Makes sure that the download itself is small, so the refusal comes from the unpacked
        // size.
        QVERIFY(huge.size() < 1024 * 1024);
        server.route("/strings/custom_huge.zip", TestHttpResponse::text(huge, 200, "application/zip"));
        QVERIFY(!load("/strings/custom_huge.zip").first);
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        QCOMPARE(QDir(Runtime::storagePath("customLocalization")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"custom_v3"});
        // A failed download too.
        server.route("/strings/custom_v5.zip", TestHttpResponse::text("gone", 404));
        // The body of a 404 reply must not be taken for an archive, and the folder of the last
        // good version stays.
        QVERIFY(!load("/strings/custom_v5.zip").first);
        QVERIFY(QFileInfo::exists(folder));

        // A new version without the current language applies nothing but replaces the old one.
        const QByteArray v6 = zipOf({{"B.bundle/en.lproj/L.strings", "\"button.cancel\" = \"Nope\";\n"}}, work.path());
        server.route("/strings/custom_v6.zip", TestHttpResponse::text(v6, 200, "application/zip"));
        // False does not mean a failed load here. The archive was unpacked and holds no German
        // text, so nothing was applied; the text from custom_v3 stays in memory although its
        // folder is replaced.
        QVERIFY(!load("/strings/custom_v6.zip").first);
        QCOMPARE(RM::s("button.cancel"), QString("Lieber nicht"));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void loadsOfTheSameUrlDoNotOverlap() {
        Fixture fx;
        RM::setLocaleChain({"en_US"});
        TestHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir work;
        TestHttpResponse slow = TestHttpResponse::text(
            zipOf({{"S.bundle/en.lproj/L.strings", "\"button.cancel\" = \"Later\";\n"}}, work.path()), 200,
            "application/zip");
        // Holds the reply back for 300 milliseconds, so the first load is surely still running
        // when the second one starts.
        slow.delayMs = 300;
        server.route("/l/v1.zip", slow);
        const QString url = server.url("/l/v1.zip").toString();
        AppPropsLocalization first(url), second(url);
        int firstDone = 0, secondDone = 0;
        // The two flags start with the opposite of what is expected, so each must have been set by
        // its callback.
        bool firstApplied = false, secondApplied = true;
        first.finished.add([&](bool a) { ++firstDone; firstApplied = a; });
        second.finished.add([&](bool a) { ++secondDone; secondApplied = a; });
        first.load();
        second.load();  // refused while the first one runs
        // The refusal is reported inside the call to load, so no waiting is needed. A refused load
        // still calls finished, and a caller that waits for it does not hang.
        QCOMPARE(secondDone, 1);
        QVERIFY(!secondApplied);
        QTRY_COMPARE_WITH_TIMEOUT(firstDone, 1, 10000);
        QVERIFY(firstApplied);
        // One request in all: the second load did not reach the server, neither at once nor after
        // the first had ended.
        QCOMPARE(server.requestCount("/l/v1.zip"), 1);
        QCOMPARE(RM::s("button.cancel"), QString("Later"));
    }

    // The version name is the last part of the URL without ".zip"; a query stays in it, so
    // v9.zip?x=1 becomes v9?x=1. The names "." and ".." would stand for the folder itself or its
    // parent and give an empty name instead.
    void versionNameFromTheUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << "https://cdn.example/strings/custom_v3.zip" << "custom_v3";
        QTest::newRow("query") << "https://cdn.example/s/v9.zip?x=1" << "v9?x=1";
        QTest::newRow("parent folder") << "https://cdn.example/s/.." << "";
        QTest::newRow("same folder") << "https://cdn.example/s/." << "";
    }
    void versionNameFromTheUrl() {
        QFETCH(QString, url);
        QFETCH(QString, version);
        Fixture fx;
        AppPropsLocalization l(url);
        QCOMPARE(l.topLevelDirectoryName(), version);
        if (version.isEmpty()) {  // no folder to fill: the load is refused at once
            QVERIFY(!l.isLocalizationCurrent());
            // Both start with the wrong value, so the checks pass only when the listener was
            // called before load returned.
            bool ended = false, applied = true;
            l.finished.add([&](bool a) { ended = true; applied = a; });
            l.load();
            QVERIFY(ended);
            QVERIFY(!applied);
        }
    }

    // ------------------------------------------------------------ dialogs

    void simpleConfirmButtonsAndSizes_data() {
        QTest::addColumn<int>("stageWidth");
        QTest::addColumn<QString>("message");
        QTest::newRow("wide stage, short text") << 1000 << "Short.";
        // The text has 660 characters, enough to need several lines at the greatest width of 400.
        QTest::newRow("wide stage, long text") << 1000 << QString("Long text. ").repeated(60);
        QTest::newRow("narrow stage") << 300 << QString("Long text. ").repeated(60);
    }
    void simpleConfirmButtonsAndSizes() {
        QFETCH(int, stageWidth);
        QFETCH(QString, message);
        RoutedApp r;
        r.app->resize(stageWidth, 800);
        QApplication::processEvents();
        auto* dlg = new SimpleConfirm;
        QCOMPARE(dlg->confirmText.get(), RM::s("button.confirm"));
        QCOMPARE(dlg->useDarkTheme.get(), AP::i()->usingDarkTheme);
        dlg->titleText.set("Title");
        dlg->messageText.set(message);
        dlg->cancelText.set(RM::s("button.cancel"));
        // Starts as true, so the cancel button has to deliver false itself.
        bool commit = true;
        int closes = 0;
        dlg->closed.add([&](bool c, const QVariant& d) { commit = c; ++closes; QVERIFY(!d.isValid()); });
        dlg->open();
        PopUpManager::centerPopUp(dlg);
        QApplication::processEvents();
        // The width lies between 280 and 400 and never exceeds the stage: at 1000 it may be 280 to
        // 400, at 300 only 280 to 300. Long text therefore makes the dialog higher, not wider.
        QVERIFY(dlg->width() >= qMin(280, stageWidth));
        QVERIFY(dlg->width() <= qMin(400, stageWidth));
        QCOMPARE(dlg->titleLbl->text(), QString("Title"));
        QCOMPARE(dlg->messageLbl->text(), message);
        QCOMPARE(dlg->cancelBtn->caption(), RM::s("button.cancel"));
        // Neither a press outside nor the back key closes it.
        QTest::mouseClick(r.app.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(r.app.get(), Qt::Key_Back);
        QCOMPARE(closes, 0);
        QTest::mouseClick(dlg->cancelBtn, Qt::LeftButton);
        QCOMPARE(closes, 1);
        QVERIFY(!commit);

        // A new dialog for the other button, since the first has been closed. The shared counter
        // goes on from 1 to 2.
        auto* second = new SimpleConfirm;
        second->closed.add([&](bool c, const QVariant&) { commit = c; ++closes; });
        second->open();
        QTest::mouseClick(second->confirmBtn, Qt::LeftButton);
        QCOMPARE(closes, 2);
        QVERIFY(commit);
    }

    // C knows only the presenter and not the dialog class. This follows the way from the alert
    // call through the installed presenter to the dialog and, on confirming, back to the caller's
    // callback.
    void alertsOfCAreSimpleConfirms() {
        RoutedApp r;  // installs the presenter with the application
        bool closedCalled = false;
        C::appKillAlert("Update needed", "", [&] { closedCalled = true; });
        auto* alert = qobject_cast<SimpleConfirm*>(PopUpManager::topmost());
        QVERIFY(alert);
        QCOMPARE(alert->messageText.get(), QString("Update needed"));
        QTest::mouseClick(alert->confirmBtn, Qt::LeftButton);
        QVERIFY(closedCalled);
    }

    // The popup takes its orientation and its limits from the stage, not from its own size. The
    // notice is sent once when it opens and then only when the orientation really changes.
    void genericPopupFollowsOrientationAndStaysInTheStage() {
        RoutedApp r;
        r.app->resize(600, 800);
        QApplication::processEvents();
        auto* p = new TitlePopup;
        p->setMinimumSize(100, 100);
        int changes = 0;
        listen(p, GenericPopupContainer::ORIENTATION_CHANGE, [&](Event&) { ++changes; });
        p->open();
        QCOMPARE(p->orientation.get(), QString("portrait"));
        QCOMPARE(changes, 1);
        r.app->resize(800, 600);
        QApplication::processEvents();
        QCOMPARE(p->orientation.get(), QString("landscape"));
        QCOMPARE(changes, 2);
        // The limits are nine tenths of the stage: 800 gives 720 and 600 gives 540.
        QCOMPARE(p->maximumWidth(), 720);
        QCOMPARE(p->maximumHeight(), 540);
        r.app->resize(900, 600);  // same orientation: no notice
        QApplication::processEvents();
        QCOMPARE(changes, 2);
        r.app->resize(700, 700);  // square counts as portrait
        QApplication::processEvents();
        QCOMPARE(p->orientation.get(), QString("portrait"));
        // Two pixels are allowed for rounding when the sizes are halved, and the check is repeated
        // because the popup may be moved a little after the resize.
        QTRY_VERIFY((p->geometry().center() - r.app->rect().center()).manhattanLength() <= 2);
        // A press outside closes it without commit.
        bool commit = true;
        p->closed.add([&](bool c, const QVariant&) { commit = c; });
        QTest::mouseClick(r.app.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!p->isOpen());
        QVERIFY(!commit);
    }

    void titlePopupSkinStates() {
        RoutedApp r;
        auto* p = new TitlePopup;
        // The popup is looked at after closing and then opened again, so it must not delete
        // itself; the case deletes it at the end.
        p->setDeleteOnClose(false);
        p->title.set("Diagnostics");
        p->open();
        QCOMPARE(p->skin()->currentState(), QString("normal"));
        p->setEnabled(false);
        QCOMPARE(p->skin()->currentState(), QString("disabled"));
        p->setEnabled(true);
        // repaint draws at once, where update would wait for the event loop, so the checks that
        // follow see the label and background as painted.
        p->repaint();
        QCOMPARE(p->skin()->titleLbl->text(), QString("Diagnostics"));
        QCOMPARE(p->skin()->titleLbl->font().pixelSize(), 24);
        // No background is drawn until a colour has been set, as the second half of this check
        // shows.
        QVERIFY(!p->skin()->backgroundShown());
        p->setBackgroundColorStyle(0x336699);
        p->repaint();
        QVERIFY(p->skin()->backgroundShown());
        p->close();
        QCOMPARE(p->skin()->currentState(), QString("closed"));
        QVERIFY(p->skin()->chrome->isHidden());
        p->open();  // opened again
        QCOMPARE(p->skin()->currentState(), QString("normal"));
        p->close();
        delete p;
    }

    // The typed text comes back as the data of the close, character by character: "07" keeps its
    // leading zero and is not turned into a number.
    void demoQuestionReturnsTheTypedText() {
        RoutedApp r;
        auto* q = new DemoConfirm;
        bool commit = false;
        QVariant data;
        q->closed.add([&](bool c, const QVariant& d) { commit = c; data = d; });
        q->open();
        QCOMPARE(q->width(), 400);
        QVERIFY(!q->hasInput());
        QTest::keyClicks(q->delayInSeconds, "07");
        QVERIFY(q->hasInput());
        QTest::mouseClick(q->okButton, Qt::LeftButton);
        QVERIFY(commit);
        QCOMPARE(data.toString(), QString("07"));

        auto* q2 = new DemoConfirm;
        bool closed = false;
        q2->closed.add([&](bool c, const QVariant& d) { closed = true; commit = c; data = d; });
        q2->open();
        // Unlike SimpleConfirm, this dialog closes on the back key. It does so without commit and
        // without data, and since both variables still hold the first dialog's answer, they must
        // have been overwritten.
        QTest::keyClick(r.app.get(), Qt::Key_Back);
        QVERIFY(closed);
        QVERIFY(!commit);
        QVERIFY(!data.isValid());
    }
};

// The application object has to exist before the first widget is made, so it comes before the run.
// qExec returns the number of failed cases, which makes the exit code 0 only when none failed.
int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TstShell t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell.moc"
