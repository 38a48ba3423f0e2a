#pragma once
// The heavy half of a catalogue load, made to run on a worker thread: reads
// the publist answer and works out its merge into the user's entity map,
// without touching any object the UI thread uses but for reading the fields
// a publist sets (which only a merge on the UI thread writes, and one load
// runs at a time). New issues are made here and handed to the UI thread;
// what changes existing entities is left for the UI thread to apply.
//
//   CatalogueBuild build = CatalogueBuild::run(body, currentMap, generatedIds, uiThread, watch);
//   // on the UI thread: apply build.updates, build.newEditions, take build.next as the map.
#include "readerlibrary/models/IEntity.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/PublistParser.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <functional>
#include <utility>
#include <vector>

class QThread;

struct CatalogueBuild {
    enum class EntryKind { Publication, Category, Genre, Picker };
    // The document's header: well-formed or not, error answer, reason,
    // dropped counts. Its entries are freed once the merge is worked out.
    PublistDocument doc;
    // The entity map after the merge (entities of the previous map, updated
    // by `updates` once they are applied, and the new ones).
    QMap<int, IEntityPtr> next;
    // Entities of the previous map whose fields the publist changes, with
    // their entries (applied on the UI thread with updateFromEntry).
    std::vector<std::pair<IEntityPtr, PublistEntry>> updates;
    // Issues of the previous map that have a new edition (also in updates).
    std::vector<PublicationModelPtr> newEditions;
    // Entities made by the build, already living on the UI thread, their
    // stored form worked out and each handed to `onCreated`.
    std::vector<IEntityPtr> created;
    // Containers of the publist that are not in the previous map: made on the
    // UI thread (their constructor announces its fields), in publist order;
    // their ids are in `next` with no entity yet. One whose id is taken by
    // then merges into that entity.
    std::vector<std::pair<EntryKind, PublistEntry>> newContainers;
    // True when the map holds exactly the previous entities (ignoring
    // `excluded`), so that nothing needs storing unless an update changes one.
    bool sameEntities = false;
    // The map the build started from (shared, not copied), and its entities
    // that are not in `next`: what the UI thread lets go once it takes
    // `next`, when its map is still that one.
    QMap<int, IEntityPtr> previous;
    QList<IEntityPtr> leaving;

    // Parses `body` and merges it into `current`, leaving out the entities
    // whose ids are in `excluded` (the containers the reader made itself).
    // New issues are moved to `uiThread`, and then handed to `onCreated` on
    // the building thread (before anyone else sees them: the catalogue
    // connects to their notices there, which is thread-safe).
    static CatalogueBuild run(const QByteArray& body, const QMap<int, IEntityPtr>& current, const QSet<int>& excluded,
                              QThread* uiThread, const std::function<void(PublicationModel*)>& onCreated);
};
