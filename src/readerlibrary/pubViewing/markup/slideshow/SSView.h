#pragma once
// The full-screen gallery of one slideshow. Pushed with the data record
// {asset, slideNumber (from 1, a number or its text), isArabic, markupModel};
// it opens at that slide (the nearest one when out of range; an empty
// gallery for a slideshow without slides), with a top bar (dots, the
// slide's action, close) and a bottom bar (previous, next, caption and
// thumbnails). Taps on the slide toggle the bars; arrow keys and swipes
// page. A slide's "go to page" action closes the gallery and hands the
// page request to the view beneath (createReturnObject()).
#include <QPointer>
#include <memory>
#include "platform/ui/View.h"

class AssetModel;
class GotoPageEvent;
class MarkupModel;
class QGraphicsScene;
class QGraphicsView;
class QPropertyAnimation;
class SS;
class SSBottomBar;
class SSTopBar;

class ViewNavigator;

class SSView : public View {
    Q_OBJECT
public:
    explicit SSView(QWidget* parent = nullptr);
    ~SSView() override;

    // Pushes the gallery of a slideshow onto the navigator, sliding up over
    // the screen, at a slide (from 1).
    static void pushOnto(ViewNavigator* navigator, bool isArabic, const std::shared_ptr<AssetModel>& asset,
                         int slideNumber, const std::shared_ptr<MarkupModel>& markup = nullptr);

    QVariant createReturnObject() override;
    bool backKeyPressed() override;

    SS* ss() const { return m_ss; }
    SSTopBar* ssTopBar() const { return m_top; }
    SSBottomBar* ssBottomBar() const { return m_bottom; }
    bool toolbarsShown() const { return m_barsShown; }
    void toggleToolbars();
    void showToolbars();
    void hideToolbars();
    // Closes the gallery (pops it, or hides it outside a navigator).
    void closeGallery();
    bool closed() const { return m_closed; }

protected:
    void dataChanged() override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void open(const std::shared_ptr<AssetModel>& asset, int slideNumber);
    void slideChanged(int index);
    void layoutAll();
    void placeBars(bool shown, bool animated);

    QGraphicsScene* m_scene;
    QGraphicsView* m_stage;
    SS* m_ss;
    SSTopBar* m_top;
    SSBottomBar* m_bottom;
    std::shared_ptr<AssetModel> m_asset;
    std::shared_ptr<MarkupModel> m_markup;
    bool m_isArabic = false;
    std::shared_ptr<GotoPageEvent> m_returnObject;
    bool m_barsShown = true;
    bool m_closed = false;
    bool m_opened = false;
    QPropertyAnimation* m_topAnim;
    QPropertyAnimation* m_bottomAnim;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_swiped = false;
};
