#pragma once
// One item of a store grid, as its QVariant: an issue, a container or a
// letter header of an alphabetical list (exactly one is set).
#include <QMetaType>
#include <QVariant>
#include <memory>
#include "readerlibrary/models/AlphaSectionHeaderModel.h"
#include "readerlibrary/models/ContainerBase.h"
#include "readerlibrary/models/PublicationModel.h"

using AlphaSectionHeaderModelPtr = std::shared_ptr<AlphaSectionHeaderModel>;

struct StoreItem {
    PublicationModelPtr pub;
    ContainerBasePtr container;
    AlphaSectionHeaderModelPtr header;
    bool operator==(const StoreItem& o) const {
        return pub == o.pub && container == o.container && header == o.header;
    }

    static QVariant of(const PublicationModelPtr& p) {
        return QVariant::fromValue(StoreItem{p, nullptr, nullptr});
    }
    static QVariant of(const ContainerBasePtr& c) {
        return QVariant::fromValue(StoreItem{nullptr, c, nullptr});
    }
    static QVariant of(const AlphaSectionHeaderModelPtr& h) {
        return QVariant::fromValue(StoreItem{nullptr, nullptr, h});
    }
    // An entity of the catalogue: an issue or a container (anything else: null QVariant).
    static QVariant of(const IEntityPtr& e);
    static StoreItem from(const QVariant& v) {
        return v.canConvert<StoreItem>() ? v.value<StoreItem>() : StoreItem{};
    }
    static PublicationModelPtr pubOf(const QVariant& v) { return from(v).pub; }
    static ContainerBasePtr containerOf(const QVariant& v) { return from(v).container; }
    static AlphaSectionHeaderModelPtr headerOf(const QVariant& v) { return from(v).header; }
};
Q_DECLARE_METATYPE(StoreItem)

inline QVariant StoreItem::of(const IEntityPtr& e) {
    if (auto p = std::dynamic_pointer_cast<PublicationModel>(e)) return of(p);
    if (auto c = std::dynamic_pointer_cast<ContainerBase>(e)) return of(c);
    return {};
}
