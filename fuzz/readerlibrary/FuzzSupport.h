#pragma once
// What the reader library's fuzz entries share: the finding report, the
// event-loop spin with a time limit, and the per-input world (a storage
// folder of its own and fresh singletons, no request leaving the machine).
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <functional>

// A broken property: the input is a finding. The message says which.
[[noreturn]] void fault(const char* what);

QByteArray bytesOf(const uint8_t* data, size_t size);

// Runs the event loop until done() or the time is up; false on time-out.
bool spinUntil(const std::function<bool()>& done, int ms);

// True when `path` lies strictly below `folder` (both cleaned, not resolved).
bool isInside(const QString& path, const QString& folder);

// Once per process: no request leaves the machine, and the reader's log
// stays quiet unless READER_FUZZ_VERBOSE is set.
struct ProcessSetUp {
    QTemporaryDir appDir;
    ProcessSetUp();
};
ProcessSetUp& processSetUp();

// One input's world: a storage folder of its own and fresh singletons.
class FreshReader {
public:
    FreshReader();
    ~FreshReader();
    FreshReader(const FreshReader&) = delete;
    FreshReader& operator=(const FreshReader&) = delete;

    QString path(const QString& relative) const { return m_storage.filePath(relative); }

    // A restart: the objects go, the files stay.
    void restart();

private:
    // The catalogue's requests to the download queue are signals that no
    // queue listens to here: nothing is downloaded.
    QTemporaryDir m_storage;
};
