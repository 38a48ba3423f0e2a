/*
 * Lays out a centred, wrapped message above a retry button and passes the button's click on as
 * tryAgainClicked; its owner sets the loading state and calls applyTheme again when colours
 * change.
 */
#include "readerlibrary/pubstore/views/StoreUnavailableNotice.h"

#include "platform/ui/Density.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int MESSAGE_WIDTH = 420;
constexpr int MESSAGE_FONT_SIZE = 16;
}  // namespace

StoreUnavailableNotice::StoreUnavailableNotice(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(Density::px(12));
    layout->addStretch(1);
    message = new QLabel(RM::s(QStringLiteral("storefront.unavailable")), this);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setMaximumWidth(Density::px(MESSAGE_WIDTH));
    QFont f = message->font();
    f.setPixelSize(Density::px(MESSAGE_FONT_SIZE));
    message->setFont(f);
    // Between stretches rather than aligned, so that the wrapped text gets
    // the height of all its lines.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Ten of twelve shares go to the message, roughly 300 of 360 pixels, until its maximum width
    // stops it and the side stretches take the rest.
    row->addWidget(message, 10);
    row->addStretch(1);
    layout->addLayout(row);
    tryAgainButton = new MaterialButton(this);
    tryAgainButton->setCaption(RM::s(QStringLiteral("storefront.tryAgain")));
    layout->addWidget(tryAgainButton, 0, Qt::AlignHCenter);
    // Twice the stretch above, so the group sits over the middle: 300 spare pixels split into 100
    // and 200.
    layout->addStretch(2);
    connect(tryAgainButton, &QAbstractButton::clicked, this, &StoreUnavailableNotice::tryAgainClicked);
    applyTheme();
}

void StoreUnavailableNotice::setLoading(bool loading) { tryAgainButton->setDisabled(loading); }

void StoreUnavailableNotice::applyTheme() {
    // The mask drops the alpha byte and the padding keeps six digits: 0xFF00000A gives "#00000a".
    message->setStyleSheet(QStringLiteral("color:#%1;background:transparent;")
                               .arg(Colors::MAIN_TEXT_COLOR.get() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}
