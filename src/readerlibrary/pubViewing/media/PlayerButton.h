#pragma once
// The glyph buttons of the players (the audio bar, the video controls, the
// music callout): a flat button showing a glyph of the icon font in white,
// light blue while pressed, with a hand cursor and no keyboard focus.
#include <QString>

class QPushButton;
class QWidget;

namespace PlayerButton {
// glyphs: the button's text in the icon font; padding: pixels round the glyph.
QPushButton* make(QWidget* parent, const QString& name, const QString& glyphs, int pixelSize, int padding = 0);
}  // namespace PlayerButton
