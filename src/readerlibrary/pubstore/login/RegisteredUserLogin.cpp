/*
 * Asks for a user name and password, sends them to Pubstore and waits for its loginAnswered
 * signal. confirm() is the single way out, reached from Enter in the password field and from the
 * button; it marks a login as under way and remembers the name sent. onLoginAnswered() accepts
 * only the answer to that name, then either closes the popup or shows an error and allows another
 * try.
 */
#include "readerlibrary/pubstore/login/RegisteredUserLogin.h"
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/login/LoginLook.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

quint32 RegisteredUserLogin::fieldTextColor() {
    const auto& os = AP::i()->osversion;
    // An unknown system version counts as an old one and gets the fixed colour.
    return os && os->compareTo(Version(QStringLiteral("4.1"))) >= 0 ? Colors::MAIN_TEXT_COLOR.get()
                                                                    : OLD_FIELD_TEXT_COLOR;
}

quint32 RegisteredUserLogin::errorTextColor() {
    // Lightness runs from 0 to 255: a ground of 0x202020 gives 32 and the pale red, white gives
    // 255 and the dark red.
    const bool darkGround = QColor::fromRgb(Colors::BACKGROUND_COLOR.get()).lightness() < 128;
    return darkGround ? 0xFF8A80 : 0xB00020;
}

RegisteredUserLogin::RegisteredUserLogin(QWidget* parent) : GenericPopupContainer(parent) {
    setObjectName(QStringLiteral("registeredUserLogin"));
    auto* column = new QVBoxLayout(this);
    const int pad = Density::px(20);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(Density::px(8));

    title = LoginLook::text(this, RM::s(QStringLiteral("regUserLogin.title")), 20, true);
    usernameLabel = LoginLook::text(this, RM::s(QStringLiteral("regUserLogin.username")), 14);
    passwordLabel = LoginLook::text(this, RM::s(QStringLiteral("regUserLogin.password")), 14);
    username = new QLineEdit(this);
    username->setObjectName(QStringLiteral("username"));
    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    username->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The fields' text colour; the fixed dark grey is written on white.
    const quint32 textColor = fieldTextColor();
    // Text and base colour are chosen as a pair. A theme whose text colour happens to equal the
    // fixed grey gets the white base too, which still suits it.
    for (QLineEdit* field : {username, password}) {
        QFont f = field->font();
        f.setPixelSize(Density::px(16));
        field->setFont(f);
        field->setMinimumHeight(Density::px(36));
        QPalette p = field->palette();
        p.setColor(QPalette::Text, QColor::fromRgb(textColor));
        p.setColor(QPalette::Base,
                   QColor::fromRgb(textColor == OLD_FIELD_TEXT_COLOR ? quint32(0xFFFFFF)
                                                                     : Colors::MATERIAL_COLOR.get()));
        field->setPalette(p);
    }
    // 1. The confirm text, in upper case.
    confirmBtn = LoginLook::button(this, RM::s(QStringLiteral("regUserLogin.confirm")).toUpper(),
                                   Colors::BRAND_COLOR.get());
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn->setEnabled(false);
    errorLabel = LoginLook::text(this, QString(), 14);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    {
        QPalette p = errorLabel->palette();
        p.setColor(QPalette::WindowText, QColor::fromRgb(errorTextColor()));
        errorLabel->setPalette(p);
    }
    // A hidden widget takes no room in the layout, so the first size has no gap for the error
    // line.
    errorLabel->hide();

    column->addWidget(title);
    column->addSpacing(Density::px(4));
    column->addWidget(usernameLabel);
    column->addWidget(username);
    column->addWidget(passwordLabel);
    column->addWidget(password);
    column->addWidget(errorLabel);
    column->addSpacing(Density::px(8));
    column->addWidget(confirmBtn);
    // The labels wrap, so they would let the popup become very narrow. The title holds it open: at
    // a density of 1 it gets 280 - 2 * 20 = 240, and the margins make up the rest.
    title->setMinimumWidth(Density::px(MIN_WIDTH) - 2 * pad);
    adjustSize();

    connect(username, &QLineEdit::textChanged, this, &RegisteredUserLogin::updateConfirm);
    connect(password, &QLineEdit::textChanged, this, &RegisteredUserLogin::updateConfirm);
    // 2. Enter in the user name moves on to the password.
    connect(username, &QLineEdit::returnPressed, this, [this] {
        username->clearFocus();
        password->setFocus(Qt::OtherFocusReason);
    });
    // 3. Enter in the password, or the confirm control: confirm.
    connect(password, &QLineEdit::returnPressed, this, &RegisteredUserLogin::confirm);
    connect(confirmBtn, &SimpleButton::clicked, this, &RegisteredUserLogin::confirm);
    // Pubstore is shared, so answers to logins sent from elsewhere arrive here too; the slot sorts
    // them out.
    connect(Pubstore::i(), &Pubstore::loginAnswered, this, &RegisteredUserLogin::onLoginAnswered);
}

bool RegisteredUserLogin::isConfirmEnabled() const { return confirmBtn->isEnabled(); }

void RegisteredUserLogin::updateConfirm() {
    // Enabled as soon as both fields hold text, and not disabled again.
    if (!username->text().isEmpty() && !password->text().isEmpty()) confirmBtn->setEnabled(true);
}

void RegisteredUserLogin::confirm() {
    // Enter reaches this method whatever the button's state, so a second login is held off here.
    if (m_confirmed) return;
    if (username->text().isEmpty()) {
        username->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (password->text().isEmpty()) {
        password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Both members are set before login() is called, so that an answer given during the call is
    // still recognised.
    m_confirmed = true;
    m_sentUsername = username->text();
    errorLabel->hide();
    Pubstore::i()->login(username->text(), password->text());
    // The field forgets the password once it has been handed over.
    password->clear();
}

void RegisteredUserLogin::onLoginAnswered(const QString& name, LoginAnswer answer, const QString& message) {
    // Compared with the name that was sent, not with the field, which can be edited while the
    // answer is awaited.
    if (!m_confirmed || name != m_sentUsername) return;
    // Cleared for every outcome, so that a refused or failed login can be followed by another.
    m_confirmed = false;
    switch (answer) {
        case LoginAnswer::Accepted:
            // Closing waits for a timer, so the popup does not close in the middle of the signal's
            // delivery. With `this` as context the call is dropped if the popup is gone by then.
            QTimer::singleShot(16, this, [this] { close(); });
            return;
        case LoginAnswer::Refused:
            // The service's reason replaces "%@" in the localized sentence; with no reason a
            // sentence without the placeholder is used.
            showError(message.isEmpty()
                          ? RM::s(QStringLiteral("regUserLogin.refusedNoReason"))
                          : RM::s(QStringLiteral("regUserLogin.refused")).replace(QStringLiteral("%@"), message));
            return;
        case LoginAnswer::Failed:
            showError(RM::s(QStringLiteral("regUserLogin.failed")));
            return;
    }
}

void RegisteredUserLogin::showError(const QString& text) {
    errorLabel->setText(text);
    errorLabel->show();
    // The error line adds height, so the popup is resized first and then centred by its new size.
    adjustSize();
    if (isOpen()) PopUpManager::centerPopUp(this);
    // confirm() has emptied this field, so the password has to be typed again before the next try.
    password->setFocus(Qt::OtherFocusReason);
}

void RegisteredUserLogin::opened() {
    GenericPopupContainer::opened();
    // The reader types the user name at once, without first pointing at its field.
    username->setFocus(Qt::PopupFocusReason);
}

void RegisteredUserLogin::paintEvent(QPaintEvent*) { LoginLook::paintGround(this); }
