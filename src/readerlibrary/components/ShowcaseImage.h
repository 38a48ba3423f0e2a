#pragma once
// An image with a free tag: the showcase slideshow keeps in it the id of the
// issue whose cover the image shows.
#include <QImage>
#include <QVariant>
#include <QWidget>

class ShowcaseImage : public QWidget {
    Q_OBJECT
public:
    explicit ShowcaseImage(QWidget* parent = nullptr) : QWidget(parent) {}
    QVariant tag;
    QImage image() const { return m_image; }
    void setImage(const QImage& img) {
        m_image = img;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_image;
};
