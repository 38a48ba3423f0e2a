#pragma once
// A push button with no face of its own: whoever places it gives it a skin
// (NextButtonSkin, PreviousButtonSkin, LibraryButtonSkin, the customer-look
// navigation-bar skins) and may replace it at any time.
#include "readerlibrary/components/PictureButton.h"

class ImageButton : public PictureButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    bool showBackText() const { return m_showBackText; }
    // A change announces a PropertyChangeEvent "showBackText" on the button.
    void setShowBackText(bool v);

private:
    bool m_showBackText = false;
};
