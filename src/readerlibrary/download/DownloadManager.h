#pragma once
// The download queue: one PublicationDownloader per issue whose download was
// requested and has neither completed nor been stopped, in request order.
// Queued downloads start one at a time: whenever none is running, the first
// downloader of the queue that has neither failed nor been set aside is
// resumed. A running download that makes no progress for the policy's time
// is set aside ("set_aside") and the next one starts; it resumes with the
// next request for it (a catalogue load, a tap). A request for an
// issue that already has a downloader resumes that one at once. Downloaders
// are found by the issue's id. The queue keeps its own running / waiting /
// failed state per downloader and writes it to the issues it holds.
//
// Built once by the owner of the services, which connects its signals to
// the catalogue (ownedIssueAdded, olderEditionRemoved) and to the shell
// (downloadFailed, outOfSpace, issueReadable):
//
//   auto* queue = new DownloadManager([store] { return store->ownedPubs(); }, owner);
//   connect(queue, &DownloadManager::ownedIssueAdded, store, &Pubstore::addOwnedPub);
//   queue->downloadPub(pub);
//
// UI thread only.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include "readerlibrary/download/DownloadError.h"
#include "readerlibrary/download/DownloadPolicy.h"
#include "readerlibrary/download/IncrementDownLoadCount.h"
#include "readerlibrary/models/DownloadStatus.h"

class PublicationDownloader;
class PublicationModel;

class DownloadManager : public QObject {
    Q_OBJECT
public:
    using PubPtr = std::shared_ptr<PublicationModel>;
    // What the queue holds a downloader as.
    enum class Slot { Waiting, Running, Failed, SetAside };

    // ownedIssues: the owned issues, searched for an older edition of an issue.
    explicit DownloadManager(std::function<QList<PubPtr>()> ownedIssues = {}, QObject* parent = nullptr,
                             DownloadPolicy policy = {});
    // Downloads under way keep their stored status and percentage (see
    // PublicationDownloader::shutDown): the queue ends with the process.
    ~DownloadManager() override;

    // The queue the owner built (the last one constructed and still alive);
    // made on first use when there is none.
    static DownloadManager* i();

    PublicationDownloader* getDownloaderForPub(const PubPtr& pub) const;
    PublicationDownloader* getDownloaderForId(int id) const;
    // The queue, head first.
    const QList<PublicationDownloader*>& downloaders() const { return m_queue; }
    // The number of queued downloaders that are running.
    int activeDownloads() const;
    Slot slotOf(const PublicationDownloader* d) const;

    // Where the device is, as the download reports carry it.
    const IncrementDownLoadCount::ZoneFix& zoneFix() const { return m_zoneFix; }

public slots:
    // The owner passes on each change of the zone manager's zone or position.
    void setZoneFix(const IncrementDownLoadCount::ZoneFix& fix) { m_zoneFix = fix; }
    void downloadPub(const PubPtr& pub);
    void pauseDownloadPub(const PubPtr& pub);
    void stopDownloadingPub(const PubPtr& pub);
    // True while the queue holds a downloader for an issue with this id that
    // has neither failed nor been set aside.
    bool isQueued(int id) const;

signals:
    void ownedIssueAdded(const PubPtr& pub);
    void olderEditionRemoved(const PubPtr& pub);
    // message: the alert text for the user, localized.
    void downloadFailed(const PubPtr& pub, DownloadError error, const QString& message);
    void outOfSpace(const PubPtr& pub);
    // The issue can be opened (its first page movie is in place).
    void issueReadable(const PubPtr& pub);
    // After every change of downloaders().
    void queueChanged();

private:
    void createNewDownload(const PubPtr& pub);
    void startNextDownload();
    void remove(PublicationDownloader* downloader);
    void setSlot(PublicationDownloader* d, Slot slot);
    void writeQueueState(PublicationDownloader* d, QueueState state);
    void writeQueueState(PublicationDownloader* d);
    // Failed or set aside: held, but not started by startNextDownload.
    bool isHeldBack(const PublicationDownloader* d) const;

    std::function<QList<PubPtr>()> m_ownedIssues;
    DownloadPolicy m_policy;
    IncrementDownLoadCount::ZoneFix m_zoneFix;
    QList<PublicationDownloader*> m_queue;
    QHash<const PublicationDownloader*, Slot> m_slots;
};
