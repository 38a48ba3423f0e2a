#pragma once
// The application object of the event loop with a trap for errors that no
// handler catches: an exception that leaves an event handler is handed to the
// installed error handler (which logs it) and the event loop goes on. Without
// a handler the exception propagates as usual.
#include <QApplication>
#include <functional>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    using ErrorHandler = std::function<void(const QString& message)>;
    static void setUncaughtErrorHandler(ErrorHandler handler);
    static bool hasUncaughtErrorHandler();

    // Runs fn under the same trap (for code not driven by an event).
    static void runGuarded(const std::function<void()>& fn);

    bool notify(QObject* receiver, QEvent* event) override;
};
