/*
 * Turns the two refusal signals of the catalogue into alerts that show the signal's own message.
 * Both connections name this object as context, so they end when it is destroyed.
 */
#include "readerlibrary/shell/CatalogueAlerts.h"

#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

CatalogueAlerts::CatalogueAlerts(Pubstore* store, QObject* parent) : QObject(parent), m_store(store) {
    // Without a store nothing is connected and no alert ever appears.
    if (!store) return;
    connect(store, &Pubstore::catalogueLoadRefused, this, [](CatalogueRefusal, const QString& message) {
        C::showAlert(message, RM::s(QStringLiteral("general.error")));
    });
    connect(store, &Pubstore::importRefused, this, [](const QString&, const QString& message) {
        C::showAlert(message, RM::s(QStringLiteral("bookshelf.import.title")));
    });
}
