#pragma once
// How the download queue treats a download that stops moving (given to
// DownloadManager's constructor, and by it to every issue downloader).

struct DownloadPolicy {
    // Milliseconds without progress (a chunk received, a group complete, a
    // page movie unpacked) after which a running download is set aside, so
    // that the queue moves on to the next issue. 0: never.
    int stallTimeoutMs = 2 * 60 * 1000;
};
