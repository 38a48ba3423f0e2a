#pragma once
// The choice of account for the catalogue: the publisher's default account,
// or a registered reader's own (which opens RegisteredUserLogin). Modal;
// made anew for every opening; a press outside it closes it.
//
//   auto* popup = new UserLoginPopup;
//   popup->open();                     // over the application, centred
//
// The default account is stored in "lastLogin" at once and its catalogue
// requested; a login made while a catalogue load runs is sent when that
// load ends (Pubstore::login).
#include <QPointer>
#include "readerlibrary/components/GenericPopupContainer.h"
#include "readerlibrary/pubstore/login/RegisteredUserLogin.h"

class QLabel;
class SimpleButton;

class UserLoginPopup : public GenericPopupContainer {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    explicit UserLoginPopup(QWidget* parent = nullptr);

    QLabel* label = nullptr;
    SimpleButton* defaultBtn = nullptr;
    SimpleButton* userBtn = nullptr;
    // The registered-user popup while it is open.
    RegisteredUserLogin* registeredLogin() const { return m_registered; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void chooseDefaultAccount();
    void chooseRegisteredUser();
    QPointer<RegisteredUserLogin> m_registered;
};
