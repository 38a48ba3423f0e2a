#pragma once
// Looks at the files of an issue's pages while its manifest is still being
// parsed into a document. Parsing a long manifest and then resolving every
// page's files one after the other made the wait for the first page grow
// twice with the page count; here a stream reader picks the file names out
// of each `SourcePage` as the parse runs and a few threads resolve them in
// the issue folder (with PageModel::resolveFiles) and check whether the
// page's preview is missing.
//
//   PageFileLookAhead ahead(bytes, issueFolder, cancelled);   // starts at once
//   ... parse bytes into a document ...
//   ahead.finish();                                           // waits for the threads
//   if (!ahead.fill(page)) page.resolveFiles(issueFolder);
//
// A page takes its files from here only when its names are exactly the ones
// looked at (the same inputs to the same function), so the model is the same
// with or without it; a name the reader did not pick out the same way as the
// document (entities, comments inside it, an odd nesting) is simply resolved
// by the model as before. The names are looked at inside the issue folder
// only, with its rules; nothing is opened.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PageModel;

class PageFileLookAhead {
public:
    // Starts the reader and its resolving threads; a set `cancelled` stops them.
    PageFileLookAhead(const QByteArray& xml, const QString& issueFolder, const std::atomic_bool* cancelled);
    // Stops what still runs and waits for it.
    ~PageFileLookAhead();
    PageFileLookAhead(const PageFileLookAhead&) = delete;
    PageFileLookAhead& operator=(const PageFileLookAhead&) = delete;

    // Waits until every name found has been looked at. fill() and
    // previewMissing() answer only after it, from any thread.
    void finish();
    // Stops reading and resolving (the document was refused): nothing more is looked at.
    void stop();

    // Gives the page the files of its names (those of resolveFiles()) when
    // they were looked at; false leaves the page as it was.
    bool fill(PageModel& page) const;
    // Whether the page's movie is there without its preview, when its names were looked at.
    std::optional<bool> previewMissing(const PageModel& page) const;

private:
    // The names of a source page that its files are made from.
    struct Names {
        QString name, swfFilename, thumbnailFilename, pageTextFileName;
    };
    struct Files {
        QString folder, swfFile, swfUrl, previewFile, previewUrl, thumbnailFile, thumbnailUrl, pageTextFile;
        bool previewMissing = false;
    };
    void read(const QByteArray& xml);
    void resolve();
    bool stopped() const;
    const Files* find(const PageModel& page) const;

    const QString m_issueFolder;
    const std::atomic_bool* m_cancelled;
    std::atomic_bool m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::vector<Names> m_queue;  // found, not yet taken
    bool m_readDone = false;
    QHash<QString, Files> m_files;  // by the names' key
    std::thread m_reader;
    std::vector<std::thread> m_resolvers;
    bool m_finished = false;
};
