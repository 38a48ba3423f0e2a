#include "readerlibrary/catalogue/Pubstore.h"

#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/GenreModel.h"
#include "readerlibrary/models/IssueStorage.h"
#include "readerlibrary/models/PublistParser.h"
#include "readerlibrary/catalogue/CatalogueBuild.h"
#include "readerlibrary/catalogue/OwnedPubs.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <vector>

namespace {

// An address the catalogue can be asked at: http or https with a host.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
const QString TAG = QStringLiteral("Pubstore");
Pubstore* g_instance = nullptr;
// The instance i() made itself when none was installed.
Pubstore* g_madeByI = nullptr;
constexpr qint64 MAX_PUBLIST_BYTES = 64 * 1024 * 1024;

LocalStore* entitiesStore() { return LocalStore::named(Pubstore::ENTITIES_STORE); }
LocalStore* rzstore() { return LocalStore::named(QStringLiteral("rzstore")); }

// The entity tag of an answer: its first ETag header. Qt joins repeated
// headers with ", ", so of a joined text only the first tag is kept (a
// quoted tag may itself hold ", ").
QString firstEtag(const QList<QByteArray>& values) {
    if (values.isEmpty()) return {};
    const QByteArray v = values.first().trimmed();
    const qsizetype open = v.startsWith("W/\"") ? 2 : v.startsWith('"') ? 0 : -1;
    if (open >= 0) {
        const qsizetype close = v.indexOf('"', open + 1);
        if (close > open) return QString::fromUtf8(v.left(close + 1));
    }
    const qsizetype comma = v.indexOf(", ");
    return QString::fromUtf8(comma >= 0 ? v.left(comma) : v);
}

QString encodedQuery(const QList<QPair<QString, QString>>& items) {
    QString q;
    for (const auto& [k, v] : items) {
        if (!q.isEmpty()) q += QLatin1Char('&');
        q += QString::fromLatin1(QUrl::toPercentEncoding(k)) + QLatin1Char('=') +
             QString::fromLatin1(QUrl::toPercentEncoding(v));
    }
    return q;
}
}  // namespace

template <typename List>
void Pubstore::retire(const List& objects) {
    // Dropping the last reference of many thousand issues at once would hold
    // the UI thread: the references go in slices, one per event loop turn.
    if (objects.isEmpty()) return;
    m_retired.reserve(m_retired.size() + objects.size());
    for (const auto& object : objects) m_retired.append(object);
    if (!m_retireTimer.isActive()) m_retireTimer.start();
}

Pubstore* Pubstore::i() {
    if (!g_instance) g_madeByI = new Pubstore();
    return g_instance;
}

Pubstore* Pubstore::existing() { return g_instance; }

void Pubstore::setInstance(Pubstore* store) { g_instance = store; }

void Pubstore::resetForTests() {
    delete g_madeByI;
    g_madeByI = nullptr;
}

void Pubstore::registerRecordClasses() {
    if (!LocalStore::isAliasRegistered(QStringLiteral("PublicationModelAlias")))
        LocalStore::registerClassAlias<PublicationModel>(QStringLiteral("PublicationModelAlias"));
    if (!LocalStore::isAliasRegistered(QStringLiteral("CategoryModelAlias")))
        LocalStore::registerClassAlias<CategoryModel>(QStringLiteral("CategoryModelAlias"));
    if (!LocalStore::isAliasRegistered(QStringLiteral("GenreModelAlias")))
        LocalStore::registerClassAlias<GenreModel>(QStringLiteral("GenreModelAlias"));
    if (!LocalStore::isAliasRegistered(QStringLiteral("PickerModelAlias")))
        LocalStore::registerClassAlias<PickerModel>(QStringLiteral("PickerModelAlias"));
}

Pubstore::Pubstore(Settings settings, QObject* parent) : QObject(parent), m_settings(settings) {
    if (!g_instance) g_instance = this;
    registerRecordClasses();
    m_owned = std::make_unique<OwnedPubs>(this);
    ContainerBase::setEntityLookup([this](int id) { return m_entityMap.value(id); });

    m_stateFlush.setSingleShot(true);
    m_stateFlush.setInterval(STATE_FLUSH_DELAY_MS);
    connect(&m_stateFlush, &QTimer::timeout, this, [this] { storeEntityMap(); });
    m_retireTimer.setInterval(0);
    connect(&m_retireTimer, &QTimer::timeout, this, &Pubstore::releaseRetired);

    watchServerReachability();
    // The monitor is normally made before the service; one made or replaced
    // later is followed too.
    listen(AP::i(), PropertyChangeEvent::Type, [this](Event& e) {
        if (static_cast<PropertyChangeEvent&>(e).property() == QLatin1String("pubServerReachability"))
            watchServerReachability();
    }, this);
    // The service's own listeners run before any screen's.
    // On Android the zone list follows every catalogue load, before the
    // unfinished downloads resume.
    pubstoreUpdated.add(
        [this] {
            if (C::isAndroid()) zoneListWanted.dispatch();
            resumeUnfinishedDownloads();
        },
        this);
    ownedPubsUpdated.add([this] {
        checkAutoDelete();
        m_owned->autoDownload();
    }, this);

    if (!rzstore()->contains(KEY_ETAG)) {
        rzstore()->setValue(KEY_ETAG, QVariantMap{});
        rzstore()->flush();
    }
    useUserMap(currentUsername());
}

void Pubstore::watchServerReachability() {
    PubServerReachability* monitor = AP::i()->pubServerReachability.get();
    if (monitor == m_watchedMonitor) return;
    if (m_watchedMonitor) m_watchedMonitor->onlineStatusChanged.removeAll(this);
    m_watchedMonitor = monitor;
    if (!monitor) return;
    QPointer<PubServerReachability> guard = monitor;
    monitor->onlineStatusChanged.add([this, guard] {
        if (guard && guard->isOnline.get()) loadPublist(false);
    }, this);
}

Pubstore::~Pubstore() {
    // A catalogue being read is waited for, so that the issues it made are
    // let go here, on their own thread.
    if (m_building) {
        m_building->disconnect(this);
        m_building->waitForFinished();
    }
    ContainerBase::setEntityLookup({});
    if (g_instance == this) g_instance = nullptr;
    if (g_madeByI == this) g_madeByI = nullptr;
}

QString Pubstore::currentUsername() const { return LastLoginStore::username(); }

// ---------------------------------------------------------------- entity map

EntityMap Pubstore::readStoredMap(const QString& username) const {
    // Kept as a list of records (each holds its id): a list is written in
    // linear time, a map of thousands of keys is not. A map form is read too.
    EntityMap map;
    const QVariant stored = entitiesStore()->value(username);
    const QVariantList records =
        stored.metaType().id() == QMetaType::QVariantMap ? stored.toMap().values() : stored.toList();
    for (const QVariant& record : records) {
        if (auto entity = LocalStore::recordFrom<IEntity>(record)) map.insert(entity->id(), entity);
    }
    return map;
}

void Pubstore::useUserMap(const QString& username) {
    if (m_mapLoaded && m_mapUser == username) return;
    if (m_mapLoaded && m_stateFlush.isActive()) storeEntityMap();  // the previous user's changes first
    m_mapLoaded = true;
    m_mapUser = username;
    m_generatedIds.clear();
    m_entityMap = readStoredMap(username);
    ++m_mapGeneration;
    for (const IEntityPtr& e : std::as_const(m_entityMap)) watchLocalState(e);
    if (!entitiesStore()->contains(username)) storeEntityMap();
}

void Pubstore::setEntityMap(const EntityMap& map) {
    retire(m_entityMap.values());
    m_entityMap = map;
    ++m_mapGeneration;
    for (const IEntityPtr& e : std::as_const(m_entityMap)) watchLocalState(e);
    storeEntityMap();
}

void Pubstore::putEntityMap() {
    QVariantList stored;
    stored.reserve(m_entityMap.size());
    for (const IEntityPtr& e : std::as_const(m_entityMap)) stored.append(LocalStore::recordValue(e));
    entitiesStore()->setValue(m_mapUser, stored);
}

void Pubstore::storeEntityMap() {
    m_stateFlush.stop();
    putEntityMap();
    // Written on a worker thread: the records' bytes are copied here (only
    // the records that changed since their last write are encoded again).
    // A later flush waits for it, so writes land in order; a failure is logged
    // and leaves the previous file. An ETag kept meanwhile reaches its file
    // only after the catalogue it belongs to (see storePendingEtag).
    const QPointer<Pubstore> self = this;
    entitiesStore()->flushInBackground([self](bool written) {
        if (self) self->onEntitiesWritten(written);
    });
}

void Pubstore::onEntitiesWritten(bool written) {
    const std::optional<QVariant> before = std::exchange(m_etagsBeforeCatalogue, std::nullopt);
    // The ETag of a catalogue that did not reach its file is not kept: the
    // next request asks for the whole publist.
    if (!written && before) rzstore()->setValue(KEY_ETAG, *before);
    if (rzstore()->isDirty()) rzstore()->flush();
}

void Pubstore::watchLocalState(const IEntityPtr& entity) {
    if (auto* pub = dynamic_cast<PublicationModel*>(entity.get())) watchIssue(pub);
}

void Pubstore::watchIssue(PublicationModel* pub) {
    // Unique connections: an issue is watched once however often it is met.
    connect(pub, &PublicationModel::localStateChanged, this, &Pubstore::onLocalStateChanged, Qt::UniqueConnection);
    connect(pub, &PublicationModel::filesDeleted, this, &Pubstore::onIssueFilesDeleted, Qt::UniqueConnection);
    connect(pub, &PublicationModel::onDemandContentDeletionRequested, this, &Pubstore::onIssueOnDemandDeletion,
            Qt::UniqueConnection);
}

bool Pubstore::isMapped(const PublicationModel* pub) const {
    const auto it = m_entityMap.constFind(pub->id());
    return it != m_entityMap.cend() && it->get() == static_cast<const IEntity*>(pub);
}

void Pubstore::onLocalStateChanged(LocalStateField field) {
    auto* pub = qobject_cast<PublicationModel*>(sender());
    if (!pub || !isMapped(pub)) return;
    scheduleStateFlush(field == LocalStateField::Status);
}

void Pubstore::onIssueFilesDeleted() {
    auto* pub = qobject_cast<PublicationModel*>(sender());
    if (PublicationModelPtr self = pub ? pub->weak_from_this().lock() : nullptr) pubDeleted(self);
}

void Pubstore::onIssueOnDemandDeletion() {
    auto* pub = qobject_cast<PublicationModel*>(sender());
    if (PublicationModelPtr self = pub ? pub->weak_from_this().lock() : nullptr)
        emit onDemandContentDeletionRequested(self);
}

void Pubstore::scheduleStateFlush(bool now) {
    // A change of status is written at once; progress and the rest at most
    // once per delay. The store is marked changed at once, so that the flush
    // when the application quits writes it too.
    if (now) {
        storeEntityMap();
    } else if (!m_stateFlush.isActive()) {
        putEntityMap();
        m_stateFlush.start();
    }
}

// ---------------------------------------------------------------- loading

void Pubstore::setPubsLoading(bool v) {
    m_pubsLoading.set(v);
    // A login waits for the end of the running load; it is sent once the
    // handling of that load's answer is over.
    if (!v && m_pendingLogin) QTimer::singleShot(0, this, &Pubstore::sendPendingLogin);
}

void Pubstore::login(const QString& username, const QString& password) {
    m_pendingLogin = std::make_pair(username, password);
    if (!pubsLoading()) sendPendingLogin();
}

void Pubstore::sendPendingLogin() {
    if (!m_pendingLogin || pubsLoading()) return;
    const auto [username, password] = *m_pendingLogin;
    m_pendingLogin.reset();
    startLoad(false, username, password, true);
}

// Called before the lists are rebuilt and pubstoreUpdated is sent, whose
// listeners may start the next request.
void Pubstore::answerLogin(LoginAnswer answer, const QString& message) {
    if (!m_requestIsLogin) return;
    m_requestIsLogin = false;
    emit loginAnswered(m_requestUser, answer, message);
}

void Pubstore::loadPublist(bool useEtag, const QString& username, const QString& password) {
    startLoad(useEtag, username, password, false);
}

void Pubstore::startLoad(bool useEtag, const QString& username, const QString& password, bool isLogin) {
    if (pubsLoading()) return;
    m_requestIsLogin = isLogin;
    AP* ap = AP::i();
    m_requestUser = username.isEmpty() ? LastLoginStore::username() : username;
    m_requestPassword = password.isEmpty() ? LastLoginStore::password().value_or(QString()) : password;

    QString address;
    if (ap->usingAllEntities) {
        QString host = ap->host;
        while (host.endsWith(QLatin1Char('/'))) host.chop(1);
        address = host + QStringLiteral("/publist/allEntities");
    } else {
        address = ap->loginScript;
    }
    QUrl url(address);
    url.setQuery(encodedQuery({{QStringLiteral("appID"), ap->appStoreID},
                               {QStringLiteral("isGoogle"), ap->googlePlayStoreID.isEmpty() ? QStringLiteral("false")
                                                                                            : QStringLiteral("true")},
                               {QStringLiteral("username"), m_requestUser},
                               {QStringLiteral("password"), m_requestPassword}}),
                 QUrl::StrictMode);

    if (!isWebAddress(url)) {
        // Before the account file has named the catalogue's address there is
        // nothing to ask: the stored catalogue is shown, and since no request
        // was sent, no failure is logged. The load still ends after the call,
        // as every load does, so callers see the same order of events.
        Log::debug(TAG, QStringLiteral("no catalogue address yet; using the stored catalogue"));
        m_requestPassword.clear();
        m_pubsReady = false;
        setPubsLoading(true);
        QTimer::singleShot(0, this, [this] {
            if (!pubsLoading() || m_requestInFlight) return;
            useUserMap(currentUsername());
            finishLoad();
        });
        return;
    }

    HttpHeaders headers;
    const QVariantMap etags = rzstore()->value(KEY_ETAG).toMap();
    const QString etag = etags.value(m_requestUser).toString();
    m_etagBeforeRequest = etags.contains(m_requestUser) ? std::optional<QString>(etag) : std::nullopt;
    m_requestInFlight = true;
    if (useEtag && !etag.isEmpty() && entitiesStore()->contains(m_requestUser))
        headers.append({QByteArrayLiteral("If-None-Match"), etag.toUtf8()});

    if (!m_http) {
        m_http = new HttpRequest(this);
        m_http->setMaxBodySize(MAX_PUBLIST_BYTES);
        m_http->setIdleTimeout(m_settings.idleTimeoutMs);
        m_http->setDeadline(m_settings.deadlineMs);
        connect(m_http, &HttpRequest::responseStatus, this, &Pubstore::onResponseStatus);
        connect(m_http, &HttpRequest::finished, this, &Pubstore::onFinished);
    }
    m_pubsReady = false;
    setPubsLoading(true);
    m_http->get(url, headers);
}

void Pubstore::onResponseStatus(int status, const HttpHeaders&) {
    m_pendingEtag.reset();
    if (status < 200 || status > 299) return;
    const QList<QByteArray> values = m_http->responseHeaderValues(QByteArrayLiteral("etag"));
    if (values.isEmpty()) return;
    // Kept aside until the catalogue of this answer is stored: a stored ETag
    // with the previous catalogue would make the next start accept "not
    // modified" over the old map.
    m_pendingEtag = firstEtag(values);
}

void Pubstore::storePendingEtag() {
    if (!m_pendingEtag) return;
    const QVariant before = rzstore()->value(KEY_ETAG);
    QVariantMap etags = before.toMap();
    etags.insert(m_requestUser, *m_pendingEtag);
    m_pendingEtag.reset();
    rzstore()->setValue(KEY_ETAG, etags);
    // While the catalogue is being written, the file gets the ETag when that
    // write has landed (onEntitiesWritten): a stored ETag with the previous
    // catalogue would make the next start accept "not modified" over the old map.
    if (!entitiesStore()->isWritingInBackground()) {
        rzstore()->flush();
        return;
    }
    if (!m_etagsBeforeCatalogue) m_etagsBeforeCatalogue = before;
}

void Pubstore::restoreRequestEtag() {
    // The ETag of an answer whose catalogue was never read must not make the
    // next conditional request come back "not modified" with the old map.
    m_pendingEtag.reset();
    if (!m_requestInFlight) return;
    QVariantMap etags = rzstore()->value(KEY_ETAG).toMap();
    if (m_etagBeforeRequest) etags.insert(m_requestUser, *m_etagBeforeRequest);
    else etags.remove(m_requestUser);
    rzstore()->setValue(KEY_ETAG, etags);
    rzstore()->flush();
}

void Pubstore::endRequest() {
    m_requestInFlight = false;
    m_requestPassword.clear();
}

void Pubstore::onFinished(const HttpResult& result) {
    const QString user = m_requestUser;
    const QString password = m_requestPassword;
    if (!result.ok()) restoreRequestEtag();
    if (!result.ok() || result.body.isEmpty()) {
        endRequest();
        // "Not modified" is an answer: the stored catalogue is the current one.
        m_lastLoadFailed = result.status != 304;
        // The error text names the request URL, which carries the password: not logged.
        Log::info(TAG, QStringLiteral("publist not loaded (status %1, failure %2); using the stored catalogue")
                           .arg(result.status)
                           .arg(int(result.failure)));
        useUserMap(currentUsername());
        answerLogin(LoginAnswer::Failed);
        finishLoad();
        return;
    }
    if (result.body.size() < m_settings.backgroundParseBytes) {
        processAnswer(result.body, user, password);
        endRequest();
        return;
    }
    processAnswerInBackground(result.body, user, password);
}

void Pubstore::processAnswer(const QByteArray& body, const QString& user, const QString& password) {
    const BuildBase base = buildBase(user);
    CatalogueBuild build = CatalogueBuild::run(body, base.map, base.excluded, thread(),
                                               [this](PublicationModel* pub) { watchIssue(pub); });
    applyBuild(std::move(build), user, password, false);
}

Pubstore::BuildBase Pubstore::buildBase(const QString& user) const {
    BuildBase base;
    const bool current = m_mapLoaded && m_mapUser == user;
    base.map = current ? m_entityMap : readStoredMap(user);
    if (current) base.excluded = m_generatedIds;
    // The containers the reader made itself have negative ids: they lead the map.
    for (auto it = base.map.cbegin(); it != base.map.cend() && it.key() < 0; ++it) {
        auto container = std::dynamic_pointer_cast<ContainerBase>(it.value());
        if (container && container->name() == DEFAULT_CONTAINER_NAME) base.excluded.insert(it.key());
    }
    // Containers the reader made itself are not the server's: left out of
    // the merge, so that a server entity with the same id is never merged into one.
    base.generation = m_mapGeneration;
    base.sameUser = current;
    return base;
}

void Pubstore::processAnswerInBackground(const QByteArray& body, const QString& user, const QString& password) {
    if (!pubsLoading()) {
        m_pubsReady = false;
        setPubsLoading(true);
    }
    if (m_building || m_handingOver) {
        // One build at a time: the latest answer waits for the running one.
        m_waitingBuild = WaitingBuild{body, user, password};
        return;
    }
    startBuild(body, user, password);
}

void Pubstore::startBuild(const QByteArray& body, const QString& user, const QString& password) {
    // The worker gets the bytes, a copy of the map (shared, not copied) and
    // the ids to leave out, and hands back the merge worked out; the models
    // are changed here, on the UI thread.
    const BuildBase base = buildBase(user);
    auto* watcher = new QFutureWatcher<CatalogueBuild>(this);
    m_building = watcher;
    connect(watcher, &QFutureWatcher<CatalogueBuild>::finished, this, [this, watcher, body, user, password, base] {
        watcher->deleteLater();
        m_building = nullptr;
        CatalogueBuild build = watcher->future().takeResult();
        // The issues of a build that is not applied go a slice at a time.
        auto dropUnapplied = [this](CatalogueBuild& unapplied) {
            retire(QList<IEntityPtr>(unapplied.created.cbegin(), unapplied.created.cend()));
            unapplied = {};
        };
        if (m_waitingBuild) {
            // A newer answer came meanwhile: this one is dropped unapplied.
            dropUnapplied(build);
            const WaitingBuild next = *std::exchange(m_waitingBuild, std::nullopt);
            startBuild(next.body, next.user, next.password);
            return;
        }
        const bool sameBase = base.generation == m_mapGeneration &&
                              base.sameUser == (m_mapLoaded && m_mapUser == user);
        if (!sameBase) {
            // The map was replaced while the answer was read: merged again into the map as it is now.
            dropUnapplied(build);
            startBuild(body, user, password);
            return;
        }
        applyBuild(std::move(build), user, password, true);
        if (!m_handingOver) endRequest();  // else at the end of the handover
    });
    const QThread* const ui = thread();
    QThread* uiThread = const_cast<QThread*>(ui);
    // The new issues are connected to on the worker (connecting is
    // thread-safe), before the UI thread sees them.
    watcher->setFuture(QtConcurrent::run([this, body, base, uiThread] {
        return CatalogueBuild::run(body, base.map, base.excluded, uiThread,
                                   [this](PublicationModel* pub) { watchIssue(pub); });
    }));
}

void Pubstore::applyBuild(CatalogueBuild build, const QString& user, const QString& password, bool inSlices) {
    const PublistDocument& doc = build.doc;
    if (!doc.wellFormed) {
        Log::warn(TAG, QStringLiteral("publist could not be read (%1); using the stored catalogue").arg(doc.error));
        restoreRequestEtag();
        m_lastLoadFailed = true;
        useUserMap(currentUsername());
        answerLogin(LoginAnswer::Failed);
        finishLoad();
        return;
    }
    m_lastLoadFailed = false;
    if (doc.isErrorAnswer) {
        setPubsLoading(false);
        const QString message =
            doc.reason.isEmpty() ? RM::s(QStringLiteral("pubstore.catalogueRefused")) : doc.reason;
        storePendingEtag();
        answerLogin(LoginAnswer::Refused, doc.reason);
        emit catalogueLoadRefused(CatalogueRefusal::ErrorAnswer, message);
        return;
    }
    if (doc.droppedIssues > 0)
        Log::warn(TAG, QStringLiteral("publist holds more than %1 issues; %2 dropped")
                           .arg(PublistParser::MAX_ISSUES)
                           .arg(doc.droppedIssues));
    if (doc.refusedUrls > 0)
        Log::warn(TAG, QStringLiteral("%1 issue url(s) of the publist are not web addresses; those issues keep no url")
                           .arg(doc.refusedUrls));
    // Written only when it changes: each write is a file commit.
    if (LastLoginStore::username() != user || LastLoginStore::password().value_or(QString()) != password)
        LastLoginStore::store(user, password);
    useUserMap(user);
    const bool store = mergeBuild(build);
    if (!inSlices) {
        if (store) storeEntityMap();
        storePendingEtag();  // after the catalogue it belongs to
        answerLogin(LoginAnswer::Accepted);
        finishLoad();
        return;
    }
    // A large catalogue is handed over in four event loop turns, so that
    // the UI is never held for all of it at once: the merge (done), the
    // store, the lists, then the showcase and the notices. Meanwhile the
    // load still runs (pubsLoading), and a newer answer waits.
    // (Timers of 1 ms, not 0: zero-time calls posted from one another run
    // back to back without letting other timers in.)
    m_handingOver = true;
    QTimer::singleShot(1, this, [this, store] {
        if (store) storeEntityMap();
        storePendingEtag();
        QTimer::singleShot(1, this, [this] {
            rebuildLists();
            QTimer::singleShot(1, this, [this] {
                m_handingOver = false;
                answerLogin(LoginAnswer::Accepted);
                announceLoad();
                endRequest();
                // An answer that came during the handover is read now.
                if (m_waitingBuild && !m_building) {
                    const WaitingBuild next = *std::exchange(m_waitingBuild, std::nullopt);
                    processAnswerInBackground(next.body, next.user, next.password);
                }
            });
        });
    });
}

void Pubstore::finishLoad() {
    rebuildLists();
    announceLoad();
}

void Pubstore::announceLoad() {
    buildShowcase();
    m_pubsReady = true;
    setPubsLoading(false);
    Log::info(TAG, QStringLiteral("publistLoaderHandler() total pubs = %1").arg(m_allPubs.size()));
    pubstoreUpdated.dispatch();
}

// ---------------------------------------------------------------- merge

bool Pubstore::mergeBuild(CatalogueBuild& build) {
    // The containers the reader made itself were left out of the new map.
    m_generatedIds.clear();
    bool changed = false;
    for (const PublicationModelPtr& pub : build.newEditions) {
        replaceWithNewEdition(pub);
        changed = true;
    }
    for (const auto& [entity, entry] : build.updates) changed |= entity->updateFromEntry(entry);
    for (const auto& [kind, entry] : build.newContainers) {
        IEntityPtr& slot = build.next[entry.id];
        if (slot) {
            changed |= slot->updateFromEntry(entry);
            continue;
        }
        switch (kind) {
            case CatalogueBuild::EntryKind::Category: slot = std::make_shared<CategoryModel>(entry); break;
            case CatalogueBuild::EntryKind::Genre: slot = std::make_shared<GenreModel>(entry); break;
            case CatalogueBuild::EntryKind::Picker: slot = std::make_shared<PickerModel>(entry); break;
            case CatalogueBuild::EntryKind::Publication: slot = std::make_shared<PublicationModel>(entry); break;
        }
        watchLocalState(slot);
        changed = true;
    }
    // The new issues are watched already (by the build).
    if (!build.created.empty()) changed = true;
    // The entities that leave the map are let go a few at a time (the build
    // found them, unless the map changed since it started).
    retire(m_entityMap.isSharedWith(build.previous) ? build.leaving : m_entityMap.values());
    // The same entities as before, none of them changed: the stored map
    // already says all of it, and is not written again.
    const bool unchanged = !changed && build.sameEntities && entitiesStore()->contains(m_mapUser);
    m_entityMap = std::move(build.next);
    ++m_mapGeneration;
    return !unchanged;
}

void Pubstore::releaseRetired() {
    // Most references are not the last ones and go quickly; the last ones
    // destroy their entities. A turn ends after a few milliseconds either way.
    QElapsedTimer spent;
    spent.start();
    while (!m_retired.isEmpty() && spent.elapsed() < RETIRE_SLICE_MS) {
        const qsizetype n = std::min<qsizetype>(m_retired.size(), RETIRE_STEP);
        m_retired.remove(m_retired.size() - n, n);
    }
    if (m_retired.isEmpty()) m_retireTimer.stop();
}

void Pubstore::replaceWithNewEdition(const PublicationModelPtr& pub) {
    const QString oldGuid = pub->guid();
    emit stopDownloadRequested(pub);
    pub->setNewEditionAvailable(true);
    pub->setStatus(QStringLiteral(""));
    pub->setIsReadyToView(false);
    pub->setPercentDownloaded(0);
    pub->setDownloadFinishTime(0);
    pub->setDownloadStartTime(0);
    pub->setFavorite(false);
    pub->setLastPageViewed(QStringLiteral(""));
    // The older edition's files would otherwise be found again by the device
    // scan and shown in place of the new edition.
    m_owned->removeGuid(oldGuid);
    IssueStorage::removeIssueFiles(oldGuid, this, {});
}

// ---------------------------------------------------------------- derived lists

int Pubstore::freeGeneratedId() const {
    // Negative ids: the server's entities never get them from the reader.
    int id = -1;
    while (m_entityMap.contains(id)) --id;
    return id;
}

void Pubstore::rebuildLists() {
    // The lists may hold the last references of entities that left the map
    // (a map replaced while the lists still showed it): let go a slice at a time.
    retire(std::exchange(m_allPubs, {}));
    retire(std::exchange(m_allContainers, {}));
    m_pickerModel.reset();
    m_allPubs.reserve(m_entityMap.size());
    for (const IEntityPtr& e : std::as_const(m_entityMap)) {
        if (auto pub = std::dynamic_pointer_cast<PublicationModel>(e)) {
            m_allPubs.append(pub);
        } else if (auto container = std::dynamic_pointer_cast<ContainerBase>(e)) {
            m_allContainers.append(container);
            if (auto picker = std::dynamic_pointer_cast<PickerModel>(e)) m_pickerModel = picker;
        }
    }
    if (m_allContainers.isEmpty()) {
        auto category = std::make_shared<CategoryModel>();
        category->setName(DEFAULT_CONTAINER_NAME);
        category->setId(freeGeneratedId());
        QList<int> ids;
        for (const auto& pub : std::as_const(m_allPubs)) ids.append(pub->id());
        category->setEntityIds(ids);
        m_entityMap.insert(category->id(), category);
        m_generatedIds.insert(category->id());
        m_allContainers.append(category);
    } else if (m_allContainers.size() > 1 && !m_pickerModel) {
        auto picker = std::make_shared<PickerModel>();
        picker->setName(DEFAULT_CONTAINER_NAME);
        picker->setId(freeGeneratedId());
        QList<int> ids;
        for (const auto& c : std::as_const(m_allContainers)) ids.append(c->id());
        picker->setEntityIds(ids);
        m_entityMap.insert(picker->id(), picker);
        m_generatedIds.insert(picker->id());
        m_allContainers.append(picker);
        m_pickerModel = picker;
    }
    searchForDownloadedPubs();
}

void Pubstore::buildShowcase() {
    // Newest first, issues of the same instant in list order (the order
    // PublicationModel::dateSorter gives); each instant is read once.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(m_allPubs.size()));
    for (qsizetype i = 0; i < m_allPubs.size(); ++i)
        order.emplace_back(m_allPubs.at(i)->dateObject().toMSecsSinceEpoch(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<PublicationModelPtr> sorted;
    sorted.reserve(m_allPubs.size());
    for (const auto& [when, i] : order) sorted.append(std::move(m_allPubs[i]));
    m_allPubs = std::move(sorted);
    QList<PublicationModelPtr> shown;
    for (const auto& pub : std::as_const(m_allPubs))
        if (pub->is_showcase()) {
            shown.append(pub);
            break;
        }
    if (shown.isEmpty()) shown = m_allPubs.mid(0, 5);
    m_showcaseModel.set(std::make_shared<ShowcaseModel>(shown));
}

void Pubstore::resumeUnfinishedDownloads() {
    const QList<PublicationModelPtr> pubs = m_allPubs;
    for (const auto& pub : pubs) {
        const QString s = pub->status();
        const int p = pub->percent_downloaded();
        // "download_error": a group failed for good; "set_aside": no progress
        // for too long. Both wait for a retry.
        const bool unfinished = s == DownloadStatus::QUEUED || s == DownloadStatus::DOWNLOADING ||
                                s == DownloadStatus::PAUSED || s == DownloadStatus::STARTING ||
                                s == DownloadStatus::DOWNLOAD_ERROR || s == DownloadStatus::SET_ASIDE ||
                                (p >= 1 && p <= 99);
        if (unfinished && pub->hasSafeGuid()) emit downloadRequested(pub);
    }
}

// ---------------------------------------------------------------- owned issues

QList<PublicationModelPtr> Pubstore::ownedPubs() const { return m_owned->list(); }
void Pubstore::searchForDownloadedPubs() { m_owned->searchForDownloadedPubs(); }
void Pubstore::addOwnedPub(const PublicationModelPtr& pub) {
    if (pub) watchIssue(pub.get());
    m_owned->addOwnedPub(pub);
}
void Pubstore::pubDeleted(const PublicationModelPtr& pub) { m_owned->pubDeleted(pub); }
void Pubstore::addImportedPub(const QString& folder) { m_owned->addImportedPub(folder); }
void Pubstore::checkAutoDelete() { m_owned->checkAutoDelete(); }
PublicationModelPtr Pubstore::getLatestPub() const { return m_allPubs.isEmpty() ? nullptr : m_allPubs.first(); }
