/*
 * Keeps a replaceable skin in step with the button. Press, hover and enabled changes lead to
 * updateState, which passes the state name to the skin and asks for a repaint. The skin's creation
 * is completed at the first polish, show or paint, whichever comes first; m_shown then stays set,
 * so the button does not complete the same skin again.
 */
#include "readerlibrary/components/PictureButton.h"
#include "platform/ui/Density.h"
#include <QEvent>
#include <QPainter>

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::pressed, this, &PictureButton::updateState);
    connect(this, &QAbstractButton::released, this, &PictureButton::updateState);
}

PictureButton::~PictureButton() = default;

void PictureButton::setSkin(std::unique_ptr<PictureSkin> skin) {
    m_skin = std::move(skin);
    if (!m_skin) return;
    m_skin->attach(this);
    m_skin->setCurrentState(stateName());
    // Before the first show the completion is left to event() or paintEvent().
    if (m_shown) completeSkin();
    updateGeometry();
    update();
}

void PictureButton::completeSkin() {
    if (m_skin) m_skin->creationComplete();
}

QString PictureButton::stateName() const {
    // The order decides when several hold: a disabled button under the pointer is "disabled", and
    // a held one is "down" rather than "over".
    if (!isEnabled()) return PictureSkin::DISABLED;
    if (isDown()) return PictureSkin::DOWN;
    if (underMouse()) return PictureSkin::OVER;
    return PictureSkin::UP;
}

void PictureButton::updateState() {
    if (m_skin) m_skin->setCurrentState(stateName());
    update();
}

QSize PictureButton::minimumSizeHint() const {
    const QSize m = m_skin ? m_skin->minimumSize() : QSize(0, 0);
    return QSize(Density::px(m.width()), Density::px(m.height()));
}

QSize PictureButton::sizeHint() const { return minimumSizeHint(); }

bool PictureButton::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        if (!m_shown) {
            m_shown = true;
            completeSkin();
        }
        break;
    case QEvent::EnabledChange:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Leave:
        updateState();
        break;
    default:
        break;
    }
    return QAbstractButton::event(e);
}

void PictureButton::paintEvent(QPaintEvent*) {
    if (!m_skin) return;
    // Rendering into an image (grab) may come before the first show.
    if (!m_shown) {
        m_shown = true;
        completeSkin();
    }
    // The state is taken afresh because setDown() repaints the button without emitting pressed or
    // released.
    m_skin->setCurrentState(stateName());
    QPainter p(this);
    m_skin->paint(p, rect());
}
