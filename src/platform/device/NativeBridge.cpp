/*
 * Serves calls to named contexts on the desktop. An installed factory takes over context creation
 * entirely; without one, the two desktop contexts are built by name. Import reads its document on
 * a worker thread and posts the outcome to the application's thread, while Unzip unpacks within
 * the call, blocking the caller, and defers only its answer. Both keep just a weak reference while
 * an answer is pending, so a context released in the meantime gets none.
 */
#include "platform/device/NativeBridge.h"
#include "platform/core/Log.h"
#include "platform/core/Zip.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace {
const QString kTag = QStringLiteral("NativeBridge");
NativeBridge::Factory g_factory;

// Answers arrive as events, after the call has returned, as on the device.
void answerLater(NativeBridgeContext* context, QString code, QString level) {
    // Needs a context owned by a shared_ptr; otherwise the weak pointer is empty and no answer
    // comes.
    std::weak_ptr<NativeBridgeContext> weak = context->weak_from_this();
    QTimer::singleShot(0, [weak, code = std::move(code), level = std::move(level)] {
        if (auto c = weak.lock()) c->status.dispatch(code, level);
    });
}

std::shared_ptr<NativeBridgeContext> desktopContext(const QString& name, QString* error) {
    if (name == QLatin1String("Import")) return std::make_shared<DesktopImportContext>();
    if (name == QLatin1String("Unzip")) return std::make_shared<DesktopUnzipContext>();
    if (error) *error = QStringLiteral("the context \"%1\" is not supported on this platform").arg(name);
    return nullptr;
}

QString localPath(const QString& address) {
    const QUrl url(address);
    if (url.isLocalFile()) return url.toLocalFile();
    return address;
}
}  // namespace

std::shared_ptr<NativeBridgeContext> NativeBridge::createContext(const QString& name, QString* error) {
    return g_factory ? g_factory(name, error) : desktopContext(name, error);
}

void NativeBridge::setFactory(Factory factory) { g_factory = std::move(factory); }

bool DesktopImportContext::readDocument(const QString& address, QString* text, QString* error, QString* kind) {
    auto fail = [&](const QString& level, const QString& why) {
        *error = why;
        if (kind) *kind = level;
        return false;
    };
    const QString path = localPath(address);
    const QFileInfo info(path);
    // exists() follows links, so a dangling link counts as missing there; the isSymLink() test
    // lets it through to be refused as NOT_A_DOCUMENT below.
    if (!info.exists() && !info.isSymLink()) return fail(UNREADABLE, QStringLiteral("no such file: %1").arg(path));
    // Only a regular file: no folder, device, pipe or link to one.
    if (info.isSymLink() || !info.isFile()) return fail(NOT_A_DOCUMENT, QStringLiteral("not a regular file: %1").arg(path));
    if (info.size() > NativeBridge::MAX_IMPORT_BYTES)
        return fail(UNREADABLE, QStringLiteral("document too large (%1 bytes): %2").arg(info.size()).arg(path));
    ZipReader zip;
    // A file that does not open as an archive is read as plain text further down.
    if (zip.open(path)) {
        for (const ZipEntry& e : zip.entries()) {
            // Only the last segment counts, so "issue/1/json_data.txt" matches too; the first
            // match in archive order is used.
            if (e.isDir || e.name.section('/', -1) != QLatin1String("json_data.txt")) continue;
            QByteArray bytes;
            // The size check above saw the compressed file; this bounds the entry's unpacked size
            // to the same 32 MiB.
            if (!zip.readEntry(e.index, &bytes, NativeBridge::MAX_IMPORT_BYTES)) return fail(UNREADABLE, zip.errorString());
            *text = QString::fromUtf8(bytes);
            return true;
        }
        return fail(NOT_A_DOCUMENT, QStringLiteral("the archive holds no json_data.txt: %1").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(UNREADABLE, file.errorString());
    *text = QString::fromUtf8(file.read(NativeBridge::MAX_IMPORT_BYTES));
    return true;
}

void DesktopImportContext::call(const QString& function, const QStringList& args) {
    if (function != QLatin1String("getData") || args.isEmpty()) {
        Log::warn(kTag, QStringLiteral("Import: unknown call %1").arg(function));
        return;
    }
    // A document may be tens of megabytes of deflated text: it is read on a
    // thread of its own, one document after the other, so that the answers
    // keep the order of the calls. The answer is delivered on the UI thread.
    static QThreadPool* const readers = [] {
        // Shared by all Import contexts, so answers keep their order across contexts as well.
        auto* pool = new QThreadPool();
        pool->setMaxThreadCount(1);
        return pool;
    }();
    // The worker captures no this, since the context may be released while its document is still
    // queued.
    std::weak_ptr<NativeBridgeContext> weak = weak_from_this();
    const QString address = args.first();
    readers->start([weak, address] {
        QString text, error, kind;
        const bool read = readDocument(address, &text, &error, &kind);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // The weak pointer is locked here rather than on the worker, which therefore never holds
        // the last reference and cannot destroy the context on its own thread.
        QMetaObject::invokeMethod(app, [weak, read, text = std::move(text), error, kind] {
            auto context = weak.lock();
            if (!context) return;
            if (read) {
                context->status.dispatch(QStringLiteral("complete"), text);
            } else {
                // The detailed reason goes to the log only; the status event carries just the
                // failure's kind.
                Log::warn(kTag, QStringLiteral("Import: %1").arg(error));
                context->status.dispatch(QStringLiteral("error"), kind);
            }
        }, Qt::QueuedConnection);
    });
}

void DesktopUnzipContext::call(const QString& function, const QStringList& args) {
    if (function != QLatin1String("unzip") || args.size() < 2) {
        Log::warn(kTag, QStringLiteral("Unzip: unknown call %1").arg(function));
        return;
    }
    // Default options apply, so names are read strictly. Refused entries are skipped without
    // failing the unpack: two good files and one named "../x" answer "complete" with level "2".
    const UnzipResult r = unzipToFolder(localPath(args[0]), localPath(args[1]));
    if (r.ok)
        answerLater(this, QStringLiteral("complete"), QString::number(r.written.size()));
    else
        answerLater(this, QStringLiteral("error"), r.error);
}
