/*
 * Builds the dialog's widgets once and keeps them in step with its bindable properties: a property
 * change runs refresh(), which sets texts, colours, button visibility and size. Opening fits the
 * width to the stage, picks the confirm button as the keyed one and filters the whole
 * application's events; closing removes that filter and gives the focus back. Both buttons end in
 * close(), with the commit flag telling them apart. The presenter at the end wraps the dialog for
 * plain alerts.
 */
#include "readerlibrary/components/SimpleConfirm.h"
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
QGraphicsDropShadowEffect* shadow(QObject* parent, int distance, double alpha, int blur) {
    auto* s = new QGraphicsDropShadowEffect(parent);
    QColor c(Qt::black);
    c.setAlphaF(alpha);
    s->setColor(c);
    s->setOffset(0, distance);  // angle 90 degrees: straight down
    s->setBlurRadius(blur);
    return s;
}
}  // namespace

SimpleConfirm::SimpleConfirm(QWidget* parent)
    : Popup(parent),
      confirmText(this, QStringLiteral("confirmText"), {}, RM::s(QStringLiteral("button.confirm"))),
      useDarkTheme(this, QStringLiteral("useDarkTheme"), {}, AP::i()->usingDarkTheme) {
    setClosesOnPressOutside(false);
    setClosesOnBackKey(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card carries the nearer shadow, the popup itself the wider one.
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setGraphicsEffect(shadow(m_card, 27, 0.2, 24));
    setGraphicsEffect(shadow(this, 40, 0.22, 77));
    outer->addWidget(m_card);

    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(24, 20, 16, 8);
    layout->setSpacing(16);
    titleLbl = new QLabel(m_card);
    titleLbl->setObjectName(QStringLiteral("titleLbl"));
    titleLbl->setWordWrap(true);
    QFont tf = titleLbl->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    titleLbl->setFont(tf);
    messageGroup = new QWidget(m_card);
    auto* mg = new QVBoxLayout(messageGroup);
    mg->setContentsMargins(0, 0, 8, 0);
    messageLbl = new QLabel(messageGroup);
    messageLbl->setObjectName(QStringLiteral("messageLbl"));
    messageLbl->setWordWrap(true);
    QFont mf = messageLbl->font();
    mf.setPixelSize(16);
    messageLbl->setFont(mf);
    mg->addWidget(messageLbl);

    auto* buttons = new QHBoxLayout;
    // The stretch takes the spare width, which pushes both buttons to the right.
    buttons->addStretch(1);
    cancelBtn = new MaterialButton(m_card);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    confirmBtn = new MaterialButton(m_card);
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    for (MaterialButton* b : {cancelBtn, confirmBtn}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    connect(confirmBtn, &QAbstractButton::clicked, this, [this] { close(true); });
    connect(cancelBtn, &QAbstractButton::clicked, this, [this] { close(false); });

    layout->addWidget(titleLbl);
    layout->addWidget(messageGroup);
    layout->addLayout(buttons);

    setMinimumWidth(MIN_WIDTH);
    setMaximumWidth(MAX_WIDTH);
    listen(this, PropertyChangeEvent::Type, [this](Event&) { refresh(); }, this);
    // The first refresh is called by hand because confirmText and useDarkTheme got their values
    // before the listener existed.
    refresh();
}

void SimpleConfirm::refresh() {
    const bool dark = useDarkTheme.get();
    const QString surface = dark ? QStringLiteral("#424242") : QStringLiteral("#FBFBFB");
    const QString text = dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    const QString border = dark ? QStringLiteral("#303030") : QStringLiteral("#D0D0D0");
    // The #card selector keeps the background and border on the card itself; without it the child
    // widgets would take them too.
    m_card->setStyleSheet(QStringLiteral("#card { background: %1; border: 1px solid %2; border-radius: 2px; }"
                                         "QLabel { color: %3; background: transparent; }")
                              .arg(surface, border, text));
    titleLbl->setText(titleText.get());
    // An empty title or cancel text hides its widget, and the layout then leaves no gap for it.
    titleLbl->setVisible(!titleText.get().isEmpty());
    messageLbl->setText(messageText.get());
    cancelBtn->setCaption(cancelText.get());
    cancelBtn->setVisible(!cancelText.get().isEmpty());
    confirmBtn->setCaption(confirmText.get());
    adjustSize();
}

void SimpleConfirm::opened() {
    // No wider than the application.
    if (QWidget* stage = PopUpManager::stage()) {
        // The maximum goes first because the minimum is limited by it. A stage 1000 wide gives 280
        // to 400, while one 250 wide gives 250 for both.
        setMaximumWidth(qMin(stage->width(), MAX_WIDTH));
        setMinimumWidth(qMin(MIN_WIDTH, maximumWidth()));
    }
    refresh();
    // Remembered apart from the real focus, since keys are answered even when the focus lies
    // outside the dialog.
    m_keyedButton = confirmBtn;
    confirmBtn->setFocus(Qt::OtherFocusReason);
    // A filter on the application sees key presses before the widget they are sent to.
    qApp->installEventFilter(this);
}

bool SimpleConfirm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !isOpen() || !isModal() || !isVisible())
        return Popup::eventFilter(watched, e);
    const QList<Popup*> popups = PopUpManager::popUps();
    // With several dialogs open each has its own filter, and only the one on top may answer.
    if (popups.isEmpty() || popups.last() != this) return Popup::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Shift must pass because Backtab comes with it, and the keypad's Enter carries the keypad
    // modifier. Combinations with Ctrl, Alt or Meta are left to the base class.
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return Popup::eventFilter(watched, e);
    switch (key->key()) {
        // If the remembered button has been hidden since, the confirm button is pressed instead.
        // Returning true consumes the key, so a focused button does not click a second time.
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            (m_keyedButton && m_keyedButton->isVisible() ? m_keyedButton : confirmBtn)->click();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        default:
            return Popup::eventFilter(watched, e);
    }
}

bool SimpleConfirm::focusNextPrevChild(bool) {
    const bool both = cancelBtn->isVisible() && confirmBtn->isVisible();
    // With two buttons both directions lead to the same place, so the argument is ignored:
    // confirm, cancel, confirm. With only confirm shown it stays on confirm.
    m_keyedButton = both && m_keyedButton == confirmBtn ? cancelBtn : confirmBtn;
    // The Tab reason is what makes MaterialButton show its focus backdrop.
    m_keyedButton->setFocus(Qt::TabFocusReason);
    return true;
}

void SimpleConfirm::closing() {
    qApp->removeEventFilter(this);
    QWidget* before = focusBeforeOpening();
    if (before && before->isVisible()) before->setFocus(Qt::OtherFocusReason);
}

void SimpleConfirm::stageResized(const QSize&) {
    if (QWidget* stage = PopUpManager::stage()) {
        setMaximumWidth(qMin(stage->width(), MAX_WIDTH));
        setMinimumWidth(qMin(MIN_WIDTH, maximumWidth()));
    }
    PopUpManager::centerPopUp(this);
}

// The card fills the popup without margins and draws the surface, so the popup paints nothing
// itself.
void SimpleConfirm::paintEvent(QPaintEvent*) {}

QObject* SimpleConfirmAlertPresenter::showAlert(const QString& message, const QString& title, bool modal,
                                                std::function<void()> onClose) {
    // No cancel text is set, which leaves the confirm button alone. The commit flag is dropped, so
    // onClose runs however the alert closes. Centring follows open(), as opened() may still change
    // the size.
    auto* alert = new SimpleConfirm;
    alert->titleText.set(title);
    alert->messageText.set(message);
    if (onClose) alert->closed.add([onClose](bool, const QVariant&) { onClose(); });
    alert->open(nullptr, modal);
    PopUpManager::centerPopUp(alert);
    return alert;
}
