#pragma once
// Receiver of an on-demand download's reports (OnDemandVideoDownloader).
class OnDemandVideoDownloaderListener {
public:
    virtual ~OnDemandVideoDownloaderListener() = default;
    // The local file holds the whole remote file.
    virtual void onCompleted() = 0;
    // The size check or a range failed; the file keeps the bytes it had.
    virtual void onError() = 0;
    // A range request has been sent.
    virtual void onStarted() = 0;
    // Before each range: the share of the file on the device once it arrived.
    virtual void onProgress(double fraction) = 0;
    // While a range arrives: bytes received / bytes expected for it.
    virtual void onChunkProgress(double fraction) = 0;
};
