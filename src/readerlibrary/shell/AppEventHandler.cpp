/*
 * Runs the shell side of the reader application: it sets up the process while the application
 * starts, opens and ends the analytics sessions, and turns bubbling requests into pushed views or
 * popups. State lives in the namespace-level variables below, and the application pointer must be
 * set before the handlers can reach a navigator. Requests travel from the application object's
 * listeners through getNavigator() and push() to the active tab. Publications take a longer path,
 * through openPublication(), which settles the orientation before pushViewer() creates the viewer.
 */
#include "readerlibrary/shell/AppEventHandler.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/device/LocalNotifications.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/PopUpManager.h"
#include "platform/core/Runtime.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "platform/web/OpenExternalEvent.h"
#include "platform/core/Timer.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewTransition.h"
#include <QTimer>
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/push/GCMService.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/Scrim.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/ContainerEvent.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/events/ShowGalleryEvent.h"
#include "readerlibrary/events/ShowHelpEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/pubViewing/Pubview.h"
#include "readerlibrary/pubViewing/markup/html/UrlView.h"
#include "readerlibrary/pubViewing/markup/html/WebViewContainer.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSView.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/callouts/BookshelfSettingsCallout.h"
#include "readerlibrary/pubstore/callouts/DownloadsCallout.h"
#include "readerlibrary/pubstore/callouts/SettingsCallout.h"
#include "readerlibrary/pubstore/login/UserLoginPopup.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include "readerlibrary/skins/FolarioTabBarSkin.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/pubstore/web/HomeView.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/previews/SwfWorkerManager.h"
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/DeviceId.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/Version.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <algorithm>

namespace {
// Turns null by itself when the application object is destroyed, so the handlers below test it
// before use, including inside callbacks that run later.
QPointer<TabbedViewNavigatorApplication> g_app;
// Non-null means that an end of the analytics sessions is pending. Cancelling, replacing and
// completing all go through this pointer.
QPointer<Timer> g_sessionEndTimer;
bool g_flurryInSession = false;
// The scrim is parented to the view it covers and dies with that view. The QPointer then reads
// null, and scrim() creates a new one at the next call.
QPointer<Scrim> g_scrim;
bool g_listenersRegistered = false;

// Watches the main window for its closing, to keep its bounds.
class WindowCloseWatcher : public QObject {
public:
    using QObject::QObject;
    // Returns false for the close event too, so the window goes on closing after its bounds are
    // stored. The hook is called without a null test, so it has to be assigned before the filter
    // is installed, as addedToStage() does.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Close && watched == g_app) AppEventHandlerCloseHook();
        return false;
    }
    static inline void (*AppEventHandlerCloseHook)() = nullptr;
};

// An installed openExternal hook replaces the system call entirely; the desktop services are used
// only when no hook is set.
void openUrl(const QUrl& url) {
    if (AppEventHandler::openExternal) AppEventHandler::openExternal(url);
    else QDesktopServices::openUrl(url);
}

LocalStore* rzstore() { return LocalStore::named(AP::RZSTORE); }

// Takes over the new view: it goes to the active navigator, or is deleted here when there is none.
// Callers must not touch the view after this call.
void push(View* view, const QVariant& data = {}, const QString& context = {},
          std::optional<ViewTransition> transition = std::nullopt) {
    ViewNavigator* nav = AppEventHandler::getNavigator();
    if (!nav) {
        delete view;
        Log::warn(AppEventHandler::TAG, QStringLiteral("No navigator for the request"));
        return;
    }
    nav->pushView(view, data, context, transition);
}
}  // namespace

// ---------------------------------------------------------------- set-up

void AppEventHandler::setApplication(TabbedViewNavigatorApplication* app) {
    // Set first, because the scrim and routing handlers find their navigator through this pointer.
    g_app = app;
    C::setApplicationWindow(app);
    C::setAlertPresenter(std::make_unique<SimpleConfirmAlertPresenter>());
    listenToServices();
}

void AppEventHandler::listenToServices() {
    static bool listening = false;
    // The static flag outlives any one application object, so calling setApplication() again adds
    // no second set of listeners to these process-wide signals.
    if (listening) return;
    listening = true;
    C::scrimWanted().add([](bool show) { show ? showScrim() : hideScrim(); });
    AccountConfig::applied().add([](AP* ap) {
        // Tested when the signal fires, not when listening starts. The AP object is passed on as
        // the context, which bounds the life of the notification listeners.
        if (C::isAndroid()) routeNotifications(ap);
    });
    GCMService::openLinkRequested().add([](const QString& link) { openPushLink(link); });
}

void AppEventHandler::routeNotifications(QObject* context) {
    LocalNotifications* service = LocalNotifications::instance();
    if (!service->isSupported()) {
        Log::info(TAG, QStringLiteral("Notifications init error :: local notifications are not supported"));
        return;
    }
    // Received and selected notices share one handler, which tells foreground from background by
    // its flag and not by which signal fired.
    service->notificationReceived.add(
        [](const LocalNotification& n, bool inForeground) { notificationHandler(n, inForeground); }, context);
    service->notificationSelected.add(
        [](const LocalNotification& n, bool inForeground) { notificationHandler(n, inForeground); }, context);
    service->actionSelected.add([](const QString& action, const LocalNotification& n) { actionHandler(action, n); },
                                context);
    service->groupSelected.add([](const QString& group) { groupSelectedHandler(group); }, context);
    service->authorisationChanged.add([](LocalNotifications::Authorisation) { authorizationStatusHandler(); },
                                      context);
    // Asks for authorisation when it is not decided yet.
    authorizationStatusHandler();
}

void AppEventHandler::openPushLink(const QString& link) {
    auto* app = TabbedViewNavigatorApplication::instance();
    if (!app) return;
    if (AP::i()->isKolwenStyle()) {
        // Clears the stack of the tab that is active now, before the selection moves to the first
        // tab.
        if (ViewNavigator* current = app->activeNavigator()) current->popToFirstView();
        app->setSelectedIndex(0);
        // The first tab's view is looked up on a later turn of the event loop, once the tab switch
        // has returned. With app as the context object, the call is dropped if the application is
        // destroyed first. A tab without an active view drops the link.
        QTimer::singleShot(1, app, [app, link] {
            if (ViewNavigator* first = app->navigatorAt(0))
                if (View* view = first->activeView()) view->setData(link);
        });
        return;
    }
    if (ViewNavigator* nav = app->activeNavigator())
        nav->pushView(new UrlView, link, QString(), ViewTransition::slideUpCover());
}

TabbedViewNavigatorApplication* AppEventHandler::application() { return g_app; }

void AppEventHandler::connectLifecycle(TabbedViewNavigatorApplication* app) {
    setApplication(app);
    // The mark sits on the application object itself, so a second call with the same object
    // connects nothing twice, while a new object gets its own connections. setApplication() above
    // still runs in both cases.
    if (app->property("lifecycleConnected").toBool()) return;
    app->setProperty("lifecycleConnected", true);
    app->preinitialize.add(&preinitializeHandler, app);
    app->initialize.add(&initializeHandler, app);
    app->creationComplete.add(&creationCompleteHandler, app);
    app->addedToStage.add(&addedToStage, app);
    app->applicationComplete.add(&applicationCompleteHandler, app);
    Runtime::activate().add(&activateHandler, app);
    Runtime::deactivate().add(&deactivateHandler, app);
}

void AppEventHandler::logStep(const QString& name) {
    Log::info(TAG, name);
    C::dumpProfilingInfo();
}

// ---------------------------------------------------------------- start-up

void AppEventHandler::preinitializeHandler() {
    logStep(QStringLiteral("preinitializeHandler"));
    Pubstore::registerRecordClasses();
    DeviceId::init();
    AP::i()->accountConfig();
    if (C::isDesktop()) {
        StyleManager::setStyle(QStringLiteral("global"), QStringLiteral("fontSize"), 18);
        if (g_app) {  // texts without a size of their own inherit it
            QFont f = g_app->font();
            f.setPixelSize(18);
            g_app->setFont(f);
        }
    }
}

void AppEventHandler::initializeHandler() {
    logStep(QStringLiteral("initializeHandler"));
    // Also run at every activation, so overrides placed in the assets while the application was in
    // the background are picked up on return.
    loadCustomStrings();
    // The publisher's texts of the last installed bundle, before (and whether
    // or not) the app properties name a new one.
    AppPropsLocalization::applyInstalled();
    if (C::isAndroid()) determineIfPhone();
    Runtime::networkChange().add(&networkChangeHandler, g_app);
}

void AppEventHandler::creationCompleteHandler() {
    logStep(QStringLiteral("creationCompleteHandler"));
    registerRequestListeners();
    GuardedApplication::setUncaughtErrorHandler([](const QString& message) { Log::reportUncaught(message); });
    if (g_app && !g_app->navigators().isEmpty()) {
        g_app->tabBar()->selectionChanged.add(&onTabChanged, g_app);
        // The brand colour and the theme may change with new app properties, so the icons are
        // coloured again for the tab selected at that moment.
        AP::i()->appPropertiesUpdated.add([] {
            if (g_app) styleTabs(g_app->selectedIndex(), g_app->selectedIndex());
        }, g_app);
        styleTabs(g_app->selectedIndex(), g_app->selectedIndex());
    }
    if (C::isAndroid()) determineIfPhone();
    // Tooltips are on by default on a desktop.
    analyticsSessionActivateHandler();
}

void AppEventHandler::addedToStage() {
    logStep(QStringLiteral("addedToStage"));
    LocalStore* store = rzstore();
    // The quality is "low" until one has been saved in the store.
    QString quality = QStringLiteral("low");
    if (store->contains(AP::KEY_SAVED_QUALITY)) quality = store->value(AP::KEY_SAVED_QUALITY).toString();
    if (g_app) g_app->setStageQuality(quality);

    QScreen* screen = QGuiApplication::primaryScreen();
    // The usable area of the screen, without task bars and the like; it bounds the restored window
    // further down. With no screen object, the whole screen size from the origin stands in.
    const QRect visible = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), Runtime::screenSize());
    calculateScreenDimensionsForPageRasters();

    if (C::isDesktop() && g_app) {
        // The application widget is the window: window and stage resizes lay
        // it out by themselves, only the closing needs a listener.
        const QString watcherName = QStringLiteral("windowCloseWatcher");
        // The watcher is found again by its object name among the direct children, so running this
        // step twice does not install a second event filter.
        if (!g_app->findChild<QObject*>(watcherName, Qt::FindDirectChildrenOnly)) {
            auto* watcher = new WindowCloseWatcher(g_app);
            watcher->setObjectName(watcherName);
            WindowCloseWatcher::AppEventHandlerCloseHook = &onNativeWindowClosing;
            g_app->installEventFilter(watcher);
        }
        const QVariantMap stored = store->value(AP::KEY_WINDOW_DIMENSIONS).toMap();
        // Nothing is stored before the first close, and an entry with a zero or missing width or
        // height is ignored, so the window then keeps the geometry it has.
        if (!stored.isEmpty()) {
            const QRect bounds(stored.value("x").toInt(), stored.value("y").toInt(), stored.value("width").toInt(),
                               stored.value("height").toInt());
            if (bounds.width() > 0 && bounds.height() > 0) g_app->setGeometry(restoredWindowBounds(bounds, visible));
        }
    }
}

void AppEventHandler::applicationCompleteHandler() { logStep(QStringLiteral("applicationCompleteHandler")); }

// The size is clamped first, then the corner decides the place. With a usable area of 1920x1040 at
// the origin, stored bounds of 2500x800 at (100, 100) give 1920x800 at (100, 100). Stored bounds
// of 1200x800 at (3000, 50), perhaps from a screen since unplugged, have their corner outside and
// are centred at (360, 120). Only the corner is tested, so a window may still reach past the right
// or bottom edge.
QRect AppEventHandler::restoredWindowBounds(const QRect& stored, const QRect& visible) {
    const int w = std::min(visible.width(), stored.width());
    const int h = std::min(visible.height(), stored.height());
    if (visible.contains(stored.topLeft())) return QRect(stored.x(), stored.y(), w, h);
    // Centred by the (clamped) size, counted from the screen's origin.
    return QRect((visible.width() - w) / 2, (visible.height() - h) / 2, w, h);
}

// Called by the close watcher while the window still has its geometry. The keys written here are
// the ones addedToStage() reads back.
void AppEventHandler::onNativeWindowClosing() {
    if (!g_app) return;
    const QRect g = g_app->geometry();
    LocalStore* store = rzstore();
    store->setValue(AP::KEY_WINDOW_DIMENSIONS,
                    QVariantMap{{"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}});
    // Written out at once, because the process may end right after the window closes.
    store->flush();
}

// Swaps the sides only when the width is the larger: 2880x1800 becomes 1800x2880, while a square
// or upright size is returned unchanged.
QSize AppEventHandler::portraitSize(const QSize& s) {
    return s.width() > s.height() ? QSize(s.height(), s.width()) : s;
}

void AppEventHandler::calculateScreenDimensionsForPageRasters() {
    LocalStore* store = rzstore();
    // Keeps the stored page size and the preview workers' page size in step; each measuring path
    // below ends here. It is captured by value in the resize listener, which runs after this
    // function has returned.
    auto storeSize = [store](const QSize& s) {
        store->setValue(AP::KEY_PORTRAIT_STAGE_WIDTH, s.width());
        store->setValue(AP::KEY_PORTRAIT_STAGE_HEIGHT, s.height());
        SwfWorkerManager::instance()->setPageSize(s);
    };
    if (C::isDesktop()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // The screen size is in logical pixels, so the device pixel ratio turns it into physical
        // ones: 1440x900 at a ratio of 2 gives 2880x1800, stored as 1800x2880.
        const QSize resolution = screen ? screen->size() * screen->devicePixelRatio() : Runtime::screenSize();
        storeSize(portraitSize(resolution));
        return;
    }
    if (!g_app) return;
    const QSize stage = g_app->size();
    if (stage.width() > stage.height()) {
        // Turn to portrait once and measure at the resize that follows.
        auto id = std::make_shared<int>(0);
        *id = g_app->stageResized.add([id, storeSize](const QSize& s) {
            // Removes itself at the first resize, so later rotations do not measure again. The
            // number is held in a shared pointer because add() returns it only after the lambda
            // has been built.
            g_app->stageResized.remove(*id);
            storeSize(s);
            // Lifts the portrait lock that was needed for the measurement, so the device may
            // rotate again.
            g_app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Any);
        }, g_app);
        // Requested after the listener is in place, so a resize raised during this call is not
        // missed.
        g_app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Portrait);
    } else {
        storeSize(stage);
    }
}

// Both sides must be under 5 inches, which comes down to the longer one. A usable area of
// 1920x1080 at 440 dpi is about 4.4 inches long and counts as a phone; 2400x1080 at the same
// density is about 5.5 inches and does not. An unknown density (zero or less) also counts as no
// phone, which avoids a division by zero.
bool AppEventHandler::isPhoneScreen(const QSize& usable, double dpi) {
    if (dpi <= 0) return false;
    const double longSide = std::max(usable.width(), usable.height()) / dpi;
    const double shortSide = std::min(usable.width(), usable.height()) / dpi;
    return !(longSide >= 5 || shortSide >= 5);
}

void AppEventHandler::determineIfPhone() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Physical pixels, to match a density that is counted in physical dots per inch.
    const QSize usable = screen ? screen->availableGeometry().size() * screen->devicePixelRatio() : Runtime::screenSize();
    // An unreported density is replaced by 160, so the zero case of isPhoneScreen() is not reached
    // from here.
    const double dpi = Runtime::screenDpi() > 0 ? Runtime::screenDpi() : 160;
    AP::i()->isPhone.set(isPhoneScreen(usable, dpi));
    AP::i()->deviceTypeSet = true;
}

void AppEventHandler::networkChangeHandler() {
    // There may be no monitor yet, in which case a network change is ignored.
    if (auto* monitor = AP::i()->pubServerReachability.get()) {
        Log::info(TAG, QStringLiteral("Testing pubserver reachability"));
        monitor->testConnectivity();
    }
}

void AppEventHandler::loadCustomStrings() {
    const QString path = QDir(AP::i()->assetsDir)
                             .filePath(QStringLiteral("locale/") + RM::locale() + QStringLiteral("/LocalizedStrings.properties"));
    // A missing file is the normal case for an application without overrides, so it returns
    // without a warning; the warning below is for a file that exists but cannot be used.
    if (AP::i()->assetsDir.isEmpty() || !QFileInfo::exists(path)) return;
    QFile f(path);
    // The size is checked before the file is opened, so an oversized file is never read into
    // memory.
    if (f.size() > AppPropsLocalization::MAX_ENTRY_BYTES || !f.open(QIODevice::ReadOnly)) {
        Log::warn(TAG, QStringLiteral("onCustomStringsLoadIoError() %1").arg(f.errorString()));
        return;
    }
    AppPropsLocalization::updateWithCustomStrings(QString::fromUtf8(f.readAll()));
}

// ---------------------------------------------------------------- activation

void AppEventHandler::activateHandler() {
    logStep(QStringLiteral("activateHandler"));
    // Asked for on every activation. The analytics step at the end of this handler waits until the
    // properties have been set.
    AP::i()->getAppProperties();
    // An optional hook: with nothing installed, activation goes on without a position fix.
    if (requestPositionFix) requestPositionFix();
    Pubstore::i()->checkAutoDelete();
    loadCustomStrings();
    analyticsSessionActivateHandler();
}

void AppEventHandler::deactivateHandler() {
    logStep(QStringLiteral("deactivateHandler"));
    analyticsSessionDeactivateHandler();
}

Timer* AppEventHandler::analyticsSessionResetTimer() { return g_sessionEndTimer; }
bool AppEventHandler::flurryInSession() { return g_flurryInSession; }

void AppEventHandler::analyticsSessionActivateHandler() {
    // Returning within the 5000 ms delay finds the timer still pending, for instance after a 3
    // second look at another application, and drops it, so onAnalyticsSessionResetTimerComplete()
    // does not run.
    if (g_sessionEndTimer) {  // the sessions it would have ended go on
        Timer* t = g_sessionEndTimer;
        // Cleared before the timer is stopped, so a completion that still arrives no longer
        // matches and ends nothing. deleteLater() leaves the object valid until control is back in
        // the event loop.
        g_sessionEndTimer = nullptr;
        t->stop();
        t->deleteLater();
        Log::info(TAG, QStringLiteral("Pending end of the analytics sessions cancelled"));
    }
    AP* ap = AP::i();
    if (!ap->appPropertiesSet) {
        // Tries again every 1000 ms until the app properties are there. If they arrive 2.5 seconds
        // after the first call, the sessions open at about 3 seconds. The in-session flag is left
        // as it is while waiting.
        Timer::once(SESSION_RETRY_MS, ap, [] { analyticsSessionActivateHandler(); });
        return;
    }
    g_flurryInSession = true;
    Log::info(TAG, QStringLiteral("Analytics sessions opened"));
    AnalyticsEvent::startSession();
}

void AppEventHandler::analyticsSessionDeactivateHandler() {
    if (g_sessionEndTimer) {  // a second deactivation keeps one pending end
        g_sessionEndTimer->stop();
        g_sessionEndTimer->deleteLater();
    }
    // Runs once and belongs to the AP object. The end is delayed so that a short absence does not
    // split one use of the application into two sessions.
    auto* t = new Timer(SESSION_END_DELAY_MS, 1, AP::i());
    g_sessionEndTimer = t;
    t->complete.add([t] {
        // A timer that was cancelled or replaced after it was started is no longer the pending one
        // and must not end the sessions that go on.
        if (g_sessionEndTimer != t) return;
        g_sessionEndTimer = nullptr;
        // Deletion is deferred because the timer is still emitting the signal that called this
        // lambda.
        t->deleteLater();
        onAnalyticsSessionResetTimerComplete();
    }, t);
    t->start();
}

void AppEventHandler::onAnalyticsSessionResetTimerComplete() {
    g_flurryInSession = false;
    Log::info(TAG, QStringLiteral("Analytics sessions ended"));
    AnalyticsEvent::endSession();
}

// ---------------------------------------------------------------- notifications

void AppEventHandler::notificationHandler(const LocalNotification& n, bool inForeground, bool startedApp) {
    Log::info(TAG, QStringLiteral("notificationHandler %1 %2 startedApp=%3")
                       .arg(n.alert, inForeground ? QStringLiteral("foreground") : QStringLiteral("background"))
                       .arg(startedApp));
    Log::info(TAG, n.payload);
    // Notices that come in the background end with the log entry; only foreground ones are shown,
    // as an alert built from the payload.
    if (!inForeground) return;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(n.payload.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        Log::reportUncaught(QStringLiteral("notification payload is no JSON object: ") + err.errorString());
        return;
    }
    // Missing or non-string fields read as empty strings, so a payload such as {"message": "New
    // issue"} shows an alert with an empty title.
    C::showAlert(doc.object().value("message").toString(), doc.object().value("title").toString());
}

void AppEventHandler::actionHandler(const QString& actionId, const LocalNotification& n) {
    Log::info(TAG, QStringLiteral("actionHandler %1 %2").arg(actionId, n.payload));
}

void AppEventHandler::groupSelectedHandler(const QString& groupId) {
    Log::info(TAG, QStringLiteral("groupSelectedHandler %1").arg(groupId));
}

// Runs once when the routing is set up and again whenever the authorisation changes. A question is
// put only while the status is undecided; a denial is accepted without asking again.
void AppEventHandler::authorizationStatusHandler() {
    LocalNotifications* service = LocalNotifications::instance();
    if (!service) return;
    switch (service->authorisationStatus()) {
    case LocalNotifications::Authorisation::Authorised:
        Log::info(TAG, QStringLiteral("Local notifications authorised"));
        break;
    case LocalNotifications::Authorisation::NotDetermined: {
        auto* question = new SimpleConfirm;
        question->titleText.set(RM::s(QStringLiteral("notifications.request.title")));
        question->messageText.set(RM::s(QStringLiteral("notifications.request.message")));
        // The system's own request follows only after the user agrees here. Declining leaves the
        // status undecided, so the question can come back the next time this handler runs.
        question->closed.add([](bool commit, const QVariant&) {
            if (commit && LocalNotifications::instance()) LocalNotifications::instance()->requestAuthorisation();
        });
        question->open(nullptr, true);
        PopUpManager::centerPopUp(question);
        break;
    }
    case LocalNotifications::Authorisation::Denied:
        break;
    }
}

void AppEventHandler::gotoStore() { openUrl(QUrl(AP::i()->appPlaystoreLink)); }

void AppEventHandler::checkForForceUpgrade() {
    const AP* ap = AP::i();
    // Only a version below the minimum, reported as -1, leads to the alert; an equal or newer one
    // does nothing.
    if (Version(ap->appVersion).compareTo(Version(ap->minimumVersionAllowed)) == -1) killAppForUpgrade();
}

void AppEventHandler::killAppForUpgrade() {
    C::appKillAlert(AP::i()->minumumVersionMessage, QString(), [] { gotoStore(); });
}

// ---------------------------------------------------------------- routing

void AppEventHandler::registerRequestListeners() {
    // Without an application nothing is registered and the flag stays down, so a later call can
    // still succeed. Once it is up, further calls add no duplicates, which would push the same
    // view twice.
    if (!g_app || g_listenersRegistered) return;
    g_listenersRegistered = true;
    QObject* app = g_app;
    listen(app, PubEvent::SHOW_PUB_DETAILS, &onShowPubDetails, app);
    listen(app, ContainerEvent::SHOW_CONTAINER, &onShowCategory, app);
    listen(app, AppBar::SHOW_LIBRARY, &onShowLibrary, app);
    listen(app, ShowUrlEvent::SHOW_URL, &onShowUrl, app);
    listen(app, PubEvent::VIEW, &pushPubView, app);
    listen(app, C::POP_VIEW, &onPopView, app);
    listen(app, ShowHelpEvent::SHOW_HELP, &onShowHelp, app);
    listen(app, C::SHOW_USER_LOGIN, &onShowUserLogin, app);
    listen(app, AppBar::INFOBUTTON_CLICKED, &onInfoButtonClicked, app);
    listen(app, ShowGalleryEvent::SHOW_GALLERY, &onShowGallery, app);
    // The request's type is checked although the event name already matches, because any Event
    // object can carry that name.
    listen(app, OpenExternalEvent::OPEN_EXTERNAL, [](Event& e) {
        if (auto* request = dynamic_cast<OpenExternalEvent*>(&e)) openUrl(request->url);
    }, app);
    // The app bar's downloads and settings buttons open these callouts.
    AppBar::makeDownloadsCallout = [] { return new DownloadsCallout; };
    AppBar::makeSettingsCallout = [] { return new SettingsCallout; };
    AppBar::makeBookshelfSettingsCallout = [] { return new BookshelfSettingsCallout; };
}

ViewNavigator* AppEventHandler::getNavigator() { return g_app ? g_app->activeNavigator() : nullptr; }

void AppEventHandler::onShowPubDetails(Event& e) {
    e.stopPropagation();
    auto* request = dynamic_cast<PubEvent*>(&e);
    auto* popup = new PublicationDetails;
    // Null when the request is not a PubEvent; the popup is opened all the same.
    popup->pub = request ? request->pub : nullptr;
    // The popup lies in the stage, so its requests would also bubble to the
    // application: the handlers here stop them after handling.
    listen(popup, PubEvent::VIEW, [](Event& ev) {
        ev.stopPropagation();
        if (auto* pe = dynamic_cast<PubEvent*>(&ev)) openPublication(pe->pub);
    }, popup);
    listen(popup, PubEvent::DOWNLOAD_PUB, [](Event& ev) {
        ev.stopPropagation();
        if (auto* pe = dynamic_cast<PubEvent*>(&ev)) DownloadManager::i()->downloadPub(pe->pub);
    }, popup);
    // Weak, so the closed handler can tell whether the popup still exists before it takes the
    // listeners off.
    QPointer<PublicationDetails> guard = popup;
    popup->closed.add([guard](bool commit, const QVariant& data) {
        if (guard) {
            EventDispatcher::of(guard)->removeEventListeners(PubEvent::VIEW, guard);
            EventDispatcher::of(guard)->removeEventListeners(PubEvent::DOWNLOAD_PUB, guard);
        }
        if (C::isAndroid()) hideScrim();
        // The popup hands back an event only for some outcomes. A dismissal, or data of another
        // kind, ends here.
        if (!commit || !data.canConvert<std::shared_ptr<PubEvent>>()) return;
        auto deleted = data.value<std::shared_ptr<PubEvent>>();
        // A deletion is the one outcome passed on. It is dispatched from the application object as
        // a clone, so the event held in the popup's data is not the one being delivered.
        if (!deleted || deleted->type() != PubEvent::PUB_DELETED || !g_app) return;
        auto copy = deleted->clone();
        EventDispatcher::dispatch(g_app, *copy);
    });
    popup->open(nullptr, true);
    if (C::isAndroid()) showScrim();
}

void AppEventHandler::onShowCategory(Event& e) {
    e.stopPropagation();
    auto* request = dynamic_cast<ContainerEvent*>(&e);
    if (!request) return;
    push(new StoreView, QVariantMap{{QStringLiteral("selectedContainerId"), request->containerId}});
}

void AppEventHandler::onShowLibrary(Event&) { push(new BookshelfView); }

void AppEventHandler::onShowUrl(Event& e) {
    auto* request = dynamic_cast<ShowUrlEvent*>(&e);
    if (!request || request->url.isEmpty()) {
        Log::reportUncaught(QStringLiteral("showUrl request without a URL"));
        return;
    }
    // Telephone links go to the system, since a number such as "tel:12345" is for the dialler and
    // not a page the in-app view could load.
    if (request->url.startsWith(QStringLiteral("tel"))) {
        openUrl(QUrl(request->url));
        return;
    }
    UrlView::pushOnto(getNavigator(), request->url, request->isPageText);
}

void AppEventHandler::pushPubView(Event& e) {
    if (auto* request = dynamic_cast<PubEvent*>(&e)) openPublication(request->pub);
}

void AppEventHandler::onPopView(Event&) {
    if (ViewNavigator* nav = getNavigator()) nav->popView();
}

void AppEventHandler::onShowHelp(Event&) {
    const QDir help(Runtime::storagePath(QStringLiteral("help")));
    // The help view is opened only if at least one of the two start pages is in storage; otherwise
    // the request is dropped silently.
    if (!help.exists(QStringLiteral("index_android.html")) && !help.exists(QStringLiteral("index.html"))) return;
    push(new HomeView, QStringLiteral("help"), QStringLiteral("slideup"), ViewTransition::slideUpCover());
}

void AppEventHandler::onShowUserLogin(Event&) {
    auto* popup = new UserLoginPopup;
    // The scrim goes away however the popup was closed, so neither a login nor a cancel leaves the
    // view covered.
    popup->closed.add([](bool, const QVariant&) {
        if (C::isAndroid()) hideScrim();
    });
    popup->open(nullptr, true);
    PopUpManager::centerPopUp(popup);
    if (C::isAndroid()) showScrim();
}

void AppEventHandler::onInfoButtonClicked(Event&) {
    push(new HomeView, QStringLiteral("home"), QStringLiteral("slideup"), ViewTransition::slideUpCover());
}

void AppEventHandler::onShowGallery(Event& e) {
    auto* request = dynamic_cast<ShowGalleryEvent*>(&e);
    if (!request) return;
    SSView::pushOnto(getNavigator(), request->isArabic, request->asset, request->slideNumber, request->markupModel);
}

void AppEventHandler::openPublication(const std::shared_ptr<PublicationModel>& pub) {
    AnalyticsEvent::bookshelfIssueSelected(pub);
    // Popups and the scrim are cleared before the viewer is pushed: requests can come from the
    // details popup, which would otherwise stay above the publication.
    C::closeAllPopups();
    if (C::isAndroid()) hideScrim();
    AP* ap = AP::i();
    ap->viewingPublication = true;
    bool forcePortrait = false;
    // The portrait lock is for phones only. A null publication or one without a periodical id
    // skips the lookup and is opened without a lock.
    if (ap->isPhone.get() && pub && !pub->periodical_id().isEmpty()) {
        const QJsonValue entry = ap->periodical_props.value(pub->periodical_id());
        // Only the JSON string "true" counts; the JSON boolean true, like a missing entry, leaves
        // the orientation free.
        forcePortrait = entry.isObject() && entry.toObject().value(QStringLiteral("force_portrait")).isString() &&
                        entry.toObject().value(QStringLiteral("force_portrait")).toString() == QStringLiteral("true");
    }
    if (!g_app) return;
    if (forcePortrait) {
        // Turned off before the size is looked at, so the device cannot rotate away from portrait
        // while the publication is open.
        g_app->setAutoOrients(false);
        // A stage that is already upright needs no turn and would give no resize to wait for, so
        // it falls through to pushViewer() directly.
        if (g_app->width() > g_app->height()) {
            auto id = std::make_shared<int>(0);
            *id = g_app->stageResized.add([id, pub](const QSize&) {
                // The viewer is created only after the turn, so it is laid out at the portrait
                // size from the start. Removing the listener keeps later resizes from pushing a
                // second viewer.
                g_app->stageResized.remove(*id);
                pushViewer(pub);
            }, g_app);
            g_app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Portrait);
            return;
        }
    } else {
        // Undoes a lock that an earlier publication may have left behind.
        g_app->setAutoOrients(true);
        g_app->setAspectRatio(TabbedViewNavigatorApplication::AspectRatio::Any);
    }
    pushViewer(pub);
}

void AppEventHandler::pushViewer(const std::shared_ptr<PublicationModel>& pub) {
    auto* viewer = new Pubview(nullptr, SwfWorkerManager::instance());
    // The desktop HTML panel shows bundles in a web view.
    viewer->setHtmlPanelFactory([](QWidget* parent) { return new WebViewContainer(parent); });
    // The publication travels as the view's data. Without a navigator, push() deletes the viewer
    // again.
    push(viewer, QVariant::fromValue(pub));
}

void AppEventHandler::onTabChanged(int oldIndex, int newIndex) {
    styleTabs(oldIndex, newIndex);
    if (!g_app) return;
    // Coming to a tab whose active view is a store clears its search; other views, and a store
    // without a toolbar, are left alone.
    if (ViewNavigator* nav = g_app->navigatorAt(newIndex))
        if (auto* store = qobject_cast<StoreView*>(nav->activeView()); store && store->toolbar)
            store->toolbar->clearSearch();
}

void AppEventHandler::styleTabs(int, int newIndex) {
    if (!g_app) return;
    // The selected tab's icon in the brand colour as it reads on the
    // selected tab, the same colour as its label.
    const quint32 brand = FolarioTabBarButtonSkinBase::selectedAccent();
    const bool dark = AP::i()->usingDarkTheme;
    // An offset this large drives each channel to its limit whatever the icon's colour was: white
    // in the dark theme, black in the light one. Styling the same icon again therefore always
    // starts from a known colour.
    const int base = dark ? 255 : -255;
    int r = C::extractRed(brand), g = C::extractGreen(brand), b = C::extractBlue(brand);
    if (dark) {
        // In the dark theme the brand colour is reached from white: a red of 200 becomes an offset
        // of -55, and 255 - 55 gives 200. In the light theme the icon is black, so the offset is
        // 200 itself.
        r -= 255;
        g -= 255;
        b -= 255;
    }
    // Channel offsets with clamping, alpha kept: the icon skins' colour transform.
    auto shift = [](QImage* img, int dr, int dg, int db) {
        if (!img || img->isNull()) return;
        ColorTransform t;
        t.redOffset = dr;
        t.greenOffset = dg;
        t.blueOffset = db;
        *img = t.apply(*img);
    };
    const auto navs = g_app->navigators();
    for (int i = 0; i < navs.size(); ++i) {
        MultiDpiImageSource* icon = navs[i]->icon();
        if (!icon) continue;
        QImage* img = icon->imageFor();
        // The order matters: every icon is first flattened to white or black, then the selected
        // one is moved on to the brand colour. Both steps change the icon's image in place, so
        // notifyChanged() has to follow.
        shift(img, base, base, base);
        if (i == newIndex) shift(img, r, g, b);
        icon->notifyChanged();
    }
}

Scrim* AppEventHandler::scrim() {
    if (!g_scrim) g_scrim = new Scrim;
    return g_scrim;
}

// One scrim serves all views and moves to whichever is active. Without an active view nothing is
// shown.
void AppEventHandler::showScrim() {
    ViewNavigator* nav = getNavigator();
    View* view = nav ? nav->activeView() : nullptr;
    if (!view) return;
    Scrim* s = scrim();
    // Changing a widget's parent hides it, so show() has to come after this; raise() then puts it
    // above the view's other children.
    if (s->parentWidget() != view) s->setParent(view);
    s->fitToStage();
    s->show();
    s->raise();
}

void AppEventHandler::hideScrim() {
    if (!g_scrim || !g_scrim->parentWidget()) return;
    g_scrim->hide();
    // Detached so that the scrim is not destroyed along with the view it covered and can be used
    // again. A scrim without a parent counts as hidden, which makes a repeated call harmless.
    g_scrim->setParent(nullptr);
}

void AppEventHandler::resetForTests() {
    // The timer is only scheduled for deletion; clearing the pointer next makes its completion
    // handler ignore a late firing.
    if (g_sessionEndTimer) g_sessionEndTimer->deleteLater();
    g_sessionEndTimer = nullptr;
    g_flurryInSession = false;
    if (g_scrim) g_scrim->deleteLater();
    g_scrim = nullptr;
    g_listenersRegistered = false;
    requestPositionFix = nullptr;
    openExternal = nullptr;
}
