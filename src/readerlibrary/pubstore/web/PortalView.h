#pragma once
// The portal screen: the publisher's web portal in a web view between the
// app bar (reload, open in the system browser) and the tab bar. No data gives
// the portal URL of the app properties, "secondPortalUrl" the second portal
// URL, any other text is itself the address.
//
// On every activation and network change while active the address is probed
// once: unreachable gives the OFFLINE state (the web view goes; the customer
// look shows its offline picture, otherwise the screen stays empty),
// reachable after that gives ONLINE (the portal loads again from its start).
// Links the page follows within the web stay in the view; tapped mail,
// telephone, text-message and store links go to the system, every other
// scheme (and any the page's script opens itself) is refused. The back key
// steps back in the page's history; in the customer look the bar offers a
// back button after a link (see offersBackButton).
#include <QPointer>
#include "readerlibrary/components/BaseView.h"

class AppBar;
class KolwenOfflineScreen;
class QUrl;
class UrlMonitor;
class WebSnapshot;
class WebView;

class PortalView : public BaseView {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("PortalView");
    enum class State { Online, Offline };

    explicit PortalView(QWidget* parent = nullptr);
    ~PortalView() override;

    // The address the data names.
    QString address() const;
    State state() const { return m_state; }
    // Customer look: whether a page reached by a link gets the back button;
    // every page but those whose address holds both site fragments of the app properties.
    static bool offersBackButton(const QUrl& url);

    void freeze();
    void thaw();
    bool backKeyPressed() override;

    AppBar* navbar = nullptr;
    WebSnapshot* bmi;
    KolwenOfflineScreen* kolwenOfflineSwf;  // the customer look's OFFLINE picture
    WebView* webView() const { return m_view; }

signals:
    void stateChanged(PortalView::State state);

protected:
    void dataChanged() override;
    void addedToStageHandler() override;
    void activated() override;
    void deactivated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void checkOnlineStatus();
    // Loads the address the data names, when it is a web address.
    void loadAddress();
    void setState(State s);
    void setViewport();
    void makeNavbar();
    void applyTheme();
    void onLocationChanging(class WebNavigation* n);
    void resetBackButton();

    WebView* m_view;
    QPointer<UrlMonitor> m_probe;
    State m_state = State::Online;
    int m_networkListener = -1;
    int m_backListener = -1;  // the back button's listener while it is offered
};
