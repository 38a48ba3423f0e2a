#pragma once
// Fetches a large media file of an issue when the reader first wants it: a
// HEAD request gives the remote size, then ranges of CHUNK_SIZE + 1 bytes
// ("bytes=start-(start+CHUNK_SIZE)", the last one ending at the remote size)
// are appended to the local file, so that an interrupted download resumes at
// the local file's length.
//
// Only a 206 answer whose Content-Range is the range asked for is written,
// into the file as it arrives, and cut off again unless it is complete; a
// 200 answer is taken only for a range from byte 0, and then replaces the
// file. Any other answer, a failed or lying transfer, a HEAD
// without a status of success or without Content-Length, or a write that
// fails, is reported as an error and the file keeps exactly the bytes it had.
// Sizes are 64-bit.
//
// One transfer runs per local file: a second downloader asking for the same
// file follows the running transfer and gets the same reports. stop() ends
// the reports to this downloader; the transfer asks for no further range once
// no downloader follows it (the range under way is still written).
//
//   auto* d = new OnDemandVideoDownloader(this);
//   d->setListener(component);
//   d->downloadAndSave(QUrl(baseUrl + value), IssuePaths::resolveInside(pubFolder, value));
//
// UI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class OnDemandVideoDownloaderListener;
class OnDemandTransfer;

class OnDemandVideoDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 CHUNK_SIZE = 10000000;

    explicit OnDemandVideoDownloader(QObject* parent = nullptr);
    ~OnDemandVideoDownloader() override;

    OnDemandVideoDownloaderListener* listener() const { return m_listener; }
    void setListener(OnDemandVideoDownloaderListener* l) { m_listener = l; }

    // Starts (or joins) the transfer of `url` into `file`. An empty file path
    // (a name that would leave the issue folder) is reported as an error.
    void downloadAndSave(const QUrl& url, const QString& file);
    void stop();

    // Why the last error was reported (for the log; not shown to the reader).
    QString errorText() const { return m_errorText; }
    // Transfers running now (one per local file).
    static int runningTransfers();

private:
    friend class OnDemandTransfer;
    void report(const std::function<void(OnDemandVideoDownloaderListener*)>& call);

    OnDemandVideoDownloaderListener* m_listener = nullptr;
    QPointer<OnDemandTransfer> m_transfer;
    QString m_errorText;
};
