#pragma once
// A category: a container with a year and month navigation over its issues.
#include <QDateTime>
#include <QHash>
#include <QMap>
#include "readerlibrary/models/ContainerBase.h"

class CategoryModel : public ContainerBase {
    Q_OBJECT
public:
    CategoryModel() = default;
    explicit CategoryModel(const PublistEntry& entry) { updateFromEntry(entry); }

    // Selected month 1..12, 0 for the whole year, -1 before createAvailableDates().
    int currentMonth() const { return m_currentMonth; }
    void setCurrentMonth(int v) { m_currentMonth.set(v); }
    // Selected year, -1 before createAvailableDates() or without issues.
    int currentYear() const { return m_currentYear; }
    void setCurrentYear(int v) { m_currentYear.set(v); }
    // Year -> 0 followed by the months that have issues, ascending.
    QMap<int, QList<int>> availableDates() const { return m_availableDates; }
    void setAvailableDates(const QMap<int, QList<int>>& v) { m_availableDates.set(v); }

    // The issue members, in member order.
    QList<std::shared_ptr<PublicationModel>> pubs() const;
    // Rebuilds availableDates; selects the newest year and the whole year.
    void createAvailableDates();
    // currentMonth becomes the highest month of currentYear when that is higher.
    void setCurrentMonth();
    // A month not listed for currentYear becomes the highest listed one.
    void validateCurrentMonth();
    // Issue members of currentYear (and currentMonth unless 0), newest first.
    QList<IEntityPtr> getPubsForCurrentDate() const override;

    QVariantMap toStored() const override;
    void fromStored(const QVariantMap& fields) override;

private:
    static constexpr int INVALID_DATE = -1;
    // Local year * 16 + month of an instant (INVALID_DATE for an invalid date),
    // remembered per instant.
    int localYearMonth(const QDateTime& when) const;

    mutable QHash<qint64, int> m_localDates;
    Bindable<int> m_currentMonth{this, QStringLiteral("currentMonth"), {}, -1};
    Bindable<int> m_currentYear{this, QStringLiteral("currentYear"), {}, -1};
    Bindable<QMap<int, QList<int>>> m_availableDates{this, QStringLiteral("availableDates")};
};
using CategoryModelPtr = std::shared_ptr<CategoryModel>;
