/*
 * Gives popups a glow, the closing rules and a place in the middle of the stage. Opening centres
 * the popup once, and each stage resize updates the orientation and size limit first and centres
 * it later.
 */
#include "readerlibrary/components/GenericPopupContainer.h"
#include "platform/ui/PopUpManager.h"
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QTimer>

GenericPopupContainer::GenericPopupContainer(QWidget* parent) : Popup(parent) {
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    auto* glow = new QGraphicsDropShadowEffect(this);
    glow->setColor(Qt::black);
    glow->setOffset(0, 0);
    glow->setBlurRadius(32);
    setGraphicsEffect(glow);
}

void GenericPopupContainer::open(QWidget* owner, bool modal) {
    Popup::open(owner, modal);
    PopUpManager::centerPopUp(this);
}

void GenericPopupContainer::opened() {
    // Without a stage the orientation keeps its former value.
    if (QWidget* stage = PopUpManager::stage()) updateOrientation(stage->size());
}

void GenericPopupContainer::updateOrientation(const QSize& stage) {
    // A square stage counts as portrait.
    orientation.set(stage.width() > stage.height() ? QStringLiteral("landscape") : QStringLiteral("portrait"));
}

void GenericPopupContainer::stageResized(const QSize& size) {
    updateOrientation(size);
    // A stage of 1000 x 800 allows at most 900 x 720.
    setMaximumSize(int(size.width() * 0.9), int(size.height() * 0.9));
    // Centre once the current layout pass is over.
    QPointer<GenericPopupContainer> self = this;
    QTimer::singleShot(0, this, [self] {
        // The popup may have closed while the call was waiting, so it is checked again.
        if (self && self->isOpen()) PopUpManager::centerPopUp(self);
    });
}
