#pragma once
// Shows what the catalogue service reports to the user: a catalogue the
// server refused, as an error alert with the server's reason, and a folder
// import refused after its manifest was read.
//
//   auto* alerts = new CatalogueAlerts(pubstore, owner);
#include <QObject>
#include <QPointer>

class Pubstore;

class CatalogueAlerts : public QObject {
    Q_OBJECT
public:
    explicit CatalogueAlerts(Pubstore* store, QObject* parent = nullptr);

private:
    QPointer<Pubstore> m_store;
};
