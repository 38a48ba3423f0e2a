/*
 * Carries one visit to a picker: the publication comes in as data, activation has the subclass
 * build its content, and a chosen page, the close button or the back key ends the visit through
 * popSelf(). The result travels in m_gtpe, which is set or cleared before the pop so that
 * createReturnObject() finds the right answer. m_popping keeps a second tap or key press from
 * popping another view.
 */
#include "readerlibrary/pubViewing/thumbnails/PagePickerScreen.h"
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/pubViewing/thumbnails/PickerCloseButton.h"

namespace {
constexpr quint32 TOP_FILL = 0x1E1E1E;
}

PagePickerScreen::PagePickerScreen(quint32 bodyFill, QWidget* parent)
    : View(parent), m_bodyFill(bodyFill), m_slideViewTransition(ViewTransition::slideDownUncover()) {
    setTitle(QString());
    setTabBarVisible(false);
    m_closeBtn = new PickerCloseButton(this);
    connect(m_closeBtn, &NavbarButton::clicked, this, [this] {
        m_gtpe.reset();
        popSelf();
    });
}

PagePickerScreen::~PagePickerScreen() = default;

void PagePickerScreen::dataChanged() {
    const auto pub = data().value<PublicationPtr>();
    if (!pub) return;  // anything else leaves the screen as it was
    m_pub = pub;
    // An inactive screen just keeps the publication, since activated() builds the content anyway.
    if (isActive()) rebuild();
}

void PagePickerScreen::activated() { rebuild(); }

QVariant PagePickerScreen::createReturnObject() {
    if (!m_gtpe) return {};
    return QVariant::fromValue(m_gtpe);
}

bool PagePickerScreen::backKeyPressed() {
    m_gtpe.reset();
    popSelf();
    return true;
}

void PagePickerScreen::choose(std::shared_ptr<GotoPageEvent> request) {
    if (m_popping || !request) return;
    m_gtpe = std::move(request);
    // The address is read from m_gtpe because the parameter has been moved from and is null by
    // now.
    emit pageChosen(m_gtpe->pageAddress());
    popSelf();
}

void PagePickerScreen::popSelf() {
    if (m_popping) return;
    ViewNavigator* nav = navigator();
    if (!nav) return;
    // Set after the navigator check, so a call without a navigator leaves the screen able to pop
    // later, and before popView, so a call made during the pop is turned away.
    m_popping = true;
    nav->popView(m_slideViewTransition);
}

int PagePickerScreen::wheelStep(int pos, int maxPos, const QWheelEvent* event) {
    const double delta = event->angleDelta().y() / 120.0 * WHEEL_UNITS_PER_NOTCH;
    // One notch up (120) gives a delta of 40 and moves 80 pixels: from 100 the position becomes
    // 20. A second notch would give -60, so it stays at 20.
    const int next = int(std::trunc(double(pos) - 2 * delta));
    return next >= 0 && next <= maxPos ? next : pos;
}

void PagePickerScreen::resizeEvent(QResizeEvent*) {
    m_closeBtn->move(width() - PickerCloseButton::SIZE - 12, (TOP_BAR - PickerCloseButton::SIZE) / 2);
    m_closeBtn->raise();  // above the content the subclass made after it
}

void PagePickerScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), TOP_BAR), QColor::fromRgb(TOP_FILL));
    p.fillRect(QRect(0, TOP_BAR, width(), height() - TOP_BAR), QColor::fromRgb(m_bodyFill));
    const QString text = heading();
    if (text.isEmpty()) return;
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    const QRect title(20, 0, width() - 40 - PickerCloseButton::SIZE, TOP_BAR);
    p.drawText(title, Qt::AlignVCenter | headingAlignment(),
               p.fontMetrics().elidedText(text, Qt::ElideRight, title.width()));
}
