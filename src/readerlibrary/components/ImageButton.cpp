/*
 * Announces changes of the back-text flag; the old value is !v because equal values return early.
 */
#include "readerlibrary/components/ImageButton.h"
#include "platform/core/Bindable.h"

ImageButton::ImageButton(QWidget* parent) : PictureButton(parent) {}

void ImageButton::setShowBackText(bool v) {
    if (v == m_showBackText) return;
    m_showBackText = v;
    PropertyChangeEvent e(QStringLiteral("showBackText"), !v, v);
    dispatchEvent(this, e);
}
