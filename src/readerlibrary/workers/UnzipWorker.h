#pragma once
// Worker program that unpacks one zip archive per message into the folder of
// the shared value "pathToLocalStorage" and reports every page movie written.
// Entries are streamed from the archive; an entry that would land outside the
// target folder is skipped. Answers (maps with "event", "payload",
// "filePath"): "swfUnzipped" per page movie, "complete" after the archive is
// deleted, "error" with "file not found" for a missing archive and with the
// reader's text for an archive that cannot be read.
#include "platform/core/Worker.h"

class UnzipWorker : public WorkerBody {
public:
    void started(WorkerContext& ctx) override;
    void onMessage(const QVariantMap& message, WorkerContext& ctx) override;

private:
    QString m_target;
};
