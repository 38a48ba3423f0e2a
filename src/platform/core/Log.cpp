#include "platform/core/Log.h"
#include <QDebug>
#include <QMutex>
#include <map>
#include <memory>
#include <string>

namespace Log {
static QString line(const QString& tag, const QString& message) { return QStringLiteral("[%1] %2").arg(tag, message); }

const QLoggingCategory& category(const char* name) {
    // The worker threads log too, so the registry is guarded. It is never
    // destroyed: destructors of other statics still log at process exit.
    static auto* mutex = new QMutex;
    static auto* categories = new std::map<std::string, std::unique_ptr<QLoggingCategory>>;
    QMutexLocker lock(mutex);
    auto& slot = (*categories)[name];
    // QLoggingCategory keeps the name pointer: it points into the map's key.
    if (!slot) slot = std::make_unique<QLoggingCategory>(categories->find(name)->first.c_str(), QtInfoMsg);
    return *slot;
}

void write(const QLoggingCategory& category, QtMsgType type, const QString& tag, const QString& message) {
    if (!category.isEnabled(type)) return;
    const QMessageLogger logger;
    switch (type) {
        case QtDebugMsg: logger.debug(category).noquote() << line(tag, message); break;
        case QtInfoMsg: logger.info(category).noquote() << line(tag, message); break;
        case QtWarningMsg: logger.warning(category).noquote() << line(tag, message); break;
        default: logger.critical(category).noquote() << line(tag, message); break;
    }
}

QString redact(const QString& secret) {
    if (secret.isEmpty()) return QStringLiteral("<empty>");
    return secret.left(4) + QStringLiteral("…(%1 chars)").arg(secret.size());
}

void reportUncaught(const QString& message) { qCritical().noquote() << (QStringLiteral("Uncaught error: ") + message); }

void guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        reportUncaught(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUncaught(QStringLiteral("unknown exception"));
    }
}
}  // namespace Log
