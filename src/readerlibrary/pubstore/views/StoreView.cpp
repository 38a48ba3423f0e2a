#include "readerlibrary/pubstore/views/StoreView.h"
#include "readerlibrary/utils/RM.h"

#include <QVBoxLayout>

StoreView::StoreView(QWidget* parent) : StorePlaceholderScreen(QStringLiteral("Store"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar = new AppBar(this);
    toolbar->title.set(RM::s(QStringLiteral("main.tab.store")));
    layout->addWidget(toolbar);
    layout->addStretch(1);
}

void StoreView::dataChanged() {
    const QVariantMap record = data().toMap();
    if (record.contains(QStringLiteral("selectedContainerId")))
        setTitle(QStringLiteral("Store %1").arg(record.value(QStringLiteral("selectedContainerId")).toInt()));
}
