#pragma once
// Log lines prefixed with the class tag in brackets: "[AP] No Account.xml found".
// There is no log file; lines go to Qt's message handler (stderr by default).
//
// Each layer of the tree logs under a category of its own ("kelbrin.services",
// "kelbrin.ui", ...): the build gives every layer's files READER_LOG_CATEGORY.
// Debug lines are off unless QT_LOGGING_RULES turns them on, for example
// QT_LOGGING_RULES="kelbrin.services.debug=true".
#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>

#ifndef READER_LOG_CATEGORY
#define READER_LOG_CATEGORY "kelbrin"
#endif

namespace Log {
// The category of that name, made on first use; debug lines are off by default.
const QLoggingCategory& category(const char* name);
void write(const QLoggingCategory& category, QtMsgType type, const QString& tag, const QString& message);

// Internal linkage, so that every file logs under its own layer's category.
namespace {
inline void debug(const QString& tag, const QString& message) {
    write(category(READER_LOG_CATEGORY), QtDebugMsg, tag, message);
}
inline void info(const QString& tag, const QString& message) {
    write(category(READER_LOG_CATEGORY), QtInfoMsg, tag, message);
}
inline void warn(const QString& tag, const QString& message) {
    write(category(READER_LOG_CATEGORY), QtWarningMsg, tag, message);
}
inline void error(const QString& tag, const QString& message) {
    write(category(READER_LOG_CATEGORY), QtCriticalMsg, tag, message);
}
}  // namespace

// Shortens a secret for the log: its first four characters and its length.
QString redact(const QString& secret);

// The error trap: runs fn; an exception it throws is logged as
// "Uncaught error: <message>" and swallowed so the application goes on.
void guarded(const std::function<void()>& fn);
void reportUncaught(const QString& message);
}  // namespace Log
