#pragma once
// The press feedback of the text buttons: while pressed the control is drawn
// at alpha 0.5; on release, or when the pointer leaves it, at alpha 1 again.
#include <QObject>

class QWidget;

class PressFade : public QObject {
    Q_OBJECT
public:
    // Installs the feedback on a control (owned by it).
    static PressFade* install(QWidget* control);
    double alpha() const { return m_alpha; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PressFade(QWidget* control);
    void setAlpha(double a);
    QWidget* m_control;
    double m_alpha = 1;
};
