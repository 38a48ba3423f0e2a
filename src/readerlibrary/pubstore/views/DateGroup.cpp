/*
 * Turns clicks on a year button and on month buttons into changes of the category model, and
 * redraws the buttons from that model. The constructor settles from the phone flag whether there
 * is a month bar or a single month button, so later methods test which of them exists. A pick is
 * first written into m_container and then announced by an event, so listeners can read the new
 * value from the category. Both menus share m_menu, which keeps a second one from opening over the
 * first. Until setContainer has supplied a category, clicks do nothing.
 */
#include "readerlibrary/pubstore/views/DateGroup.h"

#include "platform/core/EventDispatcher.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/pubstore/views/DateMenu.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

namespace {
// The mask drops the top byte and the padding keeps six digits, so 0x0000FF gives "#0000ff" and
// not "#ff".
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// Index 0 is the entry for all months, so January is 1. An index out of range, such as -1, gives
// an empty string.
QString monthName(int m) {
    const QStringList months = C::months();
    return m >= 0 && m < months.size() ? months.at(m) : QString();
}

// Puts the menu's top-left corner on the button's.
void placeAt(QWidget* menu, QWidget* button) {
    // Button and menu can have different parents, so the point goes through global coordinates. A
    // menu without a parent is a window, and move() then takes the global point as it is.
    const QPoint global = button->mapToGlobal(QPoint(0, 0));
    menu->move(menu->parentWidget() ? menu->parentWidget()->mapFromGlobal(global) : global);
}

// The short form of a month for the bar ("January" gives "Jan").
QString barLabel(int m) {
    const QString n = monthName(m);
    return m == 0 ? n : n.left(3);
}
}  // namespace

DateGroup::DateGroup(QWidget* parent) : QWidget(parent) {
    m_state = AP::i()->isPhone ? QStringLiteral("PHONE") : QStringLiteral("TABLET");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    // This stretch and the equal one after the buttons share the spare width, which keeps the
    // buttons centred.
    row->addStretch(1);
    yearBtn = new QPushButton(this);
    yearBtn->setCursor(Qt::PointingHandCursor);
    yearBtn->setMinimumWidth(72);
    row->addWidget(yearBtn, 0, Qt::AlignVCenter);
    connect(yearBtn, &QPushButton::clicked, this, &DateGroup::openYearMenu);
    if (m_state == QLatin1String("PHONE")) {
        monthBtn = new QPushButton(this);
        monthBtn->setCursor(Qt::PointingHandCursor);
        monthBtn->setMinimumWidth(110);
        row->addWidget(monthBtn, 0, Qt::AlignVCenter);
        connect(monthBtn, &QPushButton::clicked, this, &DateGroup::openMonthMenu);
    } else {
        // A button's place in monthChooser is its month index. The click handler,
        // showSelectedEntry and the enabling loop rely on that.
        for (int i = 0; i < 13; ++i) {
            auto* b = new QPushButton(barLabel(i), this);
            b->setCheckable(true);
            b->setCursor(Qt::PointingHandCursor);
            row->addWidget(b, 0, Qt::AlignVCenter);
            monthChooser << b;
            connect(b, &QPushButton::clicked, this, [this, i] { selectMonthEntry(i); });
        }
    }
    row->addStretch(1);
    styleButtons();
    setDisabledMonths();
}

void DateGroup::styleButtons() {
    const QString chrome = hex(Colors::BRAND_COLOR);
    const QString text = hex(Colors::MAIN_TEXT_COLOR);
    const QString css =
        QStringLiteral(
            "QPushButton{background:transparent;color:%2;border:1px solid %1;border-radius:4px;"
            "padding:6px 8px;font-size:13px;}"
            "QPushButton:checked{background:%1;color:#ffffff;}"
            "QPushButton:disabled{color:%3;border-color:%3;}")
            .arg(chrome, text, hex(Colors::MAIN_TEXT_COLOR_SUB_COLOR));
    yearBtn->setStyleSheet(css + QStringLiteral("QPushButton{font-weight:bold;}"));
    if (monthBtn) monthBtn->setStyleSheet(css);
    for (QPushButton* b : monthChooser) b->setStyleSheet(css);
}

void DateGroup::setContainer(const CategoryModelPtr& c) {
    // The same category handed in again causes neither a redraw nor an event.
    if (c == m_container) return;
    m_container = c;
    setDisabledMonths();
}

void DateGroup::dispatchPlain(const QString& type) {
    Event e(type);
    EventDispatcher::dispatch(this, e);
}

void DateGroup::showSelectedEntry(int i) {
    m_selectedEntry = i;
    // At most one button ends up checked, and -1 unchecks them all. Setting each button also
    // corrects the toggle that a checkable button does by itself when clicked.
    for (int k = 0; k < monthChooser.size(); ++k) monthChooser[k]->setChecked(k == i);
}

// Redraws first, then announces the month even if its number is unchanged, because the category or
// year behind it may be new. On a tablet a category without dates stays silent; on a phone the
// event goes out either way.
void DateGroup::setDisabledMonths() {
    showContainerDate();
    if (!m_container) return;
    const bool hasDates = !m_container->availableDates().isEmpty();
    if ((!AP::i()->isPhone && !monthChooser.isEmpty() && hasDates) || (AP::i()->isPhone && monthBtn))
        dispatchPlain(CURRENT_MONTH_CHANGED);
}

void DateGroup::showContainerDate() {
    if (!m_container) return;
    const auto dates = m_container->availableDates();
    const int year = m_container->currentYear();
    if (!AP::i()->isPhone && !monthChooser.isEmpty() && !dates.isEmpty()) {
        // A year missing from the map gives an empty list, which disables the whole bar. If the
        // year's list holds 3 and 5, buttons 3 and 5 are enabled.
        const QList<int> months = dates.value(year);
        for (int i = 0; i < monthChooser.size(); ++i) monthChooser[i]->setEnabled(months.contains(i));
        showSelectedEntry(m_container->currentMonth());
    } else if (!monthChooser.isEmpty() && dates.isEmpty()) {
        // A category without issues has no year and no month to choose.
        for (QPushButton* b : monthChooser) b->setEnabled(false);
        showSelectedEntry(-1);
    }
    if (AP::i()->isPhone && monthBtn) {
        monthBtn->setText(monthName(m_container->currentMonth()));
        monthBtn->setEnabled(!dates.isEmpty());
    }
    // A negative year stands for no year and shows as a dash.
    yearBtn->setText(year >= 0 ? QString::number(year) : QStringLiteral("–"));
    yearBtn->setEnabled(!dates.isEmpty());
}

void DateGroup::selectMonthEntry(int i) {
    if (!m_container || i < 0 || i >= 13) return;
    if (!monthChooser.isEmpty() && !monthChooser[i]->isEnabled()) {
        // A disabled button sends no click, so this serves direct calls: the stored entry is shown
        // again and the category stays untouched.
        showSelectedEntry(m_selectedEntry);
        return;
    }
    showSelectedEntry(i);  // an entry stays selected
    m_container->setCurrentMonth(i);
    dispatchPlain(CURRENT_MONTH_CHANGED);
}

void DateGroup::openYearMenu() {
    // m_menu is a QPointer and turns null when the menu is destroyed; until then further clicks
    // are ignored.
    if (!m_container || m_menu) return;
    QStringList texts;
    for (int y : m_container->availableDates().keys()) texts << QString::number(y);
    // The sort compares texts, which matches number order for years of equal length: "2009" comes
    // before "2010".
    std::sort(texts.begin(), texts.end());
    auto* menu = new DateMenu;
    // Years go in as int, the type of currentYear(), so that the menu can match them against
    // initialItem.
    for (const QString& t : texts) menu->items << t.toInt();
    menu->initialItem = m_container->currentYear();
    m_menu = menu;
    // The guard turns null if this widget is destroyed while the menu is up, so a late callback
    // doesn't touch it. A close without commit leaves the year as it was.
    menu->closed.add([this, guard = QPointer<DateGroup>(this)](bool commit, const QVariant& data) {
        if (!guard) return;
        if (commit && data.isValid()) applyYear(data.toInt());
    });
    menu->open(yearBtn, false);
    placeAt(menu, yearBtn);
}

// On a phone this ends after the year text. On a tablet the bar is then redrawn for the new year;
// if the current month is disabled there, say 11 in a year that has only 1 to 5, entry 0 is tried,
// which takes effect only if it is enabled.
void DateGroup::applyYear(int year) {
    m_container->setCurrentYear(year);
    dispatchPlain(CURRENT_YEAR_CHANGED);
    yearBtn->setText(QString::number(year));
    if (AP::i()->isPhone) return;
    setDisabledMonths();
    const int m = m_container->currentMonth();
    if (m >= 0 && m < monthChooser.size() && !monthChooser[m]->isEnabled()) selectMonthEntry(0);
}

void DateGroup::openMonthMenu() {
    if (!m_container || m_menu) return;
    auto* menu = new DateMenu;
    for (int m : m_container->availableDates().value(m_container->currentYear())) menu->items << monthName(m);
    menu->initialItem = monthName(m_container->currentMonth());
    m_menu = menu;
    menu->closed.add([this, guard = QPointer<DateGroup>(this)](bool commit, const QVariant& data) {
        if (!guard || !commit || !data.isValid()) return;
        const QString name = data.toString();
        if (monthBtn) monthBtn->setText(name);
        // The menu carries names, so the pick is turned back into an index through the same table
        // that monthName reads.
        m_container->setCurrentMonth(int(C::months().indexOf(name)));
        dispatchPlain(CURRENT_MONTH_CHANGED);
    });
    menu->open(monthBtn, false);
    placeAt(menu, monthBtn);
}
