#pragma once
// The gallery's strip of thumbnails, one per slide; choosing one sends a
// bubbling "gotoSlide" request with its index. The strip scrolls so that
// the shown slide's thumbnail is visible; the mouse wheel scrolls it.
#include <QList>
#include <QWidget>
#include <memory>

class QScrollArea;
class SSThumbnailRenderer;
class Slide;

class SSThumbnails : public QWidget {
    Q_OBJECT
public:
    explicit SSThumbnails(QWidget* parent = nullptr);
    bool isArabic = false;
    void setSlides(const QList<std::shared_ptr<Slide>>& slides);
    void setSlideIndex(int index);
    int slideIndex() const { return m_index; }
    QList<SSThumbnailRenderer*> renderers() const { return m_renderers; }
    QScrollArea* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void choose(int index);
    void ensureVisible();
    QScrollArea* m_list;
    QWidget* m_row;
    QList<SSThumbnailRenderer*> m_renderers;
    int m_index = 0;
};
