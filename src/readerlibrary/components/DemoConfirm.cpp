/*
 * Builds a small form with a question, a number field and two labels that act as buttons. The
 * labels have no click signal, so an event filter on both turns mouse events into a dimmed look
 * and a call to close. Text changes in the field drive both the hasInput property and the enabled
 * state of OK.
 */
#include "readerlibrary/components/DemoConfirm.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Reuses the opacity effect from an earlier call. The cast also yields null for another kind of
// effect, which setGraphicsEffect then deletes and replaces; the widget owns the new one.
void setAlpha(QWidget* w, double alpha) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!e) {
        e = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(e);
    }
    e->setOpacity(alpha);
}
}  // namespace

DemoConfirm::DemoConfirm(QWidget* parent) : GenericPopupContainer(parent) {
    setFixedWidth(WIDTH);
    QFont f = font();
    f.setPixelSize(FONT_SIZE);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    layout->setSpacing(PADDING / 2);
    message = new QLabel(RM::s(QStringLiteral("demoMode.question")), this);
    message->setWordWrap(true);
    auto* row = new QHBoxLayout;
    delayInSeconds = new QLineEdit(this);
    delayInSeconds->setObjectName(QStringLiteral("delayInSeconds"));
    secondsLabel = new QLabel(RM::s(QStringLiteral("demoMode.seconds")), this);
    row->addWidget(delayInSeconds, 1);
    row->addWidget(secondsLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton = new QLabel(RM::s(QStringLiteral("button.cancel")), this);
    okButton = new QLabel(RM::s(QStringLiteral("button.confirm")), this);
    // Both pointers must be assigned before this loop, because the filter recognises its labels by
    // comparing with them.
    for (QLabel* b : {cancelButton, okButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->installEventFilter(this);
        buttons->addWidget(b);
    }
    layout->addWidget(message);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Padding to six digits keeps leading zeros: 0x00B2FF becomes #00b2ff, not the invalid #b2ff.
    // The colour is read once here, whereas the background is read at each paint.
    const QString text = QStringLiteral("#%1").arg(Colors::MAIN_TEXT_COLOR.get(), 6, 16, QLatin1Char('0'));
    setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text));
    connect(delayInSeconds, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_hasInput.set(!t.isEmpty());
        okButton->setEnabled(!t.isEmpty());
    });
    // The field starts empty and emits no textChanged for that, so the matching state is set by
    // hand.
    okButton->setEnabled(false);
}

// Returning true consumes the event, and false lets it go on to the label. Events of other watched
// objects pass through untouched.
bool DemoConfirm::eventFilter(QObject* watched, QEvent* e) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || (label != okButton && label != cancelButton)) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        setAlpha(label, 0.5);
        return true;
    case QEvent::Leave:
        setAlpha(label, 1.0);
        return false;
    case QEvent::MouseButtonRelease:
        setAlpha(label, 1.0);
        // A release off the label cancels the tap: the full alpha is already restored, and the
        // popup stays open.
        if (!label->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return true;
        if (label == okButton) close(true, delayInSeconds->text());
        else close(false);
        return true;
    default:
        return false;
    }
}

void DemoConfirm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get()));
}
