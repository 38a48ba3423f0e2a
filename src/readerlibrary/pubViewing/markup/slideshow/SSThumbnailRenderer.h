#pragma once
// One thumbnail of the gallery's strip: the slide's picture, with a drop
// shadow (alpha 0.35, blur 16, distance 8) while its slide is shown.
#include <QImage>
#include <QWidget>

class QGraphicsDropShadowEffect;

class SSThumbnailRenderer : public QWidget {
    Q_OBJECT
public:
    SSThumbnailRenderer(int index, const QString& pictureFile, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    int index() const { return m_index; }
    QGraphicsDropShadowEffect* shadow() const { return m_shadow; }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_index;
    bool m_selected = false;
    QImage m_picture;
    QGraphicsDropShadowEffect* m_shadow;
};
