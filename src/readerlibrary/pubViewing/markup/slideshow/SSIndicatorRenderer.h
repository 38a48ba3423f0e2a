#pragma once
// One dot of the gallery's slide indicator: 10 x 10, filled white when its
// slide is shown, a dimmed ring otherwise.
#include <QWidget>

class SSIndicatorRenderer : public QWidget {
    Q_OBJECT
public:
    explicit SSIndicatorRenderer(int index, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    int index() const { return m_index; }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int m_index;
    bool m_selected = false;
};
