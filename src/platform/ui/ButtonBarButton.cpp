/*
 * Mouse, hover, enabled and selection changes all end in updateState(), which computes the state
 * name afresh from the current flags and hands it to the skin. Painting and the minimum size come
 * from the same skin. The icon source is only borrowed: the button listens for its changes and
 * repaints.
 */
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Density.h"
#include <QEnterEvent>
#include <QPainter>

ButtonBarButton::ButtonBarButton(std::unique_ptr<ButtonBarButtonSkin> skin, QWidget* parent)
    : QAbstractButton(parent), m_skin(std::move(skin)) {
    // The button can be checked, but nextCheckState() is empty in the class, so a click alone does
    // not toggle it; the selection changes through setSelected().
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    // A null skin is replaced at once, because the later calls use m_skin without a check.
    if (!m_skin) m_skin = std::make_unique<ButtonBarButtonSkin>();
    m_skin->attach(this);
    connect(this, &QAbstractButton::pressed, this, &ButtonBarButton::updateState);
    connect(this, &QAbstractButton::released, this, &ButtonBarButton::updateState);
    connect(this, &QAbstractButton::toggled, this, &ButtonBarButton::updateState);
    updateState();
}

// The icon listener has this button as its context, so it goes with the
// button; the source itself may already be gone.
ButtonBarButton::~ButtonBarButton() = default;

void ButtonBarButton::setIconSource(MultiDpiImageSource* source) {
    // The old source is used here to drop the listener, so it must still be alive when it is
    // replaced.
    if (m_iconSource && m_iconListener) m_iconSource->changed.remove(m_iconListener);
    m_iconSource = source;
    m_iconListener = source ? source->changed.add([this] { update(); }, this) : 0;
    update();
}

const QImage* ButtonBarButton::iconImage() const { return m_iconSource ? m_iconSource->imageFor() : nullptr; }

void ButtonBarButton::setLabelColor(quint32 rgb) {
    if (m_labelColor == rgb) return;
    m_labelColor = rgb;
    update();
}

void ButtonBarButton::setSelected(bool s) { setChecked(s); }

QString ButtonBarButton::stateName() const {
    // The first match wins: disabled, then down, then hover. A checked button that is hovered and
    // pressed gives "downAndSelected".
    QString base = !isEnabled() ? QStringLiteral("disabled")
                   : isDown()   ? QStringLiteral("down")
                   : m_hovered  ? QStringLiteral("over")
                                : QStringLiteral("up");
    return isChecked() ? base + QStringLiteral("AndSelected") : base;
}

void ButtonBarButton::updateState() { m_skin->setCurrentState(stateName()); }

QSize ButtonBarButton::sizeHint() const {
    return QSize(Density::px(80), Density::px(56)).expandedTo(minimumSizeHint());
}

QSize ButtonBarButton::minimumSizeHint() const {
    // The skin's size is in unscaled units, so it goes through Density::px() like the default size
    // in sizeHint().
    const QSize m = m_skin->minimumSize();
    return QSize(Density::px(m.width()), Density::px(m.height()));
}

void ButtonBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_skin->paint(p, rect());
}

void ButtonBarButton::enterEvent(QEnterEvent* e) {
    m_hovered = true;
    updateState();
    QAbstractButton::enterEvent(e);
}

void ButtonBarButton::leaveEvent(QEvent* e) {
    m_hovered = false;
    updateState();
    QAbstractButton::leaveEvent(e);
}

void ButtonBarButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) updateState();
    QAbstractButton::changeEvent(e);
}

void ButtonBarButton::mousePressEvent(QMouseEvent* e) {
    // The base class runs first because it updates isDown(), which stateName() reads.
    QAbstractButton::mousePressEvent(e);
    updateState();
}

void ButtonBarButton::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractButton::mouseReleaseEvent(e);
    updateState();
}
