#pragma once
// The busy indicator, 22 x 22: one label `lbl` showing the spinner glyph of
// the icon font, turned about its centre by `rotateEff` while the spinner is
// shown. Callers show and hide it themselves and raise `spin` for the length
// of a busy period.
#include "platform/core/Bindable.h"
#include <QWidget>

class QLabel;
class QVariantAnimation;

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    Bindable<bool> spin{this, QStringLiteral("spin")};

    // The angle of the glyph now, in degrees.
    double angle() const { return m_angle; }
    bool isTurning() const;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* m_rotateEff;
    double m_angle = 0;
};
