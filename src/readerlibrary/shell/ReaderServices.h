#pragma once
// The owner of the process-wide services. The application object holds one:
// it builds the services in order (the application properties, the
// catalogue, the download queue), hands each its collaborators, connects
// what they report to one another and gives the shell's presenters what the
// user must see. AP::i(), Pubstore::i() and DownloadManager::i() return the
// instances held here while it lives.
//
//   ReaderServices services;           // first thing of the application object
//   services.pubstore()->loadPublist();
#include <QObject>
#include <memory>

class AP;
class AnnotationImportPresenter;
class CatalogueAlerts;
class DownloadAlerts;
class DownloadManager;
class FolarioZoneManager;
class Pubstore;

class ReaderServices : public QObject {
    Q_OBJECT
public:
    explicit ReaderServices(QObject* parent = nullptr);
    ~ReaderServices() override;

    AP* ap() const { return m_ap.get(); }
    Pubstore* pubstore() const { return m_pubstore.get(); }
    DownloadManager* downloads() const { return m_downloads.get(); }
    FolarioZoneManager* zones() const { return m_zones.get(); }

private:
    void connectCatalogueAndQueue();
    void connectConfiguration();
    void connectZones();

    // Destroyed in the reverse order: presenters, zones, queue, catalogue, AP.
    std::unique_ptr<AP> m_ap;
    std::unique_ptr<Pubstore> m_pubstore;
    std::unique_ptr<DownloadManager> m_downloads;
    std::unique_ptr<FolarioZoneManager> m_zones;
    std::unique_ptr<CatalogueAlerts> m_catalogueAlerts;
    std::unique_ptr<DownloadAlerts> m_downloadAlerts;
    std::unique_ptr<AnnotationImportPresenter> m_annotationImport;
};
