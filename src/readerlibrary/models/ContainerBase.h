#pragma once
// A catalogue container (category, genre or picker): an entity of the same id
// space as the issues that holds only the ids of its members, in order, and
// finds the members in the current user's entity map whenever it is asked.
// Every field is observable like the fields of PublicationModel.
#include "platform/core/Bindable.h"
#include "readerlibrary/models/IEntity.h"
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PublicationModel;

class ContainerBase : public QObject, public IEntity {
    Q_OBJECT
public:
    ~ContainerBase() override;

    int id() const override { return m_id; }
    void setId(int v) override { m_id.set(v); }
    QString name() const override { return m_name; }
    void setName(const QString& v) override { m_name.set(v); }
    QString description() const override { return m_description; }
    void setDescription(const QString& v) override { m_description.set(v); }
    QObject* asObject() override { return this; }
    bool updateFromEntry(const PublistEntry& entry) override;

    QString image() const { return m_image; }
    void setImage(const QString& v) { m_image.set(v); }
    QString display_type() const { return m_display_type; }
    void setDisplayType(const QString& v) { m_display_type.set(v); }
    int preview_limit() const { return m_preview_limit; }
    void setPreviewLimit(int v) { m_preview_limit.set(v); }
    QList<int> entityIds() const { return m_entityIds; }
    void setEntityIds(const QList<int>& v) { m_entityIds.set(v); }

    // The members in member order; ids not in the entity map are passed over.
    QList<IEntityPtr> entities() const;
    // The first member that is an issue, or nullptr.
    std::shared_ptr<PublicationModel> getTopPub() const;
    // Issue members matching any term of the query, newest first.
    QList<std::shared_ptr<PublicationModel>> getEntitiesForQuery(const QString& query) const;
    // All members in member order (a category narrows this to its date).
    virtual QList<IEntityPtr> getPubsForCurrentDate() const;
    // The members in member order; with limit > 0 only the first `limit`.
    QList<IEntityPtr> getEntitiesSortedByDate(int limit = 0) const;
    QList<IEntityPtr> getEntitiesSortedById() const;
    QList<IEntityPtr> getEntitiesSortedByName() const;

    QVariantMap toStored() const override;
    void fromStored(const QVariantMap& fields) override;

    // How containers find their members: the current user's entity map.
    // The catalogue service installs its own; tests may set theirs.
    using EntityLookup = std::function<IEntityPtr(int id)>;
    static void setEntityLookup(EntityLookup lookup);

protected:
    ContainerBase() = default;

private:
    Bindable<int> m_id{this, QStringLiteral("id")};
    Bindable<QString> m_name{this, QStringLiteral("name")};
    Bindable<QString> m_description{this, QStringLiteral("description")};
    Bindable<QString> m_image{this, QStringLiteral("image")};
    Bindable<QString> m_display_type{this, QStringLiteral("display_type")};
    Bindable<int> m_preview_limit{this, QStringLiteral("preview_limit")};
    Bindable<QList<int>> m_entityIds{this, QStringLiteral("entityIds")};
};
using ContainerBasePtr = std::shared_ptr<ContainerBase>;
