#pragma once
// The 48 x 48 icon button of the app bar and the issue details popup, drawn by
// ToolbarButtonSkin: its icon tinted to the inherited text colour, or in its
// own colours when useTint is off at the moment the skin is created.
//
//   auto* b = new ToolbarButton(bar);
//   b->useTint = false;                       // before the button is shown
//   b->setIconSource(Assets::zahnradMulti());
#include "readerlibrary/components/PictureButton.h"

class MultiDpiImageSource;

class ToolbarButton : public PictureButton {
    Q_OBJECT
public:
    explicit ToolbarButton(QWidget* parent = nullptr);

    MultiDpiImageSource* iconSource() const { return m_iconSource; }
    // Setting another source announces a PropertyChangeEvent "iconSource" on
    // the button (old and new value as MultiDpiImageSource*); the same one
    // does nothing.
    void setIconSource(MultiDpiImageSource* source);

    // Read once, when the skin is created.
    bool useTint = true;

private:
    MultiDpiImageSource* m_iconSource = nullptr;
    int m_iconListener = 0;
};
