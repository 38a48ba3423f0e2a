#pragma once
// The look shared by the login popups: labels in the theme's text colour, a
// button as a brand-coloured text label, and the popups' ground.
#include <QString>

class QLabel;
class QPainter;
class QWidget;
class SimpleButton;

namespace LoginLook {
QLabel* text(QWidget* parent, const QString& text, int pixelSize, bool bold = false);
SimpleButton* button(QWidget* parent, const QString& caption, quint32 color);
void paintGround(QWidget* popup);
}  // namespace LoginLook
