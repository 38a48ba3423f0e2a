#pragma once
// The login of a registered reader: user name, password and the confirm
// control. Modal; a press outside it closes it. Enter in the user name moves
// on to the password; Enter in the password, or the confirm control, asks
// for the catalogue of that account. The popup closes once the login is
// accepted; a refused or failed login leaves it open with the user name and
// a localized error line, ready for another try.
//
// The confirm control is enabled once both fields hold text, and a confirm
// with an empty field sends nothing (the focus goes to that field): an empty
// field would otherwise stand for the password stored for another account.
// The password is handed to the catalogue service only; it is never logged
// nor stored here (the service keeps it in protected form after an answer).
#include "readerlibrary/components/GenericPopupContainer.h"
#include "readerlibrary/catalogue/Pubstore.h"

class QLabel;
class QLineEdit;
class SimpleButton;

class RegisteredUserLogin : public GenericPopupContainer {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    // The field text colour where no theme colour applies.
    static constexpr quint32 OLD_FIELD_TEXT_COLOR = 0x212121;

    explicit RegisteredUserLogin(QWidget* parent = nullptr);

    QLabel* title = nullptr;
    QLabel* usernameLabel = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    // Why the last login did not succeed; hidden until one did not.
    QLabel* errorLabel = nullptr;
    SimpleButton* confirmBtn = nullptr;

    // The colour of the fields' text: the theme's on Android 4.1 and later,
    // else dark grey (on a white field).
    static quint32 fieldTextColor();
    // The error line's colour: a red that stays readable on the popup's ground.
    static quint32 errorTextColor();
    bool isConfirmEnabled() const;
    // Sends the login; nothing while a field is empty or a login is under way.
    void confirm();
    // A login was sent and its answer has not come yet.
    bool isWaitingForAnswer() const { return m_confirmed; }

protected:
    void opened() override;
    void paintEvent(QPaintEvent*) override;

private:
    void updateConfirm();
    void onLoginAnswered(const QString& username, LoginAnswer answer, const QString& message);
    void showError(const QString& text);
    bool m_confirmed = false;
    QString m_sentUsername;
};
