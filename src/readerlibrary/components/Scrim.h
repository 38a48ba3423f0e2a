#pragma once
// The half-transparent black backdrop laid over the active view while a
// callout or popup is open (Android). It lies above the view's other
// children, follows the stage's size and takes the presses that land on it,
// so the view beneath cannot be used while it lies there.
#include <QWidget>

class Scrim : public QWidget {
    Q_OBJECT
public:
    explicit Scrim(QWidget* parent = nullptr);

    // Sizes the scrim to the stage as seen from its parent.
    void fitToStage();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
