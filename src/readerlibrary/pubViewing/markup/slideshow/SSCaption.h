#pragma once
// The caption panel of the gallery: title, description and credit line of
// the shown slide, in white on a dark ground.
#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class Slide;

class SSCaption : public QWidget {
    Q_OBJECT
public:
    explicit SSCaption(QWidget* parent = nullptr);
    void setSlides(const QList<std::shared_ptr<Slide>>& slides);
    void setSlideIndex(int index);
    int slideIndex() const { return m_index; }
    QLabel* captionTitle() const { return m_title; }
    QLabel* captionDescription() const { return m_description; }
    QLabel* captionCopyright() const { return m_copyright; }
    // The height the panel needs for its width.
    int wantedHeight(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QList<std::shared_ptr<Slide>> m_slides;
    int m_index = 0;
    QLabel* m_title;
    QLabel* m_description;
    QLabel* m_copyright;
};
