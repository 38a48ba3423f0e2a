#pragma once
// The texts of PublicationModel::status(); "" means no download is under way.
// And the download queue's state of an issue (PublicationModel::queueState()).
#include <QString>

class DownloadStatus {
public:
    static inline const QString QUEUED = QStringLiteral("queued");
    static inline const QString STARTING = QStringLiteral("starting");
    static inline const QString DOWNLOADING = QStringLiteral("downloading");
    static inline const QString PAUSED = QStringLiteral("paused");
    static inline const QString COMPLETED = QStringLiteral("completed");
    static inline const QString DOWNLOAD_ERROR = QStringLiteral("download_error");
    // No progress for longer than the download policy allows: the queue moved
    // on, and the download resumes on the next catalogue load or a tap.
    static inline const QString SET_ASIDE = QStringLiteral("set_aside");
    static inline const QString STOPPED = QStringLiteral("stopped");
    static inline const QString PAUSING = QStringLiteral("pausing");
};

// None: not in the queue. Waiting, Running: held by the queue. Failed: the
// queue gave up on it (it counts as not queued).
enum class QueueState { None, Waiting, Running, Failed };
