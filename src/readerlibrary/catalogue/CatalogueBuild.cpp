#include "readerlibrary/catalogue/CatalogueBuild.h"

#include <QThread>

CatalogueBuild CatalogueBuild::run(const QByteArray& body, const QMap<int, IEntityPtr>& current,
                                   const QSet<int>& excluded, QThread* uiThread,
                                   const std::function<void(PublicationModel*)>& onCreated) {
    CatalogueBuild build;
    // The entries in the order a merge takes them: issues, then categories,
    // genres and pickers; an id met again merges into what it found first.
    auto previous = [&](int id) -> IEntityPtr {
        if (excluded.contains(id)) return nullptr;
        return current.value(id);
    };
    QMap<int, IEntityPtr>& next = build.next;
    // Issues made here, still belonging to this thread until the text has
    // been read to its end.
    std::vector<PublicationModelPtr> newIssues;
    auto merge = [&](PublistEntry& entry, EntryKind kind) {
        const int id = entry.id;
        const auto inNext = next.constFind(id);
        IEntityPtr existing = inNext != next.cend() ? inNext.value() : previous(id);
        if (!existing) {
            if (kind != EntryKind::Publication) {
                // Placed in the map by the UI thread once made.
                build.newContainers.push_back({kind, std::move(entry)});
                next.insert(id, nullptr);
                return;
            }
            auto pub = std::make_shared<PublicationModel>(entry);
            newIssues.push_back(pub);
            next.insert(id, pub);
            return;
        }
        if (auto pub = std::dynamic_pointer_cast<PublicationModel>(existing)) {
            if (!pub->issue_id().isEmpty() && pub->issue_id() == entry.issue_id &&
                pub->edition_id() != entry.edition_id)
                build.newEditions.push_back(pub);
        }
        if (existing->differsFromEntry(entry)) build.updates.emplace_back(existing, std::move(entry));
        next.insert(id, existing);
    };
    // Issues are merged as they are read: the entry of one that is unchanged
    // is gone before the next is read, so the catalogue is never held twice.
    build.doc = PublistParser::parse(body, [&](PublistEntry&& entry) { merge(entry, EntryKind::Publication); });
    PublistDocument& doc = build.doc;
    if (!doc.wellFormed || doc.isErrorAnswer) {
        // Nothing of the merge is used; the issues made go here, on their own thread.
        CatalogueBuild unused;
        unused.doc = std::move(build.doc);
        return unused;
    }
    build.created.reserve(newIssues.size());
    for (const PublicationModelPtr& pub : newIssues) {
        // Encoded here, so that the first store of a large catalogue copies
        // the records' bytes instead of encoding them.
        StoreWriter::prepareStoredForm(*pub);
        pub->moveToThread(uiThread);
        if (onCreated) onCreated(pub.get());
        build.created.push_back(pub);
    }
    newIssues.clear();

    auto process = [&](std::vector<PublistEntry>& entries, EntryKind kind) {
        for (PublistEntry& entry : entries) merge(entry, kind);
        // The entries are not needed any more: freed before the next kind is merged.
        std::vector<PublistEntry>().swap(entries);
    };
    process(doc.categories, EntryKind::Category);
    process(doc.genres, EntryKind::Genre);
    process(doc.pickers, EntryKind::Picker);

    build.previous = current;
    // One walk over both maps in key order: the previous entities not in the
    // new map (leaving), and whether the new map holds exactly the kept ones.
    bool same = build.created.empty() && build.newContainers.empty();
    auto was = current.cbegin();
    auto now = next.cbegin();
    while (was != current.cend() || now != next.cend()) {
        if (now == next.cend() || (was != current.cend() && was.key() < now.key())) {
            // Only in the previous map: it leaves (an excluded one was never kept).
            build.leaving.append(was.value());
            if (!excluded.contains(was.key())) same = false;
            ++was;
        } else if (was == current.cend() || now.key() < was.key()) {
            same = false;  // only in the new map
            ++now;
        } else {
            if (was.value() != now.value()) {
                build.leaving.append(was.value());
                same = false;
            } else if (excluded.contains(was.key())) {
                same = false;  // kept, though the previous map was to leave it out
            }
            ++was;
            ++now;
        }
    }
    build.sameEntities = same;
    return build;
}
