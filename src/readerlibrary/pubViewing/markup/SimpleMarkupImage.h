#pragma once
// A picture without a loading indicator: image markups (the file, at the
// markup rectangle) and markup icons (letterboxed). Loading a file outside
// the issue folder or a picture too large to decode shows nothing.
#include <QGraphicsObject>
#include <QImage>

class SimpleMarkupImage : public QGraphicsObject {
    Q_OBJECT
public:
    enum class ScaleMode { Stretch, Letterbox };
    explicit SimpleMarkupImage(QGraphicsItem* parent = nullptr);

    // Reads the picture file now (decoded at once, not on first display).
    void setSource(const QString& filePath);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setScaleMode(ScaleMode mode);
    void setSize(const QSizeF& size);
    QSizeF size() const { return m_size; }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QImage m_image;
    QSizeF m_size;
    ScaleMode m_mode = ScaleMode::Stretch;
};
