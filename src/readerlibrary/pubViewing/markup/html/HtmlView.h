#pragma once
// The full-screen view of an HTML bundle (Android): pushed with the record
// {markup (std::shared_ptr<MarkupModel>), pub (PublicationPtr),
// slideshowAsset (std::shared_ptr<AssetModel>, may be absent)}. The bundle
// reads only files of its issue folder.
//
// In the customer look the bundle's pages talk to the reader through event
// queries (see HtmlBundle): the view cancels every navigation and answers
// fontsize_change, close_click, slideshow_click (the gallery), track,
// goto (closes with a GotoPageEvent), show_thumbnails, show_toc and
// exit_pub (closes with "exit"); any other location goes to the system only
// when it is http, https, mailto or tel and follows a tap of the reader.
// Outside the customer look the page follows its links itself.
//
// createReturnObject(): std::shared_ptr<GotoPageEvent>, the text "exit", or
// nothing.
#include <QPointer>
#include <memory>
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

class AssetModel;
class GotoPageEvent;
class MarkupModel;
class Publication;
class QPushButton;
class WebSnapshot;

class HtmlView : public View {
    Q_OBJECT
public:
    static inline const QString TAG = QStringLiteral("HtmlView");

    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    QVariant createReturnObject() override;
    bool backKeyPressed() override;
    void freeze();
    void thaw();

    WebView* webView() const { return m_view; }
    QWidget* topbar;
    QPushButton* closeBtn;
    WebSnapshot* bmi;
    bool skipLoading() const { return m_skipLoading; }

signals:
    // A request of the bundle was answered (its event name), for the log and tests.
    void requestHandled(const QString& event);

protected:
    void dataChanged() override;
    void addedToStage() override;
    void activated() override;
    void deactivated() override;
    void removedFromStage() override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void makeView();
    void dropView();
    void setViewport();
    void onLocationChanging(WebNavigation* n);
    void snapshotAndPush(View* next, const QVariant& data);
    void close();

    std::shared_ptr<MarkupModel> m_markup;
    std::shared_ptr<Publication> m_pub;
    std::shared_ptr<AssetModel> m_slideshowAsset;
    QVariant m_retObj;
    QPointer<WebView> m_view;
    bool m_closeRequested = false;
    bool m_skipLoading = false;
    bool m_loadingShown = false;
};
