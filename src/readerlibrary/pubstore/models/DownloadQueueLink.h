#pragma once
// How the catalogue reaches the download queue without depending on it: the
// queue fills these in when it is set up (tests may set recording ones).
// Unset: no issue counts as queued, and stop/download do nothing.
#include <functional>
#include <memory>

class PublicationModel;

struct DownloadQueueLink {
    // True while the queue holds a downloader for an issue with this id.
    static inline std::function<bool(int id)> isQueued;
    // A downloader of this issue leaves the queue and stops.
    static inline std::function<void(const std::shared_ptr<PublicationModel>&)> stopDownloadingPub;
    // Resumes the downloader, or queues a new one.
    static inline std::function<void(const std::shared_ptr<PublicationModel>&)> downloadPub;
};

