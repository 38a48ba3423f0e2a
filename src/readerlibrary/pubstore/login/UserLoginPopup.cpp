/*
 * Offers the choice between the default account and a registered user's. The default account is
 * stored and requested at once, and the popup closes without waiting for the answer. The other
 * choice opens a RegisteredUserLogin above this popup, and when that closes, this one closes with
 * it.
 */
#include "readerlibrary/pubstore/login/UserLoginPopup.h"
#include <QLabel>
#include <QVBoxLayout>
#include "platform/ui/Density.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/pubstore/login/LoginLook.h"
#include "readerlibrary/pubstore/login/RegisteredUserLogin.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

UserLoginPopup::UserLoginPopup(QWidget* parent) : GenericPopupContainer(parent) {
    setObjectName(QStringLiteral("userLoginPopup"));
    auto* column = new QVBoxLayout(this);
    const int pad = Density::px(20);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(Density::px(12));
    label = LoginLook::text(this, RM::s(QStringLiteral("userLogin.message")), 18);
    label->setObjectName(QStringLiteral("label"));
    const quint32 brand = Colors::BRAND_COLOR.get();
    defaultBtn = LoginLook::button(this, RM::s(QStringLiteral("userLogin.defaultAccount")), brand);
    defaultBtn->setObjectName(QStringLiteral("defaultBtn"));
    userBtn = LoginLook::button(this, RM::s(QStringLiteral("userLogin.registeredUser")), brand);
    userBtn->setObjectName(QStringLiteral("userBtn"));
    column->addWidget(label);
    column->addWidget(defaultBtn);
    column->addWidget(userBtn);
    // Holds the wrapping message open: the popup's minimum width less both side margins.
    label->setMinimumWidth(Density::px(MIN_WIDTH) - 2 * pad);
    adjustSize();
    connect(defaultBtn, &SimpleButton::clicked, this, &UserLoginPopup::chooseDefaultAccount);
    connect(userBtn, &SimpleButton::clicked, this, &UserLoginPopup::chooseRegisteredUser);
}

void UserLoginPopup::chooseDefaultAccount() {
    const AP* ap = AP::i();
    // The default account replaces a registered user's at once, before the
    // answer; the request names it, so that a login kept until a running
    // load ends still asks for this account.
    LastLoginStore::store(ap->defaultUser, ap->defaultPassword);
    Pubstore::i()->login(ap->defaultUser, ap->defaultPassword);
    close();
}

void UserLoginPopup::chooseRegisteredUser() {
    // A second press while the login popup is held opens no other one.
    if (m_registered) return;
    auto* popup = new RegisteredUserLogin;
    m_registered = popup;
    // Added before open(), so that no close can be missed. Both arguments are ignored: an accepted
    // login and a press outside end the choice alike.
    popup->closed.add(
        [this](bool, const QVariant&) {
            // Takes back the request made after opening; the two must stay paired, or the scrim
            // would remain wanted with no login popup open.
            if (C::isAndroid()) C::scrimWanted().dispatch(false);
            // This popup may have been closed already by other means.
            if (isOpen()) close();
        },
        this);
    popup->open(nullptr, true);
    PopUpManager::centerPopUp(popup);
    if (C::isAndroid()) C::scrimWanted().dispatch(true);
}

void UserLoginPopup::paintEvent(QPaintEvent*) { LoginLook::paintGround(this); }
