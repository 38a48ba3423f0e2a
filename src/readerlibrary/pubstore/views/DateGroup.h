#pragma once
// The year and month navigation of a category screen: a year button that
// opens a list of the category's years, and a bar of the 13 month entries
// ("All" and the twelve months; tablets and desktop) or one month button that
// opens a list of the year's months (phones). Only months with issues can be
// chosen. Each choice is written into the category and announced:
// "currentYearChanged" after the user chose a year, "currentMonthChanged"
// whenever the month is set or confirmed.
#include <QList>
#include <QPointer>
#include <QWidget>
#include "readerlibrary/models/CategoryModel.h"

#include "readerlibrary/pubstore/views/DateMenu.h"
class QPushButton;
class QButtonGroup;

class DateGroup : public QWidget {
    Q_OBJECT
public:
    static inline const QString CURRENT_MONTH_CHANGED = QStringLiteral("currentMonthChanged");
    static inline const QString CURRENT_YEAR_CHANGED = QStringLiteral("currentYearChanged");

    explicit DateGroup(QWidget* parent = nullptr);

    CategoryModelPtr container() const { return m_container; }
    void setContainer(const CategoryModelPtr& c);
    void setDisabledMonths();
    // Shows the category's year and month as they stand (after the category
    // chose its dates anew), without announcing a change.
    void showContainerDate();

    // "TABLET" or "PHONE".
    QString currentState() const { return m_state; }
    QPushButton* yearBtn;
    QPushButton* monthBtn = nullptr;
    // The month bar's 13 buttons (tablet state).
    QList<QPushButton*> monthChooser;
    // The menu open now, if any.
    DateMenu* openMenu() const { return m_menu; }

    // What a tap does (for tests as for the buttons).
    void openYearMenu();
    void openMonthMenu();
    // The user picks entry i of the month bar.
    void selectMonthEntry(int i);

private:
    void dispatchPlain(const QString& type);
    void applyYear(int year);
    void styleButtons();
    int selectedEntry() const { return m_selectedEntry; }
    void showSelectedEntry(int i);
    CategoryModelPtr m_container;
    QString m_state;
    int m_selectedEntry = 0;
    QPointer<DateMenu> m_menu;
};
