#pragma once
// The local home page (view data "home") or the help pages (view data
// "help") in a web view below the app bar. The pages are the unpacked
// resources in the storage folders "homepage" and "help"; before any
// download, the pages shipped in the application's assets are copied there
// first. Pushed with the navigator context "slideup" the screen covers the
// tab bar and its bar offers a close button that slides it down again.
//
// The home page is "index-de.html" for German readers, else "index.html";
// help is "index_android.html" when present, else "index.html", and on a
// phone the sub-folder "phone" wins. Pages read only files of their folder.
#include <QPointer>
#include "readerlibrary/components/BaseView.h"

class AppBar;
class WebSnapshot;
#include "platform/web/WebView.h"

class HomeView : public BaseView {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("HomeView");

    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    // The chosen page address (empty until chosen).
    QUrl pageUrl() const { return m_url; }
    // The folder the pages come from ("homepage" or "help" in the storage folder).
    QString folder() const;
    void freeze();

    AppBar* navbar = nullptr;
    WebSnapshot* bmi;
    WebView* webView() const { return m_view; }

signals:
    void pageShown();

protected:
    void dataChanged() override;
    void makeNavbar();
    // The bar's title in the current language: home or help, by the data.
    void updateTitle();
    void applyTheme();
    void addedToStageHandler() override;
    void removedFromStage() override;
    void deactivated() override;
    void activated() override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void loadPage();
    void setUrl();
    void showPage();
    void makeView();
    void setViewport();
    void closeMe();

    QUrl m_url;
    QPointer<WebView> m_view;
    bool m_prepared = false;
};
