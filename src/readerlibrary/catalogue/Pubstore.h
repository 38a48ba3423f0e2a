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
//   Pubstore::i()->login(name, password);               // a login
//
// One request at a time; a call while one runs is dropped (a login() is kept
// instead, and sent when the running load ends). The request has an
// idle time-out and an overall deadline (Settings); a request that runs out
// of either is a failed one. An error answer (root attribute error="true")
// emits catalogueLoadRefused with its reason and changes nothing; a failed
// request, a not-modified answer or an unreadable publist keeps the stored
// map and rebuilds the lists from it. A large answer is read and its merge
// worked out on a worker thread (new issues are made, encoded and connected
// there); the UI thread applies the changes and swaps the map in, stores it
// and rebuilds the lists in separate short turns. One such build runs at a
// time; an answer handed over while one runs (or is handed over) waits, and
// only the latest waiting one is applied. Entities that leave the map are let
// go a few milliseconds at a time. The entity store is written on a worker
// thread; only the records that changed since their last write are encoded.
//
// The catalogue never calls the download queue: it asks through
// downloadRequested / stopDownloadRequested / onDemandContentDeletionRequested,
// and the owner connects the queue's notices to addOwnedPub / pubDeleted.
//
// The owner makes the instance and installs it (setInstance); i() returns it.
//
// UI thread only.
#include "platform/core/Bindable.h"
#include "platform/core/Signal.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/models/PickerModel.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/ShowcaseModel.h"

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
struct CatalogueBuild;
template <typename T>
class QFutureWatcher;

using EntityMap = QMap<int, IEntityPtr>;

// Why the server refused to hand out the catalogue.
enum class CatalogueRefusal {
    ErrorAnswer,  // the answer's root says error="true" (a wrong login, an expired subscription ...)
};

// How the server answered a login (Pubstore::login).
enum class LoginAnswer {
    Accepted,  // the account's catalogue came
    Refused,   // an error answer: a wrong user name or password, an expired subscription ...
    Failed,    // no usable answer (no network, a server fault, an unreadable publist)
};

// How the catalogue service loads (Pubstore's constructor).
struct PubstoreSettings {
    // Milliseconds without any transfer, and in all, after which the
    // catalogue request fails.
    int idleTimeoutMs = 30'000;
    int deadlineMs = 120'000;
    // Answers at least this long are read on a worker thread.
    qsizetype backgroundParseBytes = 256 * 1024;
};

class Pubstore : public QObject {
    Q_OBJECT

public:
    using Settings = PubstoreSettings;

    static inline const QString IMPORTED_PUB_TAG = PublicationModel::IMPORTED_PUB_TAG;
    static inline const QString ENTITIES_STORE = QStringLiteral("entities");
    static inline const QString KEY_ETAG = QStringLiteral("etag");
    static inline const QString KEY_AUTO_DELETE = QStringLiteral("autoDeleteValue");
    static inline const QString DEFAULT_CONTAINER_NAME = QStringLiteral("default");
    // How long local state changes of issues wait before the entity store is written.
    static constexpr int STATE_FLUSH_DELAY_MS = 1000;

    // The installed instance. Without one, one is made and kept here (code
    // that runs before any owner, such as a tool).
    static Pubstore* i();
    // The installed instance, else nullptr.
    static Pubstore* existing();
    // Installs the instance that i() returns (nullptr: none). A Pubstore
    // installs itself when none is installed, and uninstalls itself when it
    // is destroyed.
    static void setInstance(Pubstore* store);
    // Registers the stored-record aliases of the catalogue models (idempotent).
    static void registerRecordClasses();
    // Destroys the instance that i() made itself, if any.
    static void resetForTests();

    // AP's publication server monitor should exist by then.
    explicit Pubstore(Settings settings = {}, QObject* parent = nullptr);
    ~Pubstore() override;
    const Settings& settings() const { return m_settings; }

    // Requests the publist. Empty username/password stand for those of "lastLogin".
    void loadPublist(bool useEtag = true, const QString& username = {}, const QString& password = {});
    // A login: the whole publist for that account. Unlike loadPublist, a
    // login made while a load runs is not dropped: the last one is kept and
    // sent as soon as the running load has ended. Its end is announced by
    // loginAnswered.
    void login(const QString& username, const QString& password);

    // Handles the text of a publist answer for that user as a load does: an
    // error answer, or the merge, the lists and pubstoreUpdated. Reads it on
    // the calling thread, whatever its size.
    void processAnswer(const QByteArray& body, const QString& username, const QString& password);
    // The same, with the reading done on a worker thread (what a load does
    // with a large answer); the result is handed back to the UI thread and
    // ends with pubstoreUpdated (or the refusal).
    void processAnswerInBackground(const QByteArray& body, const QString& username, const QString& password);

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
    // The last catalogue load that ended had no usable answer (no connection,
    // a server fault, an unreadable publist): the lists are the stored ones.
    // False after an answer was read (a refusal included) and before any load.
    bool lastLoadFailed() const { return m_lastLoadFailed; }
    // Sent at the end of every load that is not an error answer.
    Signal<> pubstoreUpdated;
    // On Android, after every catalogue load: the zone list should be loaded
    // again (the owner has the zone manager do it).
    Signal<> zoneListWanted;

    // Owned issues (the issues on the device).
    static inline const QString OWNED_PUBS_PROPERTY = QStringLiteral("ownedPubs");
    Signal<> ownedPubsUpdated;
    void searchForDownloadedPubs();
    // Imports the issue of a folder (its first "<guid>.gzip"): once its
    // manifest has been read and every chunk proved to lie inside the folder,
    // the issue is owned and queued; otherwise importRefused follows.
    void addImportedPub(const QString& folder);
    void checkAutoDelete();
    PublicationModelPtr getLatestPub() const;

    // The issue open in the viewer (set by whoever opens and closes it);
    // automatic deletion never removes it.
    void setOpenPub(const PublicationModelPtr& pub) { m_openPub = pub; }
    PublicationModelPtr openPub() const { return m_openPub.lock(); }

    OwnedPubs* owned() const { return m_owned.get(); }

public slots:
    QList<PublicationModelPtr> ownedPubs() const;
    // An issue that is now on the device (a finished download).
    void addOwnedPub(const PublicationModelPtr& pub);
    // An issue whose files are gone.
    void pubDeleted(const PublicationModelPtr& pub);

signals:
    // The issue is to be downloaded (resumed, or queued anew).
    void downloadRequested(const PublicationModelPtr& pub);
    // The issue's download is to leave the queue and stop.
    void stopDownloadRequested(const PublicationModelPtr& pub);
    // The issue's on-demand media are to be removed (asked by the issue).
    void onDemandContentDeletionRequested(const PublicationModelPtr& pub);
    // The server refused the catalogue; message is what the user is shown
    // (the server's reason, or a localized text when it gave none).
    void catalogueLoadRefused(CatalogueRefusal reason, const QString& message);
    // The request of a login (login()) has ended; message is the server's
    // reason of a refusal (may be empty).
    void loginAnswered(const QString& username, LoginAnswer answer, const QString& message);
    // A folder chosen for import was refused after its manifest was read
    // (unreadable, or naming files outside the folder); message is what the
    // user is shown.
    void importRefused(const QString& folder, const QString& message);

private slots:
    void onLocalStateChanged(LocalStateField field);
    void onIssueFilesDeleted();
    void onIssueOnDemandDeletion();

private:
    friend class OwnedPubs;
    void onResponseStatus(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    void onFinished(const HttpResult& result);
    // What a catalogue build starts from: the user's map, the ids to leave
    // out, and which map it was.
    struct BuildBase {
        EntityMap map;
        QSet<int> excluded;
        quint64 generation = 0;
        bool sameUser = false;
    };
    BuildBase buildBase(const QString& user) const;
    void startBuild(const QByteArray& body, const QString& username, const QString& password);
    // inSlices: a build of the worker, handed over a part per event loop turn.
    void applyBuild(CatalogueBuild build, const QString& username, const QString& password, bool inSlices);
    template <typename List>
    void retire(const List& objects);
    void releaseRetired();
    void endRequest();
    // The issue's notices reach the catalogue (once per issue).
    void watchIssue(PublicationModel* pub);
    void restoreRequestEtag();
    void storePendingEtag();
    // The lists rebuilt, then announceLoad().
    void finishLoad();
    // The showcase, the end of the load and pubstoreUpdated.
    void announceLoad();
    void useUserMap(const QString& username);
    EntityMap readStoredMap(const QString& username) const;
    void putEntityMap();
    void storeEntityMap();
    // The outcome of a write of the entity store.
    void onEntitiesWritten(bool written);
    // Applies the build and takes its map; true when the map is to be stored.
    bool mergeBuild(CatalogueBuild& build);
    void replaceWithNewEdition(const PublicationModelPtr& pub);
    void rebuildLists();
    void buildShowcase();
    int freeGeneratedId() const;
    void resumeUnfinishedDownloads();
    void watchLocalState(const IEntityPtr& entity);
    // True when the issue is the current map's entry for its id.
    bool isMapped(const PublicationModel* pub) const;
    void scheduleStateFlush(bool now);
    void watchServerReachability();
    void setPubsLoading(bool v);
    void sendPendingLogin();
    void startLoad(bool useEtag, const QString& username, const QString& password, bool isLogin);
    // Announces the end of the running request when it is a login.
    void answerLogin(LoginAnswer answer, const QString& message = {});

    Settings m_settings;
    EntityMap m_entityMap;
    QString m_mapUser;
    bool m_mapLoaded = false;
    QList<PublicationModelPtr> m_allPubs;
    QList<ContainerBasePtr> m_allContainers;
    PickerModelPtr m_pickerModel;
    Bindable<ShowcaseModelPtr> m_showcaseModel{this, QStringLiteral("showcaseModel")};
    Bindable<bool> m_pubsLoading{this, QStringLiteral("pubsLoading")};
    bool m_pubsReady = false;
    bool m_lastLoadFailed = false;

    HttpRequest* m_http = nullptr;
    QString m_requestUser;
    QString m_requestPassword;
    // The request user's ETag entry before the request (null: none), put back
    // when the answer's body could not be used.
    std::optional<QString> m_etagBeforeRequest;
    // The ETag of the answer being read; stored only once its catalogue is.
    std::optional<QString> m_pendingEtag;
    // The ETags as stored before an ETag whose catalogue is still being
    // written (put back when that write fails).
    std::optional<QVariant> m_etagsBeforeCatalogue;
    bool m_requestInFlight = false;
    // The running request is a login (sent by sendPendingLogin).
    bool m_requestIsLogin = false;
    // The login waiting for the running load to end (user name, password).
    std::optional<std::pair<QString, QString>> m_pendingLogin;
    // The answer being read and merged on a worker thread (deleted with the
    // service), and the newer answer waiting for it.
    QFutureWatcher<CatalogueBuild>* m_building = nullptr;
    struct WaitingBuild {
        QByteArray body;
        QString user;
        QString password;
    };
    std::optional<WaitingBuild> m_waitingBuild;
    // A finished build is being handed over (applyBuild in slices).
    bool m_handingOver = false;
    // Counts the replacements of the entity map, so that a build made from a
    // map that was replaced meanwhile is not applied to the new one.
    quint64 m_mapGeneration = 0;
    // References let go a slice at a time.
    QList<std::shared_ptr<void>> m_retired;
    QTimer m_retireTimer;
    static constexpr qint64 RETIRE_SLICE_MS = 4;
    static constexpr qsizetype RETIRE_STEP = 4;
    QSet<int> m_generatedIds;
    QTimer m_stateFlush;
    std::weak_ptr<PublicationModel> m_openPub;
    QPointer<PubServerReachability> m_watchedMonitor;
    std::unique_ptr<OwnedPubs> m_owned;
};
