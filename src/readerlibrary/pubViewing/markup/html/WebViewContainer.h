#pragma once
// The content of the viewer's HTML panel on the desktop: an HTML bundle in a
// web view covering the container. The viewer sizes the container, slides it
// in once the bundle has loaded (loadFinished) and slides it away when the
// container asks with closeMe().
//
// While a bundle is open every key press of the application is swallowed;
// Escape closes the container. In the customer look the bundle's requests
// (see HtmlBundle) are answered: fontsize_change, close_click and
// slideshow_click (a SlideshowFullscreenEvent); the others are ignored. The
// bundle reads only files of its issue folder and never shows a web page in
// the panel; a tapped link to one, or to mailto or tel, goes to the system.
#include <QPointer>
#include <memory>
#include "platform/web/WebView.h"
#include "readerlibrary/pubViewing/navigation/HtmlPanelContent.h"

class AssetModel;
class MarkupModel;
class WebSnapshot;

class WebViewContainer : public HtmlPanelContent {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("webViewContainer");

    explicit WebViewContainer(QWidget* parent = nullptr);
    ~WebViewContainer() override;

    // False when the markup has no page to show.
    bool load(const std::shared_ptr<MarkupModel>& markup, const QString& pubFolder,
              const std::shared_ptr<AssetModel>& slideshowAsset = nullptr) override;
    // Takes a last picture, disposes of the web view and sends closeMe().
    void closeContainer();
    void inView() override;

    // The web view while a bundle is open (the viewer waits for its load and clears it after closing).
    QPointer<WebView> swv;
    WebSnapshot* img;

signals:
    void requestHandled(const QString& event);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void setViewport();
    void onLocationChanging(WebNavigation* n);
    std::shared_ptr<MarkupModel> m_markup;
    std::shared_ptr<AssetModel> m_slideshowAsset;
    bool m_keysCaptured = false;
};
