#pragma once
// The gallery's bottom bar: previous and next buttons, and the buttons of
// two panels that fold out above the bar, the caption of the shown slide and
// the thumbnail strip (at most one open; the open one's button in the brand
// colour). Taps on the bar go no further.
#include <QList>
#include <QWidget>
#include <memory>

class QPropertyAnimation;
class QPushButton;
class SSCaption;
class SSThumbnails;
class Slide;

class SSBottomBar : public QWidget {
    Q_OBJECT
public:
    enum class Panel { None, Caption, Thumbnails };
    static constexpr int BAR_HEIGHT = 52;
    static constexpr int THUMBS_HEIGHT = 100;

    explicit SSBottomBar(QWidget* parent = nullptr);
    bool isArabic = false;
    void setSlides(const QList<std::shared_ptr<Slide>>& slides);
    void setSlideIndex(int index);
    int slideIndex() const { return m_index; }
    bool slideHasCaption() const { return m_slideHasCaption; }
    Panel openPanel() const { return m_panel; }

    QPushButton* thumbBtn() const { return m_thumbBtn; }
    QPushButton* captionBtn() const { return m_captionBtn; }
    QPushButton* leftBtn() const { return m_leftBtn; }
    QPushButton* rightBtn() const { return m_rightBtn; }
    SSCaption* ssCaption() const { return m_caption; }
    SSThumbnails* ssThumbnails() const { return m_thumbnails; }

    // Taps on the panel buttons.
    void captionClicked();
    void thumbClicked();
    // The customer look opens the caption panel as soon as the bar has its
    // slides, when the asset's first slide has a caption (whatever slide the
    // gallery then jumps to).
    void openCaptionAtStart();
    // Lays the bar and its panels out inside the view, at the bottom edge
    // (`shown`) or below it.
    void place(const QSize& viewSize, bool shown);

signals:
    void pageLeft();
    void pageRight();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setPanel(Panel panel);
    void paintButtons();
    void placePanels();

    QList<std::shared_ptr<Slide>> m_slides;
    int m_index = 0;
    bool m_slideHasCaption = false;
    Panel m_panel = Panel::None;
    QPushButton* m_thumbBtn;
    QPushButton* m_captionBtn;
    QPushButton* m_leftBtn;
    QPushButton* m_rightBtn;
    SSCaption* m_caption;
    SSThumbnails* m_thumbnails;
    QPropertyAnimation* m_captionAnim;
    QPropertyAnimation* m_thumbAnim;
};
