/*
 * Groups a category's issues by local year and month and picks out those of the selected date.
 * createAvailableDates() builds the map from years to months and resets the selection; the month
 * methods then adjust the selection against that map, and getPubsForCurrentDate() filters by it.
 * Building and filtering both read dates through localYearMonth(), which remembers its results
 * until the next build. Map and selection are stored along with the container's own fields.
 */
#include "readerlibrary/models/CategoryModel.h"

#include "readerlibrary/models/PublicationModel.h"

#include <algorithm>
#include <limits>
#include <vector>

int CategoryModel::localYearMonth(const QDateTime& when) const {
    // The local calendar date of an instant depends on the instant alone; many
    // issues share one, and the conversion (a time zone lookup) is dear.
    const qint64 ms = when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const auto it = m_localDates.constFind(ms);
    if (it != m_localDates.cend()) return *it;
    const QDate d = when.toLocalTime().date();
    // A month needs less than 16 values, so / 16 and % 16 undo the packing: May 2013 is 2013 * 16
    // + 5 = 32213, which gives back 2013 and 5.
    const int packed = d.isValid() ? d.year() * 16 + d.month() : INVALID_DATE;
    m_localDates.insert(ms, packed);
    return packed;
}

QList<std::shared_ptr<PublicationModel>> CategoryModel::pubs() const {
    QList<std::shared_ptr<PublicationModel>> out;
    for (const IEntityPtr& e : entities())
        if (auto pub = std::dynamic_pointer_cast<PublicationModel>(e)) out.append(pub);
    return out;
}

void CategoryModel::createAvailableDates() {
    setAvailableDates({});
    setCurrentYear(-1);
    setCurrentMonth(-1);
    // A new list of dates also takes a new reading of the local time zone.
    m_localDates.clear();
    QMap<int, QList<int>> dates;
    for (const auto& pub : pubs()) {
        const int packed = localYearMonth(pub->dateObject());
        // Issues without a valid date are filed under year 0, month 0.
        const int year = packed == INVALID_DATE ? 0 : packed / 16;
        const int month = packed == INVALID_DATE ? 0 : packed % 16;
        QList<int>& months = dates[year];
        // The 0 for the whole year goes in first and sorts lowest, so issues of May and March give
        // 0, 3, 5. An undated issue adds nothing more, as its month 0 is already listed.
        if (months.isEmpty()) months.append(0);
        if (!months.contains(month)) {
            months.append(month);
            std::sort(months.begin(), months.end());
        }
    }
    setAvailableDates(dates);
    // QMap keeps its keys ascending, so the last is the newest year; without issues the year stays
    // -1.
    if (!dates.isEmpty()) setCurrentYear(dates.lastKey());
    setCurrentMonth(0);
}

void CategoryModel::setCurrentMonth() {
    const auto dates = availableDates();
    const auto it = dates.constFind(currentYear());
    if (it == dates.cend() || it->isEmpty()) return;
    // Only ever raises the month: with 0, 3, 5 listed, 2 becomes 5 but 7 stays 7.
    if (it->last() > currentMonth()) setCurrentMonth(it->last());
}

void CategoryModel::validateCurrentMonth() {
    const auto dates = availableDates();
    const auto it = dates.constFind(currentYear());
    if (it == dates.cend() || it->isEmpty()) return;
    // With 0, 3, 5 listed, 7 becomes 5, while 3 and the whole-year 0 stay.
    if (!it->contains(currentMonth())) setCurrentMonth(it->last());
}

QList<IEntityPtr> CategoryModel::getPubsForCurrentDate() const {
    // Newest first, issues of the same instant in member order (the order
    // PublicationModel::dateSorter gives); each instant is read once.
    const int year = currentYear();
    const int month = currentMonth();
    std::vector<std::pair<qint64, IEntityPtr>> matches;
    for (IEntityPtr& e : entities()) {
        const auto* pub = dynamic_cast<const PublicationModel*>(e.get());
        if (!pub) continue;
        const QDateTime when = pub->dateObject();
        const int packed = localYearMonth(when);
        // Must map undated issues to 0 just as createAvailableDates() does, or selecting year 0
        // would not find them.
        const int y = packed == INVALID_DATE ? 0 : packed / 16;
        const int m = packed == INVALID_DATE ? 0 : packed % 16;
        if (y != year) continue;
        if (month != 0 && m != month) continue;
        // entities() returned a fresh list, so moving the pointer out of it leaves the category's
        // members untouched.
        matches.emplace_back(when.toMSecsSinceEpoch(), std::move(e));
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<IEntityPtr> out;
    out.reserve(qsizetype(matches.size()));
    for (auto& [when, e] : matches) out.append(std::move(e));
    return out;
}

QVariantMap CategoryModel::toStored() const {
    QVariantMap f = ContainerBase::toStored();
    QVariantMap dates;
    const auto all = availableDates();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QVariantList months;
        for (int m : *it) months.append(m);
        // QVariantMap takes only text keys; fromStored() turns them back into numbers.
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
    // Absent fields give -1, the state before createAvailableDates().
    setCurrentMonth(f.value(QStringLiteral("currentMonth"), -1).toInt());
    setCurrentYear(f.value(QStringLiteral("currentYear"), -1).toInt());
}
