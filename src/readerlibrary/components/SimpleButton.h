#pragma once
// A text label that acts as a button: hand cursor, dimmed to alpha 0.5 while
// pressed, clicked() on release inside it. Caption, font and colour are its
// user's.
#include <QLabel>

class SimpleButton : public QLabel {
    Q_OBJECT
public:
    explicit SimpleButton(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool m_pressed = false;
};
