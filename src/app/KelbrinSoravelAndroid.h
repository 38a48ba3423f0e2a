#pragma once
// The application object: a tabbed view-navigator application with four tab
// navigators (home, store, bookshelf, portal), the splash chooser with its
// minimum time of 2000 ms and layout sizes given at 160 dpi. It has no
// behaviour of its own: every lifecycle event goes to AppEventHandler.
#include "platform/ui/TabbedViewNavigatorApplication.h"
#include "readerlibrary/shell/ReaderServices.h"
#include <memory>

class MultiDpiImageSource;

class KelbrinSoravelAndroid : public TabbedViewNavigatorApplication {
    Q_OBJECT
public:
    static constexpr int APPLICATION_DPI = 160;
    static constexpr int SPLASH_MINIMUM_MS = 2000;
    static constexpr quint32 BACKGROUND_COLOR = 0x000000;

    explicit KelbrinSoravelAndroid(QWidget* parent = nullptr);
    ~KelbrinSoravelAndroid() override;

    ReaderServices* services() const { return m_services.get(); }

    ViewNavigator* navHome = nullptr;
    ViewNavigator* navStoreView = nullptr;
    ViewNavigator* navLibraryView = nullptr;
    ViewNavigator* navPortalView = nullptr;

    // Feeds the application's state changes (activation, deactivation) and
    // the network's reachability changes to the runtime's signals, inside the
    // error trap: they are not delivered as events, so the trap of the event
    // loop would not see what their handlers throw.
    void followRuntimeEvents();

private:
    // Made first, so that the tabs and their screens find the services.
    std::unique_ptr<ReaderServices> m_services;

    static MultiDpiImageSource* tabIcon(const QString& name);
    ViewNavigator* addTab(const QString& labelKey, const QString& iconName, ViewNavigator::ViewFactory first,
                          const QVariant& firstData = {});
    void refreshTabColours();
};
