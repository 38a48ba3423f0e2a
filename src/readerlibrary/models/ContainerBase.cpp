/*
 * Holds a container's fields and member ids, and turns the ids into entities on demand through one
 * lookup shared by all containers. entities() is the base of the other queries: they filter, sort
 * or shorten the fresh list it returns, so the stored member order never changes. The lookup must
 * be installed before members can be found; until then the queries come back empty. Fields arrive
 * either from a publist entry or from the local store.
 */
#include "readerlibrary/models/ContainerBase.h"

#include "readerlibrary/models/EntityFunctions.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/PublistParser.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
// A local static is built on first use, so the lookup is ready however early a container asks for
// it.
ContainerBase::EntityLookup& lookup() {
    static ContainerBase::EntityLookup l;
    return l;
}

// The server sometimes escapes an apostrophe twice; the first such text is mended.
QString unescapeApostrophe(QString text) {
    const qsizetype at = text.indexOf(QLatin1String("&#39;"));
    // 5 is the length of the escape: "Men&#39;s" becomes "Men's".
    if (at >= 0) text.replace(at, 5, QLatin1Char('\''));
    return text;
}

// Takes the list by value and sorts that copy; entities that compare equal keep their member
// order.
QList<IEntityPtr> sorted(QList<IEntityPtr> list, int (*cmp)(const IEntity&, const IEntity&)) {
    std::stable_sort(list.begin(), list.end(), [cmp](const IEntityPtr& a, const IEntityPtr& b) { return cmp(*a, *b) < 0; });
    return list;
}
}  // namespace

ContainerBase::~ContainerBase() = default;

void ContainerBase::setEntityLookup(EntityLookup l) { lookup() = std::move(l); }

bool ContainerBase::updateFromEntry(const PublistEntry& e) {
    bool changed = m_id.set(e.id);
    // |= evaluates its right side regardless, so the remaining fields are still set after one has
    // changed; || would skip them.
    changed |= m_name.set(unescapeApostrophe(e.name));
    changed |= m_description.set(unescapeApostrophe(e.description));
    // A negative limit from the entry becomes 0.
    changed |= m_preview_limit.set(std::max(0, e.preview_limit));
    changed |= m_display_type.set(e.display_type);
    changed |= m_image.set(e.image);
    changed |= m_entityIds.set(e.memberIds);
    return changed;
}

QList<IEntityPtr> ContainerBase::entities() const {
    QList<IEntityPtr> out;
    const auto& find = lookup();
    if (!find) return out;
    // An id listed twice yields its entity twice. Each call looks up all ids again, so a caller
    // needing the list repeatedly should hold on to it.
    for (int id : m_entityIds.get())
        if (IEntityPtr e = find(id)) out.append(e);
    return out;
}

std::shared_ptr<PublicationModel> ContainerBase::getTopPub() const {
    for (const IEntityPtr& e : entities())
        if (auto pub = std::dynamic_pointer_cast<PublicationModel>(e)) return pub;
    return nullptr;
}

QList<std::shared_ptr<PublicationModel>> ContainerBase::getEntitiesForQuery(const QString& query) const {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList terms = query.toLower().split(space, Qt::SkipEmptyParts);
    QList<std::shared_ptr<PublicationModel>> out;
    // A blank query has no terms and finds nothing, rather than everything.
    if (terms.isEmpty()) return out;
    for (const IEntityPtr& e : entities()) {
        auto pub = std::dynamic_pointer_cast<PublicationModel>(e);
        if (!pub) continue;
        const QString fields[] = {pub->name().toLower(), pub->issue_tag().toLower(), pub->description().toLower(),
                                  pub->keywords().toLower()};
        // One term found in one field is enough, also inside a word: "art travel" finds an issue
        // whose name holds "Party".
        const bool match = std::any_of(terms.cbegin(), terms.cend(), [&](const QString& t) {
            return std::any_of(std::begin(fields), std::end(fields), [&](const QString& f) { return f.contains(t); });
        });
        if (match) out.append(pub);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return PublicationModel::dateSorter(*a, *b) < 0; });
    return out;
}

QList<IEntityPtr> ContainerBase::getPubsForCurrentDate() const { return entities(); }

QList<IEntityPtr> ContainerBase::getEntitiesSortedByDate(int limit) const {
    QList<IEntityPtr> all = entities();
    // No dates are compared: a limit of 3 keeps the first three members, and 0 or less keeps them
    // all.
    if (limit > 0 && all.size() > limit) all.resize(limit);
    return all;
}

// Highest id first: 12 comes before 7.
QList<IEntityPtr> ContainerBase::getEntitiesSortedById() const { return sorted(entities(), &EntityFunctions::idSorter); }

QList<IEntityPtr> ContainerBase::getEntitiesSortedByName() const {
    return sorted(entities(), &EntityFunctions::nameSorter);
}

QVariantMap ContainerBase::toStored() const {
    QVariantList ids;
    for (int id : m_entityIds.get()) ids.append(id);
    return {
        {QStringLiteral("id"), id()},
        {QStringLiteral("name"), name()},
        {QStringLiteral("description"), description()},
        {QStringLiteral("image"), image()},
        {QStringLiteral("display_type"), display_type()},
        {QStringLiteral("preview_limit"), preview_limit()},
        {QStringLiteral("entityIds"), ids},
    };
}

// Absent fields become 0 or empty. The ids are not looked up here, so a container can be restored
// before its members.
void ContainerBase::fromStored(const QVariantMap& f) {
    setId(f.value(QStringLiteral("id")).toInt());
    setName(f.value(QStringLiteral("name")).toString());
    setDescription(f.value(QStringLiteral("description")).toString());
    setImage(f.value(QStringLiteral("image")).toString());
    setDisplayType(f.value(QStringLiteral("display_type")).toString());
    setPreviewLimit(f.value(QStringLiteral("preview_limit")).toInt());
    QList<int> ids;
    for (const QVariant& v : f.value(QStringLiteral("entityIds")).toList()) ids.append(v.toInt());
    setEntityIds(ids);
}
