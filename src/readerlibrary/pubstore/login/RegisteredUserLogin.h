#pragma once
// The login of a registered reader: user name, password and the confirm
// control. Modal; a press outside it closes it. Enter in the user name moves
// on to the password; Enter in the password, or the confirm control, asks
// for the catalogue of that account and closes the popup one frame later.
//
// The confirm control is enabled once both fields hold text, and a confirm
// with an empty field sends nothing (the focus goes to that field): an empty
// field would otherwise stand for the password stored for another account.
// The password is handed to the catalogue service only; it is never logged
// nor stored here (the service keeps it in protected form after an answer).
#include "readerlibrary/components/GenericPopupContainer.h"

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
    SimpleButton* confirmBtn = nullptr;

    // The colour of the fields' text: the theme's on Android 4.1 and later,
    // else dark grey (on a white field).
    static quint32 fieldTextColor();
    bool isConfirmEnabled() const;
    // Sends the login and closes the popup one frame later; nothing while a
    // field is empty.
    void confirm();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateConfirm();
    bool m_confirmed = false;
};
