#pragma once
// A tabbed view-navigator application: the stage (the main window) with one
// ViewNavigator per tab above a tab bar, the popup layer over both, a splash
// picture shown at launch for a minimum time, and the lifecycle signals of
// the start-up.
//
//   app->addNavigator(nav);                 // one tab per navigator
//   app->setSplash(std::make_unique<MyChooser>(), 2000);
//   app->preinitialize.add([] { ... });
//   app->start();                           // shows the window, runs the steps
//
// Start-up: start() shows the splash at once, then, on the next turn of the
// event loop, dispatches preinitialize, initialize, creationComplete,
// addedToStage and applicationComplete; the splash goes when the minimum time
// is over (splashRemoved).
//
// The back key (Qt::Key_Back, and Escape on a desktop keyboard) goes to the
// topmost popup, else to the active view, else pops the active navigator.
// The tab bar hides while the active view does not want it.
#include "platform/core/Signal.h"
#include "platform/ui/SplashScreen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/ViewNavigator.h"
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QStackedWidget;

class TabbedViewNavigatorApplication : public QWidget {
    Q_OBJECT
public:
    explicit TabbedViewNavigatorApplication(QWidget* parent = nullptr);
    ~TabbedViewNavigatorApplication() override;

    // The most recently made application, or nullptr.
    static TabbedViewNavigatorApplication* instance();

    void addNavigator(ViewNavigator* navigator);
    QList<ViewNavigator*> navigators() const { return m_navigators; }
    ViewNavigator* navigatorAt(int index) const { return m_navigators.value(index); }
    ViewNavigator* activeNavigator() const;

    TabBar* tabBar() const { return m_tabBar; }
    int selectedIndex() const;
    void setSelectedIndex(int index);
    bool isTabBarVisible() const;
    // The application's own wish; the active view's wish also applies.
    void setTabBarVisible(bool visible);

    // Splash and start-up.
    void setSplash(std::unique_ptr<SplashImageChooser> chooser, int minimumMs);
    int splashMinimumTime() const { return m_splashMinimum; }
    bool isSplashShowing() const { return m_splash != nullptr; }
    void start();
    bool isStarted() const { return m_started; }

    Signal<> preinitialize;
    Signal<> initialize;
    Signal<> creationComplete;
    Signal<> addedToStage;
    Signal<> applicationComplete;
    Signal<> splashRemoved;
    Signal<const QSize&> stageResized;
    // Key presses on the stage, before views and controls (capture phase).
    // A listener that accepts the event stops it.
    Signal<QKeyEvent*> stageKeyDown;

    // Stage drawing quality: "low", "medium", "high" or "best".
    QString stageQuality() const { return m_quality; }
    void setStageQuality(const QString& quality);

    // Orientation control. On a desktop a request for portrait turns a
    // landscape window to portrait by swapping its sides.
    bool autoOrients() const { return m_autoOrients; }
    void setAutoOrients(bool v) { m_autoOrients = v; }
    enum class AspectRatio { Any, Portrait, Landscape };
    void setAspectRatio(AspectRatio ratio);
    AspectRatio aspectRatio() const { return m_aspectRatio; }

    // Runs the back-key handling; true when something took the key.
    bool handleBackKey();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTabChanged(int oldIndex, int newIndex);
    void updateTabBarVisibility();
    void runStartup();
    void removeSplash();

    QStackedWidget* m_stack;
    TabBar* m_tabBar;
    QList<ViewNavigator*> m_navigators;
    std::unique_ptr<SplashImageChooser> m_chooser;
    QPointer<SplashScreen> m_splash;
    QElapsedTimer m_splashClock;
    int m_splashMinimum = 0;
    bool m_started = false;
    bool m_tabBarWanted = true;
    bool m_autoOrients = true;
    AspectRatio m_aspectRatio = AspectRatio::Any;
    QString m_quality = QStringLiteral("high");
};
