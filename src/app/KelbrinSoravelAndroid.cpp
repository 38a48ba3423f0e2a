/*
 * Assembles the main window: the constructor sets background, splash and tab bar skin, adds the
 * four tabs through addTab(), then subscribes to colour changes and hands itself to
 * AppEventHandler. Changes of theme reach the bar on two paths: a new skin when the account file
 * is parsed, and refreshTabColours() when a colour changes. Tab texts follow the resource bundle
 * through a binding made for each tab. followRuntimeEvents() is a separate step, which main()
 * takes before start().
 */
#include "app/KelbrinSoravelAndroid.h"
#include "readerlibrary/assets/Assets.h"
#include "platform/ui/Density.h"
#include "platform/ui/FirstFrame.h"
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/skins/FolarioTabBarSkin.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "platform/ui/ResourceManager.h"
#include "platform/core/Runtime.h"
#include "app/SplashScreens.h"
#include "platform/ui/StyleManager.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/pubstore/web/HomeView.h"
#include "readerlibrary/pubstore/web/PortalView.h"
#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/core/Log.h"
#include <QDir>
#include <QGuiApplication>
#include <QNetworkInformation>

KelbrinSoravelAndroid::KelbrinSoravelAndroid(QWidget* parent)
    : TabbedViewNavigatorApplication(parent), m_services(std::make_unique<ReaderServices>()) {
    setObjectName(QStringLiteral("KelbrinSoravelAndroid"));
    Density::setApplicationDpi(APPLICATION_DPI);
    StyleManager::setStyle(QStringLiteral("global"), QStringLiteral("backgroundColor"), BACKGROUND_COLOR);
    // Qt fills the widget with its palette's Window colour only while auto-fill is on, so the
    // palette change below needs this flag.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(BACKGROUND_COLOR));
    setPalette(pal);
    setSplash(std::make_unique<SplashScreens>(), SPLASH_MINIMUM_MS);
    tabBar()->setSkin(std::make_unique<FolarioTabBarSkin>());
    // The tab skins choose their theme pictures when made: once the account
    // file has chosen the theme, the bar is skinned again in that theme.
    AP::i()->onAppXmlParsed.add([this] { tabBar()->setSkin(std::make_unique<FolarioTabBarSkin>()); }, this);

    navHome = addTab(QStringLiteral("main.tab.home"), QStringLiteral("home"), [] { return new HomeView; },
                     QStringLiteral("home"));
    navStoreView = addTab(QStringLiteral("main.tab.store"), QStringLiteral("store"), [] { return new StoreView; });
    navLibraryView = addTab(QStringLiteral("main.tab.library"), QStringLiteral("library"), [] { return new BookshelfView; });
    navPortalView = addTab(QStringLiteral("main.tab.portal"), QStringLiteral("portal"), [] { return new PortalView; });

    listen(Colors::staticEventDispatcher(), PropertyChangeEvent::Type, [this](Event&) { refreshTabColours(); }, this);
    AppEventHandler::connectLifecycle(this);
}

KelbrinSoravelAndroid::~KelbrinSoravelAndroid() = default;

void KelbrinSoravelAndroid::followRuntimeEvents() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState s) {
        GuardedApplication::runGuarded([s] {
            // Every state but active counts as deactivation, yet it is fired only while the
            // runtime is still active: going from inactive on to hidden does not fire it twice
            // once the runtime has left its active state.
            if (s == Qt::ApplicationActive) Runtime::fireActivate();
            else if (Runtime::isActive()) Runtime::fireDeactivate();
        });
    });
    // QNetworkInformation::instance() is null until a backend has been loaded, so the connection
    // is made only after a successful load.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [] { GuardedApplication::runGuarded([] { Runtime::fireNetworkChange(); }); });
    } else {
        Log::info(QStringLiteral("Kelbrin"), QStringLiteral("No network-information backend; network changes are not watched"));
    }
}

// The tab pictures of the icon catalogue, white glyphs tinted by the tab skins.
MultiDpiImageSource* KelbrinSoravelAndroid::tabIcon(const QString& name) {
    if (name == QLatin1String("home")) return Assets::homeMulti();
    if (name == QLatin1String("store")) return Assets::storeMulti();
    if (name == QLatin1String("library")) return Assets::bookshelfMulti();
    // Any other name, "portal" among them, ends here, so a mistyped name also gives the portal
    // picture.
    return Assets::portalMulti();
}

ViewNavigator* KelbrinSoravelAndroid::addTab(const QString& labelKey, const QString& iconName,
                                             ViewNavigator::ViewFactory first, const QVariant& firstData) {
    auto* nav = new ViewNavigator;
    nav->setObjectName(iconName);
    nav->setLabel(RM::s(labelKey));
    nav->setIcon(tabIcon(iconName));
    // The tab's first view (a web view starts the web engine) is made once
    // the window's first frame is on screen, when start-up holds it.
    FirstFrame::later(nav, [nav, first = std::move(first), firstData] { nav->setFirstView(first, firstData); });
    addNavigator(nav);
    // Taken after addNavigator(), so the newest tab is the last one: the first tab gets 1 - 1 = 0.
    // The text binding keeps this number, which therefore holds only while tabs are neither
    // removed nor reordered.
    const int index = int(navigators().size()) - 1;
    ResourceManager::instance().bindText(nav, RM::BUNDLE, labelKey, [this, index](const QString& text) {
        tabBar()->setTabText(index, text);
    });
    return nav;
}

// Commits each button's present state again although it has not changed, so that a skin that picks
// its colours in commitCurrentState() reads the new ones; the repaints then show them.
void KelbrinSoravelAndroid::refreshTabColours() {
    for (int i = 0; i < tabBar()->count(); ++i)
        if (auto* b = tabBar()->button(i)) b->skin()->commitCurrentState();
    tabBar()->update();
    update();
}
