#include "platform/core/Log.h"
#include <QDebug>

namespace Log {
static QString line(const QString& tag, const QString& message) { return QStringLiteral("[%1] %2").arg(tag, message); }

void info(const QString& tag, const QString& message) { qInfo().noquote() << line(tag, message); }
void warn(const QString& tag, const QString& message) { qWarning().noquote() << line(tag, message); }
void error(const QString& tag, const QString& message) { qCritical().noquote() << line(tag, message); }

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
