#pragma once
// Unpacks the zip archive of one group into the application storage directory.
// Entry names are paths relative to the storage directory; every entry must
// land inside the issue folder given by the owner, anything else (absolute
// names, drive prefixes, ".." parts, links, other folders) is skipped and
// logged. Entries are streamed one at a time on a pool thread straight from
// the archive file into their destination (temporary file, then rename), so
// neither the archive nor a whole entry is ever held in memory; the reports
// arrive on the thread that called start(): swfUnzipped() per page movie and
// one finished() with the error (None on success), after every page movie.
// The reports wait in one inbox and reach that thread a few milliseconds'
// worth per event loop turn, however fast the unpack writes: a group of many
// thousand page movies never holds its thread at once. Page movies are written after
// the group's other files. A group of more than MAX_ENTRIES entries, a
// deflated entry that unpacks to more than MAX_RATIO times its compressed
// size (plus a small allowance), or a group whose entries together pass the
// total bounds of UnpackLimits (for the archive, and what is left of the
// issue's budget), is refused as too large before anything is written; a
// stored entry must be exactly its declared size.
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include "readerlibrary/download/DownloadError.h"
#include "readerlibrary/utils/UnpackLimits.h"

class GroupUnzipper : public QObject {
    Q_OBJECT
public:
    // Texts of the archive failures that make the issue downloader fetch a
    // group again; one of them is part of every damaged-archive report.
    static inline const QString NOT_A_ZIP = QStringLiteral("Not a zip archive");
    static inline const QString TOO_SHORT = QStringLiteral("File too short to be a zip file");
    static inline const QString OUT_OF_SPACE = QStringLiteral("OUT_OF_SPACE");

    // Far above any publisher's group.
    static constexpr qint64 MAX_ENTRIES = 50000;
    static constexpr qint64 MAX_RATIO = UnpackLimits::ENTRY_RATIO;
    static constexpr qint64 RATIO_ALLOWANCE = UnpackLimits::ENTRY_ALLOWANCE;

    explicit GroupUnzipper(QObject* parent = nullptr);
    // Stops the unpack after the piece being written and waits for it.
    ~GroupUnzipper() override;

    // The folder every entry must land in (the issue folder). Default: the
    // storage directory itself.
    void setIssueFolder(const QString& folder) { m_issueFolder = folder; }
    // What the issue may still unpack; the unpack spends what it writes.
    // None: the issue bound without a declared size.
    void setBudget(std::shared_ptr<UnpackBudget> budget) { m_budget = std::move(budget); }

    // Starts the unpack of `archiveFile`; finished() follows once.
    void start(const QString& archiveFile);
    void unzip(const QString& archiveFile) { start(archiveFile); }
    // Ends the unpack early; nothing more is written or reported.
    void stop();
    void cancel() { stop(); }

    DownloadError error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    // The share of entries done, 0 to 1.
    double progress() const { return m_progress; }

signals:
    // A page movie is complete at its destination (native path).
    void swfUnzipped(const QString& nativePath);
    // The one result: DownloadError::None when every entry is in place.
    void finished(DownloadError error, const QString& text);

private:
    // How long one event loop turn hands reports over, at the most.
    static constexpr qint64 REPORT_SLICE_MS = 4;

    struct Result {
        DownloadError kind;
        QString text;
    };
    // Filled by the unpack thread, emptied by deliverReports().
    struct Inbox {
        QStringList pageMovies;
        std::optional<double> progress;
        std::optional<Result> result;
        bool deliveryAsked = false;  // a delivery is posted or under way
    };
    struct Shared {
        std::atomic_bool cancelled{false};
        QMutex mutex;
        Inbox inbox;
    };
    // Runs on the unpack thread: changes the inbox and asks for a delivery
    // unless one is on its way.
    static void report(GroupUnzipper* self, Shared& shared, const std::function<void(Inbox&)>& change);
    void deliverReports();
    void onFinished(DownloadError kind, const QString& error);

    QString m_issueFolder;
    std::shared_ptr<UnpackBudget> m_budget;
    QString _zipFile;
    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_job;
    bool m_done = false;
    DownloadError m_error = DownloadError::None;
    QString m_errorText;
    double m_progress = 0;
};
