/*
 * Builds the about box once in the constructor: a heading, the version line and the account of the
 * last login, on a rounded panel it paints itself. Texts and label colours are read at that
 * moment, so a later login or colour change does not reach an open box, whereas the panel's
 * colours are read at each paint.
 */
#include "readerlibrary/pubstore/about/AboutPopup.h"
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include "platform/ui/Density.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
// Takes the size in unscaled pixels and scales it here, so callers must not pass a value that went
// through Density::px().
QLabel* makeLabel(QWidget* parent, int pixelSize, bool bold, quint32 color) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setPixelSize(Density::px(pixelSize));
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(color));
    l->setPalette(p);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}
}  // namespace

AboutPopup::AboutPopup(QWidget* parent) : GenericPopupContainer(parent) {
    setObjectName(QStringLiteral("aboutPopup"));
    auto* column = new QVBoxLayout(this);
    // Already scaled, which is why the heading's minimum width subtracts it outside Density::px().
    const int pad = Density::px(20);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(Density::px(10));
    const quint32 text = Colors::MAIN_TEXT_COLOR.get();
    title = makeLabel(this, 22, true, text);
    title->setObjectName(QStringLiteral("title"));
    buildInfo = makeLabel(this, 16, false, text);
    buildInfo->setObjectName(QStringLiteral("buildInfo"));
    account = makeLabel(this, 16, false, Colors::MAIN_TEXT_COLOR_SUB_COLOR.get());
    account->setObjectName(QStringLiteral("account"));
    account->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(buildInfo);
    column->addWidget(account);
    // At least the minimum width: the heading holds the room.
    title->setMinimumWidth(Density::px(MIN_WIDTH) - 2 * pad);

    title->setText(RM::s(QStringLiteral("about.title")));
    buildInfo->setText(versionLine());
    // The account whose catalogue is shown: the user name of the last login.
    const QString user = LastLoginStore::username();
    account->setText(RM::s(QStringLiteral("about.account")).replace(QStringLiteral("%@"), user));
    // Without a remembered user the line is hidden, and the column then keeps no room for it.
    account->setVisible(!user.isEmpty());
    // Comes last, since the size depends on the texts and on whether the account line shows.
    adjustSize();
}

// A name "Reader", version "2.1", build "45" and revision "7" give "Reader 2.1 (45.7)".
QString AboutPopup::versionLine() {
    const AP* ap = AP::i();
    return ap->appPresentationName.get() + QLatin1Char(' ') + ap->appVersion + QStringLiteral(" (") +
           ap->coreBuildNumber.get() + QLatin1Char('.') + ap->appRevisionNumber + QLatin1Char(')');
}

void AboutPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgb(Colors::MATERIAL_COLOR.get()), Density::px(1)));
    p.setBrush(QColor::fromRgb(Colors::BACKGROUND_COLOR.get()));
    // The outline is centred on the rectangle's edge; moving it in by half a pixel keeps a 1 px
    // line wholly inside the widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Density::px(4), Density::px(4));
}
