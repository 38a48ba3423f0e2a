/*
 * Supplies the factories for the two worker programs, finds the preview helper executable and
 * reads the text out of a message map.
 */
#include "readerlibrary/workers/Workers.h"
#include "readerlibrary/workers/SwfWorker.h"
#include "readerlibrary/workers/UnzipWorker.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {
// Unset means the default path beside the application; once set, the given path replaces it.
std::optional<QString> g_helperProgram;
}

WorkerFactory Workers::SwfWorker() {
    // The leading :: picks the global class; the plain name would find this member function.
    return [] { return std::unique_ptr<WorkerBody>(new ::SwfWorker); };
}

WorkerFactory Workers::UnzipWorker() {
    return [] { return std::unique_ptr<WorkerBody>(new ::UnzipWorker); };
}

QString Workers::helperProgram() {
    const QString path = g_helperProgram ? *g_helperProgram
                                         : QDir(QCoreApplication::applicationDirPath())
                                               .filePath(QStringLiteral("kelbrin-preview-worker"));
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

void Workers::setHelperProgram(const QString& path) { g_helperProgram = path; }

QString Workers::messageText(const QVariantMap& message) {
    const QVariant v = message.value(TEXT);
    // Checking the type first keeps toString from converting other values, such as the number 5 to
    // "5".
    if (v.metaType().id() != QMetaType::QString) return {};
    return v.toString();
}
