#pragma once
// What issues and catalogue containers share: one id space, one entity map.
// Entities are kept in local stores, so each is a StorableRecord.
#include "platform/core/LocalStore.h"
#include <QString>
#include <QtGlobal>
#include <memory>

struct PublistEntry;
class QObject;

class IEntity : public StorableRecord {
public:
    ~IEntity() override = default;
    virtual int id() const = 0;
    virtual void setId(int id) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QString description() const = 0;
    virtual void setDescription(const QString& description) = 0;
    // Sets the entity from its entry of the publist; true when any field changed.
    virtual bool updateFromEntry(const PublistEntry& entry) = 0;
    // Whether updateFromEntry may change any field (true when unsure). Reads
    // only the fields a publist sets, so it may run on another thread while
    // no merge runs.
    virtual bool differsFromEntry(const PublistEntry& entry) const {
        Q_UNUSED(entry);
        return true;
    }
    // The object on which the entity's change notices are dispatched.
    virtual QObject* asObject() = 0;
};
using IEntityPtr = std::shared_ptr<IEntity>;
