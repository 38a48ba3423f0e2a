#include "pubstore/views/StoreView.h"
#include "utils/RM.h"

StoreView::StoreView(QWidget* parent) : PlaceholderScreen(QStringLiteral("Store"), parent) {}

void StoreView::clearSearch() { ++clearSearchCalls; }

void StoreView::dataChanged() {
    const QVariantMap record = data().toMap();
    if (record.contains(QStringLiteral("selectedContainerId")))
        setTitle(QStringLiteral("Store %1").arg(record.value(QStringLiteral("selectedContainerId")).toInt()));
}
