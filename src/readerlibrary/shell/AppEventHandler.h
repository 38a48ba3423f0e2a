#pragma once
// The application event handler: the application object hands it every
// lifecycle event (start-up steps, activation, deactivation), and it routes
// the bubbling requests for screens and popups that reach the application
// object to the navigator of the selected tab or to a popup.
//
//   AppEventHandler::setApplication(app);             // before start()
//   app->preinitialize.add(&AppEventHandler::preinitializeHandler);
//   ...
//   // anywhere below the application:
//   ShowUrlEvent e(ShowUrlEvent::SHOW_URL, "https://example.org");
//   dispatchEvent(someWidget, e);                      // pushes UrlView
//
// A class of static operations with static state; UI thread only.
#include "platform/core/Signal.h"
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class Event;
class Popup;
class PublicationModel;
class Scrim;
class TabbedViewNavigatorApplication;
class Timer;
class ViewNavigator;
struct LocalNotification;

class AppEventHandler {
public:
    AppEventHandler() = delete;
    static inline const QString TAG = QStringLiteral("AppEventHandler");

    static constexpr int SESSION_END_DELAY_MS = 5000;
    static constexpr int SESSION_RETRY_MS = 1000;

    static void setApplication(TabbedViewNavigatorApplication* app);
    static TabbedViewNavigatorApplication* application();
    // Connects every lifecycle signal of the application and the runtime's
    // activation and deactivation to the handlers below.
    static void connectLifecycle(TabbedViewNavigatorApplication* app);

    // ---- Lifecycle ----
    static void preinitializeHandler();
    static void initializeHandler();
    static void creationCompleteHandler();
    static void addedToStage();
    static void applicationCompleteHandler();
    static void activateHandler();
    static void deactivateHandler();

    static void analyticsSessionActivateHandler();
    static void analyticsSessionDeactivateHandler();
    // The pending end of the analytics sessions, or nullptr.
    static Timer* analyticsSessionResetTimer();
    // True while the analytics sessions are open (between a session start
    // and the end that follows a deactivation).
    static bool flurryInSession();

    // Listens, once per process, to what the services ask the shell to
    // present: the scrim, the local notifications set up after an account
    // file was applied (Android), the links of tapped push messages.
    static void listenToServices();
    // Routes the local-notification service's notices to the handlers below;
    // the listeners live as long as context.
    static void routeNotifications(QObject* context);
    // Opens a pushed link: in the customer look on the first tab's home
    // view, else in the in-app browser over the active view.
    static void openPushLink(const QString& link);

    // Local notifications (registered by the account-file step on Android).
    static void notificationHandler(const LocalNotification& n, bool inForeground, bool startedApp = false);
    static void actionHandler(const QString& actionId, const LocalNotification& n);
    static void groupSelectedHandler(const QString& groupId);
    static void authorizationStatusHandler();

    static void gotoStore();
    // Compares the running version with the minimum allowed one; not called
    // by start-up or activation.
    static void checkForForceUpgrade();

    // Reads the assets' "locale/<locale>/LocalizedStrings.properties" and
    // applies it as string overrides; nothing when the file is missing.
    static void loadCustomStrings();
    // Phone when the longer side of the usable screen is under 5 inches.
    static bool isPhoneScreen(const QSize& usablePixels, double dpi);
    // The portrait page-raster size for a screen or stage size.
    static QSize portraitSize(const QSize& pixels);
    // Where the main window goes: the stored bounds clamped to the usable
    // area, at the stored corner when the area holds it, else centred.
    static QRect restoredWindowBounds(const QRect& stored, const QRect& visible);

    // ---- Routing ----
    static ViewNavigator* getNavigator();
    static void openPublication(const std::shared_ptr<PublicationModel>& pub);
    static void styleTabs(int oldIndex, int newIndex);
    static void showScrim();
    static void hideScrim();
    static Scrim* scrim();

    // Parts of the reader not built in the shell hook in here.
    static inline std::function<void()> requestPositionFix;     // one position fix for the zones
    // Hands a URL to the system (telephone links, the store link).
    static inline std::function<void(const QUrl&)> openExternal;

    // Back to the initial state (tests); listeners on the application stay.
    static void resetForTests();

private:
    static void registerRequestListeners();
    static void onShowPubDetails(Event& e);
    static void onShowCategory(Event& e);
    static void onShowLibrary(Event& e);
    static void onShowUrl(Event& e);
    static void pushPubView(Event& e);
    static void onPopView(Event& e);
    static void onShowHelp(Event& e);
    static void onShowUserLogin(Event& e);
    static void onInfoButtonClicked(Event& e);
    static void onShowGallery(Event& e);
    static void onTabChanged(int oldIndex, int newIndex);
    static void pushViewer(const std::shared_ptr<PublicationModel>& pub);
    static void networkChangeHandler();
    static void determineIfPhone();
    static void calculateScreenDimensionsForPageRasters();
    static void onNativeWindowClosing();
    static void onAnalyticsSessionResetTimerComplete();
    static void killAppForUpgrade();
    static void logStep(const QString& name);
};
