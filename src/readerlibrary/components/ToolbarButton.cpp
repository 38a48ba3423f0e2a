/*
 * Gives a picture button its fixed size and skin, and swaps the icon source it listens to,
 * repainting and announcing each swap.
 */
#include "readerlibrary/components/ToolbarButton.h"
#include "platform/core/Bindable.h"
#include "platform/ui/Density.h"
#include "platform/ui/MultiDpiImageSource.h"
#include "readerlibrary/components/ToolbarButtonSkin.h"

ToolbarButton::ToolbarButton(QWidget* parent) : PictureButton(parent) {
    setFixedSize(Density::px(48), Density::px(48));
    setSkin(std::make_unique<ToolbarButtonSkin>());
}

void ToolbarButton::setIconSource(MultiDpiImageSource* source) {
    if (source == m_iconSource) return;
    MultiDpiImageSource* old = m_iconSource;
    // The listener goes first, so that a change in the old picture no longer repaints a button
    // that has stopped showing it.
    if (old && m_iconListener) old->changed.remove(m_iconListener);
    m_iconSource = source;
    // A slot recoloured in place repaints the button.
    m_iconListener = source ? source->changed.add([this] { update(); }, this) : 0;
    update();
    PropertyChangeEvent e(QStringLiteral("iconSource"), QVariant::fromValue(old), QVariant::fromValue(source));
    dispatchEvent(this, e);
}
