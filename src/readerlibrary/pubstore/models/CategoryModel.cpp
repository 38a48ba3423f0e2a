/*
 * Files a category's issues by the year and month of their local date and picks out those of the
 * chosen date. createAvailableDates builds a map from year to months out of the issues, and the
 * two month methods check the current month against that map. getPubsForCurrentDate goes by the
 * current year and month alone. Month 0 stands for the whole year, and -1 marks a year or month
 * not yet set. toStored and fromStored carry the map and the choice.
 */
#include "readerlibrary/pubstore/models/CategoryModel.h"

#include "readerlibrary/pubstore/models/PublicationModel.h"

#include <algorithm>

QList<std::shared_ptr<PublicationModel>> CategoryModel::pubs() const {
    QList<std::shared_ptr<PublicationModel>> out;
    for (const IEntityPtr& e : entities())
        if (auto pub = std::dynamic_pointer_cast<PublicationModel>(e)) out.append(pub);
    return out;
}

// Rebuilds the map from nothing: issues of March and January 2020 give 2020: [0, 1, 3].
void CategoryModel::createAvailableDates() {
    setAvailableDates({});
    setCurrentYear(-1);
    setCurrentMonth(-1);
    QMap<int, QList<int>> dates;
    for (const auto& pub : pubs()) {
        const QDate d = pub->dateObject().toLocalTime().date();
        QList<int>& months = dates[d.year()];
        // The 0 goes in first and stays first after sorting, so last() gives the latest month.
        if (months.isEmpty()) months.append(0);
        if (!months.contains(d.month())) {
            months.append(d.month());
            std::sort(months.begin(), months.end());
        }
    }
    setAvailableDates(dates);
    // QMap keeps its keys in order, so lastKey is the newest year. Without issues the year stays
    // -1.
    if (!dates.isEmpty()) setCurrentYear(dates.lastKey());
    setCurrentMonth(0);
}

void CategoryModel::setCurrentMonth() {
    const auto dates = availableDates();
    const auto it = dates.constFind(currentYear());
    if (it == dates.cend() || it->isEmpty()) return;
    // Moves forward only: with [0, 3, 5], month 0 becomes 5, while month 7 stays although it is
    // not listed.
    if (it->last() > currentMonth()) setCurrentMonth(it->last());
}

void CategoryModel::validateCurrentMonth() {
    const auto dates = availableDates();
    const auto it = dates.constFind(currentYear());
    if (it == dates.cend() || it->isEmpty()) return;
    if (!it->contains(currentMonth())) setCurrentMonth(it->last());
}

QList<IEntityPtr> CategoryModel::getPubsForCurrentDate() const {
    QList<std::shared_ptr<PublicationModel>> matches;
    for (const auto& pub : pubs()) {
        const QDate d = pub->dateObject().toLocalTime().date();
        if (d.year() != currentYear()) continue;
        if (currentMonth() != 0 && d.month() != currentMonth()) continue;
        matches.append(pub);
    }
    // The sort is stable, so issues that compare equal keep the order of the entities.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return PublicationModel::dateSorter(*a, *b) < 0; });
    return {matches.cbegin(), matches.cend()};
}

QVariantMap CategoryModel::toStored() const {
    QVariantMap f = ContainerBase::toStored();
    QVariantMap dates;
    const auto all = availableDates();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QVariantList months;
        for (int m : *it) months.append(m);
        // A QVariantMap has text keys, so the year is written as text and fromStored turns it back
        // into a number.
        dates.insert(QString::number(it.key()), months);
    }
    f.insert(QStringLiteral("availableDates"), dates);
    f.insert(QStringLiteral("currentMonth"), currentMonth());
    f.insert(QStringLiteral("currentYear"), currentYear());
    return f;
}

void CategoryModel::fromStored(const QVariantMap& f) {
    ContainerBase::fromStored(f);
    QMap<int, QList<int>> dates;
    const QVariantMap stored = f.value(QStringLiteral("availableDates")).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QList<int> months;
        for (const QVariant& m : it.value().toList()) months.append(m.toInt());
        dates.insert(it.key().toInt(), months);
    }
    setAvailableDates(dates);
    setCurrentMonth(f.value(QStringLiteral("currentMonth"), -1).toInt());
    setCurrentYear(f.value(QStringLiteral("currentYear"), -1).toInt());
}
