#pragma once
// Shows what the download queue reports: a failed download and a full volume
// as alerts (the texts the user has always seen), and opens an issue that has
// become readable when the settings ask for it and no issue is being viewed.
//
//   auto* alerts = new DownloadAlerts(queue, owner);
#include <QObject>
#include <QPointer>

class DownloadManager;

class DownloadAlerts : public QObject {
    Q_OBJECT
public:
    explicit DownloadAlerts(DownloadManager* queue, QObject* parent = nullptr);

private:
    QPointer<DownloadManager> m_queue;
};
