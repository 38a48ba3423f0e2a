#pragma once
// The download queue: one PublicationDownloader per issue whose download was
// requested and has neither completed nor been stopped, in request order.
// Queued downloads start one at a time: whenever nothing is "downloading",
// the first downloader of the queue that has not failed is resumed. A request
// for an issue that already has a downloader resumes that one at once.
// Downloaders are found by the id.
//
//   DownloadManager::downloadPub(pub);
//   DownloadManager::changed().add([] { refresh(DownloadManager::downloaders().size()); });
//
// UI thread only.
#include "platform/core/Signal.h"
#include <QList>
#include <memory>

class PublicationDownloader;
class PublicationModel;

class DownloadManager {
public:
    DownloadManager() = delete;

    static void downloadPub(const std::shared_ptr<PublicationModel>& pub);
    static void pauseDownloadPub(const std::shared_ptr<PublicationModel>& pub);
    static void stopDownloadingPub(const std::shared_ptr<PublicationModel>& pub);
    static PublicationDownloader* getDownloaderForPub(const std::shared_ptr<PublicationModel>& pub);
    static PublicationDownloader* getDownloaderForId(int id);

    // The queue, head first.
    static const QList<PublicationDownloader*>& downloaders();
    // Announced after every change of downloaders().
    static Signal<>& changed();

    // The number of queued downloaders whose issue is "downloading".
    static int activeDownloads();

    // Connects the catalogue's link to the queue (done on first use as well).
    static void install();

private:
    static void createNewDownload(const std::shared_ptr<PublicationModel>& pub);
    static void startNextDownload();
    static void remove(PublicationDownloader* downloader);
};
