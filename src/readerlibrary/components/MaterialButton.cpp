/*
 * A flat text button that shows its caption in capitals. The setters only record the wanted
 * caption and disabled state and schedule one commit, which compares them with what is applied and
 * updates only what differs. Painting and sizing use the applied values, so both stay in step
 * between commits.
 */
#include "readerlibrary/components/MaterialButton.h"
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include "platform/ui/Density.h"
#include "readerlibrary/components/PressFade.h"
#include "readerlibrary/utils/Colors.h"

MaterialButton::MaterialButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(Density::px(FONT_SIZE));
    setFont(f);
    PressFade::install(this);
}

void MaterialButton::setCaption(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    scheduleCommit();
}

void MaterialButton::setDisabled(bool v) {
    if (v == m_disabled) return;
    m_disabled = v;
    scheduleCommit();
}

void MaterialButton::scheduleCommit() {
    if (m_commitPending) return;
    m_commitPending = true;
    QTimer::singleShot(0, this, &MaterialButton::commitProperties);
}

void MaterialButton::commitProperties() {
    m_commitPending = false;
    // Compares the capitals, so going from "save" to "Save" needs no new layout.
    if (m_shown != m_text.toUpper()) {
        m_shown = m_text.toUpper();
        setText(m_shown);
        updateGeometry();
    }
    // Disabling and enabling again before the commit leaves both flags equal, and nothing is
    // touched.
    if (m_appliedDisabled != m_disabled) {
        m_appliedDisabled = m_disabled;
        // No hand cursor and no pointer input for the button and its children.
        setCursor(m_disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Mouse events then go to whatever lies beneath the button, as Qt treats it as absent for
        // the pointer.
        setAttribute(Qt::WA_TransparentForMouseEvents, m_disabled);
        setEnabled(!m_disabled);
        update();
    }
}

quint32 MaterialButton::captionColor() const {
    return m_appliedDisabled ? Colors::MATERIAL_BUTTON_COLOR_DISABLED : Colors::MATERIAL_BUTTON_COLOR;
}

QSize MaterialButton::sizeHint() const {
    // Measures the applied capitals plus padding on both sides. Before the first commit the text
    // is empty, so the width is the larger of the bare padding and the minimum.
    const int w = QFontMetrics(font()).horizontalAdvance(m_shown) + 2 * Density::px(BUTTON_PADDING);
    return QSize(qMax(w, Density::px(MINIMUM_BUTTON_WIDTH)), Density::px(BUTTON_HEIGHT));
}

QSize MaterialButton::minimumSizeHint() const {
    return QSize(Density::px(MINIMUM_BUTTON_WIDTH), Density::px(BUTTON_HEIGHT));
}

void MaterialButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The tinted backdrop, the caption colour at 16 percent, marks keyboard focus only.
    if (m_focusShown && hasFocus()) {
        QColor backdrop = QColor::fromRgb(captionColor());
        backdrop.setAlphaF(0.16);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(backdrop);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 2, 2);
    }
    p.setFont(font());
    p.setPen(QColor::fromRgb(captionColor()));
    p.drawText(rect(), Qt::AlignCenter, m_shown);
}

void MaterialButton::focusInEvent(QFocusEvent* e) {
    // Focus gained by a click or from code leaves the flag false, so no backdrop appears; Tab and
    // Shift+Tab set it.
    m_focusShown = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(e);
}

void MaterialButton::focusOutEvent(QFocusEvent* e) {
    m_focusShown = false;
    update();
    QAbstractButton::focusOutEvent(e);
}
