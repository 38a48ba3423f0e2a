#pragma once
// A filled circular sector (a progress wedge) centred in the component:
// radius, start angle (degrees; 0 points right, 90 up, counter-clockwise
// on screen) and sweep `arc` (counter-clockwise when positive, clockwise
// when negative; beyond 360 either way the full circle; 0 draws nothing).
// Setting the radius makes the component 2 x radius square.
#include <QColor>
#include <QPainterPath>
#include <QWidget>

class WedgeComp : public QWidget {
    Q_OBJECT
public:
    explicit WedgeComp(QWidget* parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double r);
    double arc() const { return m_arc; }
    void setArc(double degrees);
    int start() const { return m_start; }
    void setStart(int degrees);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);

    // The outline drawn: centre, start point, ceil(|arc| / 45) quadratic
    // segments along the circle, back to the centre.
    static QPainterPath wedgePath(QPointF centre, double radius, double start, double arc);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_radius = 0;
    double m_arc = 0;
    int m_start = 0;
    QColor m_color = QColor(0, 0, 0);
};
