/*
 * Writes the input bytes as group.zip into a temporary storage tree, lets a GroupUnzipper unpack
 * them while the event loop is pumped here, then checks what was signalled and what lies on disk.
 * Outcome gathers the signals, so it is attached before unzip() is called. The signal checks come
 * first and the walk over the whole temporary root last; a broken rule ends in fault(), whose
 * abort makes the fuzzer keep the input.
 */
#include "GroupUnzipFuzzEntry.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/download/GroupUnzipper.h"
#include "readerlibrary/download/ZipEntryPath.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
const QString kGuid = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD");

// Strictly below folder (both absolute and cleaned).
bool isInside(const QString& path, const QString& folder) {
    // The slash keeps out a sibling: with folder /a/b, /a/bc does not match. The length test keeps
    // out /a/b/ itself.
    return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

[[noreturn]] void fault(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "group unzip fault: %s %s\n", what, qPrintable(detail));
    std::abort();
}

struct Outcome {
    QStringList swfs;
    int outcomes = 0;
    void attach(GroupUnzipper& u) {
        QObject::connect(&u, &GroupUnzipper::swfUnzipped, [this](const QString& path) {
            if (outcomes) fault("page movie reported after the outcome", path);
            swfs.append(path);
        });
        QObject::connect(&u, &GroupUnzipper::finished, [this] { ++outcomes; });
    }
};
}  // namespace

int groupUnzipFuzzOne(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 0;
    // Links in the temporary path are resolved first, since the later checks compare paths as
    // plain text.
    const QString root = QDir(tmp.path()).canonicalPath();
    const QString storage = root + QStringLiteral("/storage");
    const QString issue = storage + QLatin1Char('/') + kGuid;
    QDir().mkpath(issue);
    Runtime::setStorageDirectory(storage);
    const QString archive = issue + QStringLiteral("/group.zip");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Declared outside the unzipper's block because the connected lambdas hold a pointer to it.
    Outcome outcome;
    {
        GroupUnzipper unzipper;
        outcome.attach(unzipper);
        unzipper.setIssueFolder(issue);
        unzipper.unzip(archive);
        QElapsedTimer t;
        t.start();
        while (outcome.outcomes == 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (outcome.outcomes == 0) fault("no outcome");
        // One more pass gives a queued second outcome the chance to arrive and be counted.
        QCoreApplication::processEvents();
    }
    if (outcome.outcomes != 1) fault("more than one outcome");
    for (const QString& swf : outcome.swfs) {
        if (!isInside(swf, issue) || !QFileInfo(swf).isFile()) fault("page movie not in place", swf);
        if (!ZipEntryPath::isPageMovie(swf)) fault("reported file is no page movie", swf);
    }
    // With QDir::System the walk also lists dangling links, which would otherwise go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == storage || path == issue) continue;
        if (!isInside(path, issue)) fault("file outside the issue folder", path);
        if (QFileInfo(path).isSymLink()) fault("link written", path);
    }
    return 0;
}
