#pragma once
// The catalogue service: fetches the publist for the current account, merges
// it into the entity map kept per user name in the local store "entities",
// (a list of the entities' records per user name), and
// derives the lists the store screens show (all issues, all containers, the
// picker, the showcase) and keeps the issues found on the device (the owned
// issues; see owned/OwnedPubs.h).
//
//   Pubstore::i()->pubstoreUpdated.add([] { refresh(); }, this);
//   Pubstore::i()->loadPublist();                       // conditional, with the ETag
//   Pubstore::i()->loadPublist(false, name, password);  // a login
//
// One request at a time; a call while one runs is dropped. An error answer
// (root attribute error="true") shows its reason in an alert and changes
// nothing; a failed request, a not-modified answer or an unreadable publist
// keeps the stored map and rebuilds the lists from it.
//
// UI thread only.
#include "platform/core/Bindable.h"
#include "platform/core/Signal.h"
#include "readerlibrary/pubstore/models/CategoryModel.h"
#include "readerlibrary/pubstore/models/PickerModel.h"
#include "readerlibrary/pubstore/models/PublicationModel.h"
#include "readerlibrary/pubstore/models/ShowcaseModel.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

class HttpRequest;
class PubServerReachability;
struct HttpResult;
class OwnedPubs;
struct PublistDocument;

using EntityMap = QMap<int, IEntityPtr>;

class Pubstore : public QObject {
    Q_OBJECT
    class SingletonEnforcer {
        friend class Pubstore;
        SingletonEnforcer() = default;
    };

public:
    static inline const QString IMPORTED_PUB_TAG = QStringLiteral("Imported");
    static inline const QString ENTITIES_STORE = QStringLiteral("entities");
    static inline const QString KEY_ETAG = QStringLiteral("etag");
    static inline const QString KEY_AUTO_DELETE = QStringLiteral("autoDeleteValue");
    static inline const QString DEFAULT_CONTAINER_NAME = QStringLiteral("default");
    // How long local state changes of issues wait before the entity store is written.
    static constexpr int STATE_FLUSH_DELAY_MS = 1000;

    // The one instance, made on first use (AP's publication server monitor
    // should exist by then).
    static Pubstore* i();
    // The instance if it was made, else nullptr.
    static Pubstore* existing();
    // Registers the stored-record aliases of the catalogue models (idempotent).
    static void registerRecordClasses();
    // Destroys the instance (tests).
    static void resetForTests();

    explicit Pubstore(SingletonEnforcer);
    ~Pubstore() override;

    // Requests the publist. Empty username/password stand for those of "lastLogin".
    void loadPublist(bool useEtag = true, const QString& username = {}, const QString& password = {});

    // Handles the text of a publist answer for that user as a load does: an
    // error answer, or the merge, the lists and pubstoreUpdated.
    void processAnswer(const QByteArray& body, const QString& username, const QString& password);

    // The current user's entity map (the live objects).
    const EntityMap& entityMap() const { return m_entityMap; }
    // Replaces the current user's map, stores it and flushes the store.
    void setEntityMap(const EntityMap& map);
    IEntityPtr entity(int id) const { return m_entityMap.value(id); }
    // The user whose map is current: "lastLogin"'s user name.
    QString currentUsername() const;

    const QList<PublicationModelPtr>& allPubs() const { return m_allPubs; }
    const QList<ContainerBasePtr>& allContainers() const { return m_allContainers; }
    PickerModelPtr pickerModel() const { return m_pickerModel; }
    // Observable ("propertyChange" naming "showcaseModel").
    ShowcaseModelPtr showcaseModel() const { return m_showcaseModel; }
    // Observable ("propertyChange" naming "pubsLoading").
    bool pubsLoading() const { return m_pubsLoading; }
    bool pubsReady() const { return m_pubsReady; }
    // Sent at the end of every load that is not an error answer.
    Signal<> pubstoreUpdated;

    // Owned issues (the issues on the device).
    static inline const QString OWNED_PUBS_PROPERTY = QStringLiteral("ownedPubs");
    const QList<PublicationModelPtr>& ownedPubs() const;
    Signal<> ownedPubsUpdated;
    void searchForDownloadedPubs();
    void addOwnedPub(const PublicationModelPtr& pub);
    void pubDeleted(const PublicationModelPtr& pub);
    void addImportedPub(const QString& folder);
    void checkAutoDelete();
    PublicationModelPtr getLatestPub() const;

    // The issue open in the viewer (set by whoever opens and closes it);
    // automatic deletion never removes it.
    void setOpenPub(const PublicationModelPtr& pub) { m_openPub = pub; }
    PublicationModelPtr openPub() const { return m_openPub.lock(); }

    OwnedPubs* owned() const { return m_owned.get(); }

private:
    friend class OwnedPubs;
    void onResponseStatus(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    void onFinished(const HttpResult& result);
    void restoreRequestEtag();
    void finishLoad();
    void useUserMap(const QString& username);
    EntityMap readStoredMap(const QString& username) const;
    void putEntityMap();
    void storeEntityMap();
    void mergePublist(const PublistDocument& doc);
    void replaceWithNewEdition(const PublicationModelPtr& pub);
    void rebuildLists();
    void buildShowcase();
    int freeGeneratedId() const;
    void dropGeneratedContainers();
    void resumeUnfinishedDownloads();
    void watchLocalState(const IEntityPtr& entity);
    void scheduleStateFlush(bool now);
    void watchServerReachability();
    void setPubsLoading(bool v);

    EntityMap m_entityMap;
    QString m_mapUser;
    bool m_mapLoaded = false;
    QList<PublicationModelPtr> m_allPubs;
    QList<ContainerBasePtr> m_allContainers;
    PickerModelPtr m_pickerModel;
    Bindable<ShowcaseModelPtr> m_showcaseModel{this, QStringLiteral("showcaseModel")};
    Bindable<bool> m_pubsLoading{this, QStringLiteral("pubsLoading")};
    bool m_pubsReady = false;

    HttpRequest* m_http = nullptr;
    QString m_requestUser;
    QString m_requestPassword;
    // The request user's ETag entry before the request (null: none), put back
    // when the answer's body could not be used.
    std::optional<QString> m_etagBeforeRequest;
    bool m_requestInFlight = false;
    QSet<int> m_generatedIds;
    QSet<const QObject*> m_watched;
    QTimer m_stateFlush;
    std::weak_ptr<PublicationModel> m_openPub;
    QPointer<PubServerReachability> m_watchedMonitor;
    std::unique_ptr<OwnedPubs> m_owned;
};
