/*
 * Sends the composer request over one context shared by all instances and keeps a process-wide
 * list of files to delete. Each request adds its file to the list, and a single activation
 * listener empties it.
 */
#include "readerlibrary/annExport/AnnExport.h"
#include "platform/core/FileOps.h"
#include "platform/core/Runtime.h"
#include "platform/device/BridgeWrapper.h"
#include <QFileInfo>
#include <QUrl>

namespace {
const QString kTag = QStringLiteral("AnnExport");
std::shared_ptr<NativeBridgeContext> g_context;
bool g_opened = false;
QStringList g_pendingDeletes;
int g_activateListener = 0;

QString localPath(const QString& address) {
    QUrl url(address);
    return url.isLocalFile() ? url.toLocalFile() : address;
}

// At the next activation the user has come back from the composer: the
// attached files are no longer needed.
void deletePendingFiles() {
    // The list is emptied before the removals start, so each file is handled by one activation
    // only.
    const QStringList files = std::exchange(g_pendingDeletes, {});
    for (const QString& f : files)
        if (QFileInfo::exists(f)) FileOps::remove(f, nullptr, [](const FileResult&) {});
}
}  // namespace

AnnExport::AnnExport(QObject* parent) : QObject(parent) {
    if (g_opened) return;
    // Set before the result is known: a failed open is not tried again by later instances.
    g_opened = true;
    g_context = BridgeWrapper::open(kTag, QStringLiteral("Export"));
}

void AnnExport::showEmailClient(const QString& fileAddress, const QString& subject, const QString& body) {
    if (!g_context) return;
    g_context->call(QStringLiteral("showEmailClient"), {fileAddress, subject, body});
    g_pendingDeletes.append(localPath(fileAddress));
    if (!g_activateListener) g_activateListener = Runtime::activate().add([] { deletePendingFiles(); });
}

void AnnExport::resetForTests() {
    g_context.reset();
    g_opened = false;
    g_pendingDeletes.clear();
    if (g_activateListener) Runtime::activate().remove(g_activateListener);
    g_activateListener = 0;
}
