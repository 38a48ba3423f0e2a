#pragma once
// The gallery's top bar: one dot per slide (the shown one white), the
// action button of the shown slide (go to its page, its web site, buy the
// photo, write an e-mail) and the close button. Taps on the bar go no
// further (they neither toggle the bars nor page the slideshow).
#include <QList>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QPushButton;
class SSIndicatorRenderer;
class Slide;

class SSTopBar : public QWidget {
    Q_OBJECT
public:
    explicit SSTopBar(QWidget* parent = nullptr);
    bool isArabic = false;
    void setSlides(const QList<std::shared_ptr<Slide>>& slides);
    void setSlideIndex(int index);
    int slideIndex() const { return m_index; }
    QPushButton* actionBtn() const { return m_action; }
    QPushButton* closeBtn() const { return m_close; }
    QList<SSIndicatorRenderer*> indicators() const { return m_dots; }
    // Runs the shown slide's action (the action button's tap).
    void act();

signals:
    void closeButtonClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setAction();
    QList<std::shared_ptr<Slide>> m_slides;
    int m_index = 0;
    QWidget* m_dotRow;
    QHBoxLayout* m_dotLayout;
    QList<SSIndicatorRenderer*> m_dots;
    QPushButton* m_action;
    QPushButton* m_close;
};
