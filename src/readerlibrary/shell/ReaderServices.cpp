#include "readerlibrary/shell/ReaderServices.h"

#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/download/OnDemandDeleter.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/push/GCMService.h"
#include "readerlibrary/shell/AnnotationImportPresenter.h"
#include "readerlibrary/shell/AppEventHandler.h"
#include "readerlibrary/shell/CatalogueAlerts.h"
#include "readerlibrary/shell/DownloadAlerts.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropertiesLoader.h"

ReaderServices::ReaderServices(QObject* parent) : QObject(parent) {
    m_ap = AP::createOwned();
    m_pubstore = std::make_unique<Pubstore>();
    Pubstore* store = m_pubstore.get();
    Pubstore::setInstance(store);
    m_downloads = std::make_unique<DownloadManager>([store] { return store->ownedPubs(); });
    m_catalogueAlerts = std::make_unique<CatalogueAlerts>(store);
    m_downloadAlerts = std::make_unique<DownloadAlerts>(m_downloads.get());
    m_zones = std::make_unique<FolarioZoneManager>(ZonePlatform::forThisDevice());
    m_annotationImport = std::make_unique<AnnotationImportPresenter>(m_ap.get(), store);
    connectCatalogueAndQueue();
    connectConfiguration();
    connectZones();
}

ReaderServices::~ReaderServices() {
    AppPropertiesLoader::catalogueLoadWanted().removeAll(this);
    AppPropertiesLoader::pushServiceWanted().removeAll(this);
    AppPropertiesLoader::hooks().createAnnotationImporter = nullptr;
    m_annotationImport.reset();
    m_downloadAlerts.reset();
    m_catalogueAlerts.reset();
    AppEventHandler::requestPositionFix = nullptr;
    m_zones.reset();
    m_downloads.reset();
    m_pubstore.reset();
    m_ap.reset();
}

// The catalogue asks for downloads; the queue tells the catalogue which
// issues it now owns or has replaced by a newer edition.
void ReaderServices::connectCatalogueAndQueue() {
    Pubstore* store = m_pubstore.get();
    DownloadManager* queue = m_downloads.get();
    connect(store, &Pubstore::downloadRequested, queue, &DownloadManager::downloadPub);
    connect(store, &Pubstore::stopDownloadRequested, queue, &DownloadManager::stopDownloadingPub);
    connect(queue, &DownloadManager::ownedIssueAdded, store, &Pubstore::addOwnedPub);
    connect(queue, &DownloadManager::olderEditionRemoved, store, &Pubstore::pubDeleted);
    // Deleting an issue's on-demand media walks its manifests for the assets;
    // the walker holds the issue while it runs and goes when it is done.
    connect(store, &Pubstore::onDemandContentDeletionRequested, this, [this](const PublicationModelPtr& pub) {
        auto* deleter = new OnDemandDeleter(pub, this);
        connect(deleter, &OnDemandAssetWalker::finished, deleter, &QObject::deleteLater);
        deleter->start();
    });
}

// The last step of the server's app properties loads the catalogue; on
// Android with a sender id it also starts the push service.
void ReaderServices::connectConfiguration() {
    Pubstore* store = m_pubstore.get();
    AppPropertiesLoader::catalogueLoadWanted().add([store] { store->loadPublist(); }, this);
    AppPropertiesLoader::pushServiceWanted().add([](AP* ap) { ap->cm = GCMService::getInstance(); }, this);
    // Annotation sharing: one importer per run, made when the app properties
    // switch it on.
    AnnotationImportPresenter* presenter = m_annotationImport.get();
    AppPropertiesLoader::hooks().createAnnotationImporter = [presenter](AP*) { presenter->makeImporter(); };
}

// The zone list follows the catalogue (on Android); the download reports
// carry the zone and the position that the zone manager last reported.
void ReaderServices::connectZones() {
    FolarioZoneManager* zones = m_zones.get();
    DownloadManager* queue = m_downloads.get();
    m_pubstore->zoneListWanted.add([zones] { zones->loadZones(); }, this);
    auto passOn = [zones, queue] {
        IncrementDownLoadCount::ZoneFix fix;
        if (auto zone = zones->currentZone()) fix.zoneId = zone->uuid;
        if (auto p = zones->currentPosition()) fix.position = QPointF(p->latitude, p->longitude);
        queue->setZoneFix(fix);
    };
    zones->folarioZoneChanged.add(passOn, this);
    zones->currentPositionChanged.add(passOn, this);
    // Every activation asks for one position fix.
    AppEventHandler::requestPositionFix = [zones] { zones->getCurrentPosition(); };
}
