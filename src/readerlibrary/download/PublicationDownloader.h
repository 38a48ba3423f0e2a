#pragma once
// Downloads one issue: reports the start, removes an older edition of the
// issue, obtains the download manifest, checks the free space, then runs the
// manifest's groups one after another (headers, pages, media, media files).
// The issue becomes owned and readable with its first unpacked page movie;
// every page movie is queued for its preview; at the end the issue is
// "completed" and the finish is reported. Driven by DownloadManager through
// resume(), pause() and stop(). Only http and https issue addresses are
// fetched, and file addresses of an issue imported from a folder.
//
// Reports (Qt signals): progress() when the group phase begins, completed()
// at the finish, stalled() when a group failed for good (the issue then
// shows "download_error" until it is resumed), setAside() when the group
// phase made no progress for the policy's time (the issue shows "set_aside"
// until it is resumed), failed() when the download cannot start (no
// manifest, a refused issue folder), outOfSpace(), and stopped() at every end.
// The issue counts complete only when IssueCompleteness says so.
// Errors are typed at every step; the retry of a damaged archive is decided
// on the error, never on its text.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include "platform/core/Event.h"
#include "readerlibrary/download/DownloadError.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/DownloadPolicy.h"
#include "readerlibrary/download/GroupDownloader.h"
#include "readerlibrary/download/GroupInfo.h"
#include "readerlibrary/download/IncrementDownLoadCount.h"
#include "readerlibrary/download/OnDemandImporter.h"

class PublicationModel;

class PublicationDownloader : public QObject {
    Q_OBJECT
public:
    using PubPtr = std::shared_ptr<PublicationModel>;
    // ownedIssues: the owned issues, searched for an older edition;
    // zoneFix: where the device is, for the download reports (none: no zone,
    // no position).
    explicit PublicationDownloader(std::shared_ptr<PublicationModel> pub,
                                   std::function<QList<PubPtr>()> ownedIssues = {}, QObject* parent = nullptr,
                                   std::function<IncrementDownLoadCount::ZoneFix()> zoneFix = {},
                                   DownloadPolicy policy = {});
    ~PublicationDownloader() override;

    std::shared_ptr<PublicationModel> pub;
    bool isAutoDownload = false;
    int chunksDownloadedCounter = 0;
    int totalChunks = 0;
    DownloadManifestLoader* downloadManifestLoader = nullptr;
    GroupDownloader* currentGroupDownloader = nullptr;
    int retries = 0;  // further downloads of the current group whose archive is damaged
    QPointer<OnDemandImporter> onDemandImporter;
    bool paused = false;
    int _currentGroupIndex = 0;
    QList<GroupInfo> groupsInfo;

    void download(bool automatic = false);
    void pause();
    void resume();
    void stop();
    // The end of the process: the transfer ends and nothing more is written,
    // but the issue keeps its status and percentage, so that the next start
    // resumes it after the first catalogue load.
    void shutDown();

    // True while this download removes `older`, an older edition of its issue.
    bool isReplacing(const PublicationModel* older) const;
    bool hasEnded() const { return m_ended; }
    // In the group phase and neither paused nor failed.
    bool isRunning() const { return !groupsInfo.isEmpty() && !paused && !m_ended && !m_stalled && !m_setAside; }
    bool isSetAside() const { return m_setAside; }

    // Upper bound of the chunks of one manifest, far above any real issue's.
    static constexpr int MAX_CHUNKS = 200000;
    // Whether an issue address may be fetched: http and https; a file address
    // only for an issue imported from a folder.
    static bool isFetchableIssueUrl(const PublicationModel& pub);

    // The page-group test: true when every page movie named in `fileNames`
    // exists below `issueFolder`.
    static bool isPageGroupOnDevice(const QStringList& fileNames, const QString& issueFolder);
    // The folder a page movie of a page group lies in: its name before the
    // extension, without the last character.
    static QString pageMovieFolder(const QString& fileName);

signals:
    void progress(double percent);  // out of 100
    void completed();
    void stalled(DownloadError error, const QString& text);
    void setAside();
    // message: the alert text for the user, localized.
    void failed(DownloadError error, const QString& message);
    void outOfSpace();
    void stopped();
    void ownedIssueAdded(const PubPtr& pub);
    void olderEditionRemoved(const PubPtr& pub);
    void issueReadable(const PubPtr& pub);
    void runningChanged();

private:
    void continueStart();
    // message: the alert text; empty: the text of an unavailable issue.
    void failStart(DownloadError error, const QString& text, const QString& message = {});
    bool refuseUnsafeFolder();
    void watchProgress();
    void onNoProgress();
    void stallIncomplete(const QString& why);
    void beginGroupPhase(const QDomDocument& manifest);
    bool buildJobs(const QDomElement& root, QString* error);
    void updatePercent();
    void nextGroup();
    void stopGroup();
    void finish();
    void noSpaceForIssue();
    void endSteps(bool reset);
    void logMemory() const;

    void onManifestFinished(DownloadError error, const QString& text);
    void onChunkDownloaded();
    void onGroupFinished(DownloadError error, const QString& text);
    void onSwfUnzipped(const QString& nativePath);
    void onGroupFailure(DownloadError error, const QString& text);

    bool m_startPhase = false;
    bool m_groupInFlight = false;
    bool m_groupsDropped = false;
    bool m_ended = false;
    bool m_stalled = false;
    bool m_setAside = false;
    // A resume after an incomplete finish runs every group job again.
    bool m_restartJobs = false;
    DownloadPolicy m_policy;
    QTimer m_progressWatch;
    std::function<QList<PubPtr>()> m_ownedIssues;
    std::function<IncrementDownLoadCount::ZoneFix()> m_zoneFix;
    qint64 m_chunkSize = 0;
    // Chunks counted per group job, so that a re-run counts none twice.
    QVector<int> m_countedChunks;
    int m_chunksThisRun = 0;
    std::shared_ptr<PublicationModel> m_olderEdition;
};
