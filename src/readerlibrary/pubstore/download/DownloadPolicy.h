#pragma once
// How the download queue treats a download that stops moving (given to
// DownloadManager's constructor, and by it to every issue downloader).

struct DownloadPolicy {
    // Milliseconds without progress in the transfer of a group (no chunk
    // received since the group or its last chunk began) after which a
    // running download is set aside, so that the queue moves on to the next
    // issue. The unpack of a group is not timed. 0: never.
    int stallTimeoutMs = 2 * 60 * 1000;
};
