/*
 * Builds a message over a row of two buttons and fills both version numbers into the localized
 * sentence. Each setter stores its value and rebuilds the whole text, so the two may be called in
 * either order.
 */
#include "readerlibrary/components/updater/UpdateConfirm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/updater/UpdateTexts.h"

UpdateConfirm::UpdateConfirm(QWidget* parent) : TitlePopup(parent) {
    setFixedWidth(WIDTH);
    title.set(updateText(QStringLiteral("updater.available.title"), QStringLiteral("Update available")));
    auto* column = new QVBoxLayout(contentGroup());
    messageLbl = new QLabel(contentGroup());
    messageLbl->setWordWrap(true);
    column->addWidget(messageLbl);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    laterBtn = new MaterialButton(contentGroup());
    laterBtn->setCaption(updateText(QStringLiteral("updater.button.later"), QStringLiteral("Later")));
    updateBtn = new MaterialButton(contentGroup());
    updateBtn->setCaption(updateText(QStringLiteral("updater.button.update"), QStringLiteral("Update")));
    row->addWidget(laterBtn);
    row->addWidget(updateBtn);
    column->addLayout(row);
    connect(laterBtn, &QAbstractButton::clicked, this, [this] { close(false); });
    connect(updateBtn, &QAbstractButton::clicked, this, [this] { close(true); });
    // Has to come after messageLbl is created, since refresh writes to it.
    refresh();
}

void UpdateConfirm::setCurrentVersion(const QString& v) {
    m_current = v;
    refresh();
}

void UpdateConfirm::setNewVersion(const QString& v) {
    m_new = v;
    refresh();
}

void UpdateConfirm::refresh() {
    // The template is fetched anew each time, because filling it in uses up its placeholders.
    QString text = updateText(QStringLiteral("updater.available.message"),
                              QStringLiteral("Version %@ is available. You are using version %@."));
    // The first %@ takes the new version and the next one the current version, so a translation
    // must keep that order: with 2.1 and 2.0 the English text says that 2.1 is available and 2.0
    // in use.
    text.replace(text.indexOf(QLatin1String("%@")), 2, m_new);
    const qsizetype second = text.indexOf(QLatin1String("%@"));
    if (second >= 0) text.replace(second, 2, m_current);
    messageLbl->setText(text);
}
