/*
 * Downloads a remote file into a local one range by range, resuming after the bytes already there.
 * downloadAndSave() finds or creates the transfer registered for the file's absolute path and
 * follows it. The transfer asks for the size with HEAD, then nextRange() requests one range, whose
 * answer runs through onRangeStatus(), onData() and onRangeFinished(); the last stores it and
 * calls nextRange() again. One request object serves both steps, so m_phase decides where its
 * signals go. No downloader owns a transfer: it leaves the registry and deletes itself in end().
 */
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloader.h"

#include "platform/core/ContentRange.h"
#include "platform/core/FileOps.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "readerlibrary/pubViewing/media/OnDemandVideoDownloaderListener.h"
#include "readerlibrary/utils/C.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimer>
#include <functional>

namespace {
const QString TAG = QStringLiteral("OnDemandVideoDownloader");

// Running transfers by absolute local path. There is no lock, so it must be used from one thread
// only.
QHash<QString, OnDemandTransfer*>& transfers() {
    static QHash<QString, OnDemandTransfer*> running;
    return running;
}

}  // namespace

// One transfer into one local file, followed by one or more downloaders.
class OnDemandTransfer : public QObject {
public:
    OnDemandTransfer(const QUrl& url, const QString& file) : m_url(url), m_file(file) {
        m_request = new HttpRequest(this);
        // Offsets, Content-Length and the local size must all count the bytes of the file itself,
        // which a compressed answer would not.
        m_request->setIdentityEncoding(true);
        m_request->setIdleTimeout(30000);
        m_request->setCollectBody(false);
        transfers().insert(m_file, this);
    }
    ~OnDemandTransfer() override {
        takeBackRange();  // a range cut short by the end of the process
        // end() removes the entry before the deferred deletion, so by now a newer transfer may be
        // registered under the same path; its entry must stay.
        if (transfers().value(m_file) == this) transfers().remove(m_file);
    }

    void follow(OnDemandVideoDownloader* d) { m_followers.append(d); }
    void unfollow(OnDemandVideoDownloader* d) {
        m_followers.removeAll(d);
        if (liveFollowers() == 0) m_stopped = true;  // no further range
    }

    void start() {
        Log::info(TAG, QStringLiteral("download %1 to %2").arg(m_url.toString(), m_file));
        QObject::connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& r) {
            if (m_phase == Phase::Head)
                onHead(r);
            else
                onRangeFinished(r);
        });
        QObject::connect(m_request, &HttpRequest::responseStatus, this,
                         [this](int status, const HttpHeaders&) { onRangeStatus(status); });
        QObject::connect(m_request, &HttpRequest::data, this,
                         [this](const QByteArray& chunk) { onData(chunk); });
        m_phase = Phase::Head;
        m_request->head(m_url);
    }

private:
    enum class Phase { Head, Range, Ended };

    int liveFollowers() const {
        int n = 0;
        for (const auto& f : m_followers)
            if (f) ++n;
        return n;
    }
    // Works on a copy because a listener that stops its downloader changes m_followers through
    // unfollow(). A downloader deleted by an earlier listener shows up as a null QPointer and is
    // skipped.
    void report(const std::function<void(OnDemandVideoDownloaderListener*)>& call) {
        const auto followers = m_followers;  // a listener may stop or delete its downloader
        for (const auto& f : followers)
            if (f) f->report(call);
    }
    void fail(const QString& why) {
        Log::warn(TAG, why + QStringLiteral(" (") + m_url.toString() + QStringLiteral(")"));
        m_phase = Phase::Ended;
        const auto followers = m_followers;
        // Every follower gets the reason before the first onError() goes out, since a listener may
        // read errorText() inside that call.
        for (const auto& f : followers)
            if (f) f->m_errorText = why;
        report([](OnDemandVideoDownloaderListener* l) { l->onError(); });
        end();
    }
    void complete() {
        m_phase = Phase::Ended;
        report([](OnDemandVideoDownloaderListener* l) { l->onCompleted(); });
        end();
    }
    // The entry goes at once, so the next downloader for this file starts a fresh transfer. The
    // object itself must outlive the call: end() is reached from a signal of m_request, which is
    // its child, hence deleteLater().
    void end() {
        m_phase = Phase::Ended;
        transfers().remove(m_file);
        deleteLater();
    }

    void onHead(const HttpResult& r) {
        if (!r.ok()) {
            // Without a transport failure the server did answer, only not with success, so the
            // status is the reason to log; otherwise the request's own error text is.
            fail(r.failure == HttpResult::Failure::None
                     ? QStringLiteral("size check answered with status %1").arg(r.status)
                     : QStringLiteral("size check failed: ") + r.errorText);
            return;
        }
        bool ok = false;
        const qint64 size = r.header("Content-Length").trimmed().toLongLong(&ok);
        if (!r.hasHeader("Content-Length") || !ok || size < 0) {
            fail(QStringLiteral("size check without a Content-Length"));
            return;
        }
        m_remoteSize = size;
        const QFileInfo fi(m_file);
        // The local length is the resume point. A file at least as long as the remote one goes
        // straight to complete() without any range request.
        nextRange(fi.exists() ? fi.size() : 0);
    }

    void nextRange(qint64 start) {
        m_start = start;
        // The end of an HTTP range is inclusive, so a full range brings CHUNK_SIZE + 1 bytes. For
        // a remote size of 25000000 the requests are 0-10000000, 10000001-20000001 and
        // 20000002-25000000; the last byte there is 24999999, so the last range brings 4999998
        // bytes. The next start is then 25000000, equal to m_end, and the download is complete. A
        // remote size of 0 completes at once.
        m_end = std::min(start + OnDemandVideoDownloader::CHUNK_SIZE, m_remoteSize);
        if (m_start >= m_end) {
            complete();
            return;
        }
        if (m_stopped || liveFollowers() == 0) {
            end();
            return;
        }
        // The last byte the server can send for this range, and how many come.
        m_last = std::min(m_end, m_remoteSize - 1);
        m_expected = m_last - m_start + 1;
        m_received = 0;
        m_rangeFile.reset();
        m_saveFile.reset();
        m_replace = false;
        m_statusSeen = false;
        // This is the share reached once the coming range is in, not what has arrived: the first
        // of 25000000 bytes' ranges reports 0.4 before it is requested.
        const double fraction = double(m_end) / double(m_remoteSize);
        report([fraction](OnDemandVideoDownloaderListener* l) { l->onProgress(fraction); });
        if (m_phase == Phase::Ended) return;
        m_phase = Phase::Range;
        // A request from byte 0 may be answered with the whole file, so its limit is the full
        // size; later ranges may bring only their own bytes.
        m_request->setMaxStreamSize(m_start == 0 ? m_remoteSize : m_expected);
        m_request->get(m_url, {{QByteArrayLiteral("Range"),
                                QStringLiteral("bytes=%1-%2").arg(m_start).arg(m_end).toLatin1()}});
        report([](OnDemandVideoDownloaderListener* l) { l->onStarted(); });
    }

    // Decides from the status line and headers whether the answer is the
    // range asked for, before any byte of it is kept.
    void onRangeStatus(int status) {
        if (m_phase != Phase::Range) return;
        m_statusSeen = true;
        if (status == 206) {
            const auto range = ContentRange::parse(m_request->responseHeaderValues("Content-Range").value(0));
            // Compared with m_last, not with the end that was requested: "bytes=20000002-25000000"
            // of a 25000000 byte file is rightly answered with 20000002-24999999. A negative total
            // is not compared.
            if (!range || range->first != m_start || range->last != m_last ||
                (range->total >= 0 && range->total != m_remoteSize)) {
                m_invalid =
                    QStringLiteral("answer's Content-Range \"%1\" is not the range %2-%3")
                        .arg(QString::fromLatin1(m_request->responseHeaderValues("Content-Range").value(0)))
                        .arg(m_start)
                        .arg(m_last);
                abortLater();
                return;
            }
            openRangeFile();
            return;
        }
        // Only from byte 0 can a whole file be used; at a later start its bytes would be appended
        // after the ones already held.
        if (status == 200 && m_start == 0) {
            // The whole file instead of the first range: it replaces the file.
            m_replace = true;
            m_expected = m_remoteSize;
            // QSaveFile writes to a temporary file and renames it in commit(), so the existing
            // file stays untouched until the whole answer has arrived.
            m_saveFile = std::make_unique<QSaveFile>(m_file);
            if (!m_saveFile->open(QIODevice::WriteOnly) || !m_saveFile->setPermissions(FileOps::PRIVATE_FILE)) {
                m_invalid = QStringLiteral("cannot write ") + m_file;
                abortLater();
            }
            return;
        }
        m_invalid = QStringLiteral("range %1-%2 answered with status %3").arg(m_start).arg(m_end).arg(status);
        abortLater();
    }

    // Called from within the request's own signals, so the abort waits for the event loop. Callers
    // set m_invalid first: it makes onData() drop chunks that still arrive and gives
    // onRangeFinished() the reason to report.
    void abortLater() {
        QTimer::singleShot(0, m_request, [r = QPointer<HttpRequest>(m_request)] {
            if (r) r->abort();
        });
    }

    void onData(const QByteArray& chunk) {
        if (m_phase != Phase::Range || !m_invalid.isEmpty()) return;
        m_received += chunk.size();
        // Checked before writing, so surplus bytes never reach the file.
        if (m_received > m_expected) {
            m_invalid = QStringLiteral("range %1-%2 longer than asked for").arg(m_start).arg(m_end);
            abortLater();
            return;
        }
        if (m_replace) {
            if (m_saveFile->write(chunk) != chunk.size()) {
                m_invalid = QStringLiteral("cannot write ") + m_file;
                abortLater();
                return;
            }
        } else if (!m_rangeFile || m_rangeFile->write(chunk) != chunk.size()) {
            m_invalid = QStringLiteral("cannot write ") + m_file +
                        (m_rangeFile ? QStringLiteral(": ") + m_rangeFile->errorString() : QString());
            abortLater();
            return;
        }
        // The share of this range, or of the whole file when a 200 answer has raised m_expected to
        // the remote size.
        const double fraction = m_expected > 0 ? double(m_received) / double(m_expected) : 1.0;
        report([fraction](OnDemandVideoDownloaderListener* l) { l->onChunkProgress(fraction); });
    }

    void onRangeFinished(const HttpResult& r) {
        if (m_phase != Phase::Range) return;
        const QString invalid = m_invalid;
        m_invalid.clear();
        // Looked at before the request's own result, so that the reason found here is reported
        // rather than the outcome of the abort it caused.
        if (!invalid.isEmpty()) {
            takeBackRange();  // the file stays as it was
            fail(invalid);
            return;
        }
        if (r.failure != HttpResult::Failure::None || !m_statusSeen) {
            takeBackRange();
            fail(QStringLiteral("range %1-%2 failed: %3").arg(m_start).arg(m_end).arg(r.errorText));
            return;
        }
        // A transfer can end without an error and still be short; the next range would then start
        // at the wrong offset.
        if (m_received != m_expected) {
            takeBackRange();
            fail(QStringLiteral("range %1-%2 brought %3 of %4 bytes")
                     .arg(m_start)
                     .arg(m_end)
                     .arg(m_received)
                     .arg(m_expected));
            return;
        }
        qint64 size = 0;
        if (m_replace) {
            if (!m_saveFile->commit()) {
                m_saveFile.reset();
                fail(QStringLiteral("cannot write ") + m_file);
                return;
            }
            m_saveFile.reset();
            size = m_remoteSize;
        } else {
            if (!commitRange()) return;
            size = m_start + m_expected;
        }
        C::dumpProfilingInfo();
        nextRange(size);
    }

    // A range answer is written into the file as it arrives, after the bytes
    // the file already holds; the file must hold exactly those.
    void openRangeFile() {
        FileOps::makePrivatePath(QFileInfo(m_file).absolutePath());
        m_rangeFile = std::make_unique<QFile>(m_file);
        // Must be asked before open(), which creates the file. takeBackRange() uses it to choose
        // between removing the file and cutting it back.
        m_createdFile = !m_rangeFile->exists();
        // ReadWrite keeps the present content, where WriteOnly alone would truncate it. Unbuffered
        // lets a failed write show in onData() at once.
        if (!m_rangeFile->open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
            !m_rangeFile->setPermissions(FileOps::PRIVATE_FILE)) {
            m_invalid = QStringLiteral("cannot open ") + m_file + QStringLiteral(": ") + m_rangeFile->errorString();
            m_rangeFile.reset();
            abortLater();
            return;
        }
        // If the file was deleted between two ranges, open() has just made an empty one, whose
        // size 0 differs from m_start, and the range is refused.
        if (m_rangeFile->size() != m_start || !m_rangeFile->seek(m_start)) {
            m_invalid = QStringLiteral("%1 changed size during the download").arg(m_file);
            m_rangeFile.reset();  // not ours to cut back
            abortLater();
        }
    }

    // A faulty or failed range is cut off again, so that the file never holds
    // part of a range.
    void takeBackRange() {
        m_saveFile.reset();  // never committed
        if (!m_rangeFile) return;
        // A file created for this range goes away entirely; an older one returns to its length
        // before the range, for instance 10000001 bytes when the second range fails.
        if (m_createdFile)
            m_rangeFile->remove();
        else
            m_rangeFile->resize(m_start);
        m_rangeFile.reset();
    }

    bool commitRange() {
        const bool written = m_rangeFile && m_rangeFile->flush() && m_rangeFile->size() == m_start + m_expected;
        if (!written) {
            // Read before takeBackRange(), which destroys the file object holding the text.
            const QString why = m_rangeFile ? m_rangeFile->errorString() : QString();
            takeBackRange();
            fail(QStringLiteral("cannot write ") + m_file + QStringLiteral(": ") + why);
            return false;
        }
        m_rangeFile.reset();
        return true;
    }

    QUrl m_url;
    QString m_file;
    HttpRequest* m_request;
    QList<QPointer<OnDemandVideoDownloader>> m_followers;
    Phase m_phase = Phase::Head;
    // m_end is the end written into the request and may lie one past the file's last byte; m_last
    // is the last byte that can really come. m_expected and m_received count the bytes of the
    // current answer only.
    qint64 m_remoteSize = 0, m_start = 0, m_end = 0, m_last = 0, m_expected = 0, m_received = 0;
    std::unique_ptr<QFile> m_rangeFile;  // the range under way goes here
    bool m_createdFile = false;          // the range's file did not exist before it
    std::unique_ptr<QSaveFile> m_saveFile;
    // Why the current answer is refused; empty while it is acceptable.
    QString m_invalid;
    bool m_replace = false;
    bool m_statusSeen = false;
    bool m_stopped = false;
};

OnDemandVideoDownloader::OnDemandVideoDownloader(QObject* parent) : QObject(parent) {}

OnDemandVideoDownloader::~OnDemandVideoDownloader() { stop(); }

int OnDemandVideoDownloader::runningTransfers() { return int(transfers().size()); }

void OnDemandVideoDownloader::report(const std::function<void(OnDemandVideoDownloaderListener*)>& call) {
    if (m_listener) call(m_listener);
}

void OnDemandVideoDownloader::downloadAndSave(const QUrl& url, const QString& file) {
    stop();
    if (file.isEmpty() || !url.isValid()) {
        m_errorText = QStringLiteral("no local file for ") + url.toString();
        Log::warn(TAG, m_errorText);
        // Reported from the event loop, as every other outcome.
        QTimer::singleShot(0, this,
                           [this] { report([](OnDemandVideoDownloaderListener* l) { l->onError(); }); });
        return;
    }
    // A relative path and its absolute form give the same key. The address is not part of it: a
    // downloader that joins gets the file from the address the transfer was started with.
    const QString key = QFileInfo(file).absoluteFilePath();
    OnDemandTransfer* t = transfers().value(key);
    const bool fresh = !t;
    if (fresh) t = new OnDemandTransfer(url, key);
    m_transfer = t;
    t->follow(this);
    // Started only after follow(), because a transfer without a live follower requests no range.
    if (fresh) t->start();
}

void OnDemandVideoDownloader::stop() {
    if (m_transfer) m_transfer->unfollow(this);
    // m_transfer is a QPointer, so it is already null if the transfer has ended and deleted
    // itself, and stop() may be called repeatedly.
    m_transfer = nullptr;
}
