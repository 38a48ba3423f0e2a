#pragma once
// Log lines prefixed with the class tag in brackets: "[AP] No Account.xml found".
// There is no log file; lines go to Qt's message handler (stderr by default).
#include <QString>
#include <exception>
#include <functional>

namespace Log {
void info(const QString& tag, const QString& message);
void warn(const QString& tag, const QString& message);
void error(const QString& tag, const QString& message);

// Shortens a secret for the log: its first four characters and its length.
QString redact(const QString& secret);

// The error trap: runs fn; an exception it throws is logged as
// "Uncaught error: <message>" and swallowed so the application goes on.
void guarded(const std::function<void()>& fn);
void reportUncaught(const QString& message);
}  // namespace Log
