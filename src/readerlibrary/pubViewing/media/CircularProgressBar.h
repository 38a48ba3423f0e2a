#pragma once
// The circular play/pause button of an audio markup: a white ring, a blue
// disc, a wedge that grows clockwise from the top with `percent`, a front
// disc and the play or pause glyph (in "SIMPLE" only the glyph on the disc).
// `percentString` is the ceiling of `percent` ("13" for 12.1).
#include <QWidget>

class QLabel;
class WedgeComp;

class CircularProgressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int THICKNESS = 10;

    explicit CircularProgressBar(QWidget* parent = nullptr);

    double percent() const { return m_percent; }
    void setPercent(double p);
    QString percentString() const { return m_percentString; }
    double radius() const { return m_radius; }
    void setRadius(double r);
    double factor() const { return m_factor; }
    void setFactor(double f);
    bool bigLabel() const { return m_bigLabel; }
    void setBigLabel(bool v);
    // Once set, the button stays simple.
    bool simple() const { return m_simple; }
    void setSimple(bool v);
    QString currentState() const { return m_simple ? QStringLiteral("SIMPLE") : QStringLiteral("PROGRESS"); }
    // True: the sound is paused (the play glyph shows).
    bool paused() const { return m_paused; }
    void setPaused(bool v);

    WedgeComp* wedge() const { return m_wedge; }
    QString glyph() const;

signals:
    void clicked();
    void percentChanged(double percent);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void layoutParts();
    WedgeComp* m_wedge;
    QLabel* m_label;
    double m_percent = 0;
    QString m_percentString = QStringLiteral("0");
    double m_radius = 0;
    double m_factor = 3;
    bool m_bigLabel = false;
    bool m_simple = false;
    bool m_paused = false;
};
