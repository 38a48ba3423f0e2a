#pragma once
// What the viewer's desktop HTML panel shows: a widget that loads one HTML
// markup of the issue and reports when it has loaded (or failed), and when
// it asks to be closed (Escape inside it, or its bundle's close request).
// The viewer owns the panel's frame, backdrop and slides; the content is
// made by a factory the viewer is given (Pubview::setHtmlPanelFactory).
#include <QWidget>
#include <memory>

class AssetModel;
class MarkupModel;

class HtmlPanelContent : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Starts loading; false when the markup has no page to show (no entry
    // file or an empty address), in which case nothing is loading.
    virtual bool load(const std::shared_ptr<MarkupModel>& markup, const QString& pubFolder,
                      const std::shared_ptr<AssetModel>& slideshowAsset) = 0;
    // The panel is up: its live web view is shown (not a snapshot).
    virtual void inView() {}

signals:
    void loadFinished(bool ok);
    void closeMe();
};
