#pragma once
// The arrows over a manual slideshow on the page, with the position of the
// shown slide between them ("2 / 5"). A pressed arrow dims to half.
#include <QGraphicsObject>

class SSPageTurners : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Part { None, Left, Right };
    explicit SSPageTurners(QGraphicsItem* parent = nullptr);

    void setCurrent(int current);  // from 1
    void setTotal(int total);
    int current() const { return m_current; }
    int total() const { return m_total; }
    QString indicatorText() const;
    // Which arrow lies under a point (own coordinates).
    Part partAt(const QPointF& point) const;
    void setPressed(Part part);

    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QRectF leftRect() const;
    QRectF rightRect() const;
    int m_current = 0;
    int m_total = 0;
    Part m_pressed = Part::None;
};
