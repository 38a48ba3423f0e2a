#pragma once
// How often a download tries again and how long it waits, in one place: the
// queue (DownloadManager) is built with a policy and hands it to every issue
// downloader, which hands it to its manifest loader and group downloaders.
// Nothing in the download code keeps a count or a time-out of its own.
#include <QtGlobal>
#include <algorithm>
#include <limits>

struct DownloadPolicy {
    // Further requests of a chunk after its first failed one.
    int chunkRetries = 4;
    // Further unpacks of a group whose archive was found damaged (a file
    // still being flushed), before the group fails.
    int unpackRetries = 4;
    // Further downloads of a whole group whose archive stayed damaged after
    // its unpack tries; a retry by the user gives the group this budget again.
    int groupRedownloads = 3;

    // Milliseconds without any transfer after which a chunk request fails.
    int chunkIdleTimeoutMs = 30000;
    // The overall deadline of one chunk request: a fixed part plus the time
    // the chunk takes at the slowest rate still taken for a working link, so
    // that a server that drips cannot hold the group. Base 0: no deadline.
    int chunkDeadlineBaseMs = 120000;
    qint64 minBytesPerSecond = 4096;

    // The request of the download manifest: idle time-out and overall deadline.
    int manifestIdleTimeoutMs = 30000;
    int manifestDeadlineMs = 180000;

    // Delay between a complete group file and the start of its unpack.
    int unpackDelayMs = 0;

    // Milliseconds without progress in the transfer of a group (no chunk
    // received since the group or its last chunk began) after which a
    // running download is set aside, so that the queue moves on to the next
    // issue. The unpack of a group is not timed. 0: never.
    int stallTimeoutMs = 2 * 60 * 1000;

    // The deadline of a request for one chunk of `chunkSize` bytes; 0: none.
    int chunkDeadlineMs(qint64 chunkSize) const {
        if (chunkDeadlineBaseMs <= 0) return 0;
        const qint64 rate = std::max<qint64>(1, minBytesPerSecond);
        const qint64 ms = qint64(chunkDeadlineBaseMs) + std::max<qint64>(0, chunkSize) * 1000 / rate;
        return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
    }
};
