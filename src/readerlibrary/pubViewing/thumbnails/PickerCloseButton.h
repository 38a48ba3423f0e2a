#pragma once
// The close button of the full-screen page pickers (thumbnail screen, table
// of contents): the navigation bar's glyph button showing the icon font's
// "times" glyph, drawn at alpha 0.5 while pressed and at alpha 1 otherwise.
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"

class QGraphicsOpacityEffect;

class PickerCloseButton : public NavbarButton {
    Q_OBJECT
public:
    static constexpr int SIZE = 48;
    explicit PickerCloseButton(QWidget* parent = nullptr);
    // The alpha it is drawn with now.
    double drawnAlpha() const { return m_down ? 0.5 : 1.0; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setDown(bool down);
    QGraphicsOpacityEffect* m_fade;
    bool m_down = false;
};
