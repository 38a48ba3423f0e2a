/*
 * Runs event delivery and other given code under one trap, which turns an escaping exception into
 * a message for the process-wide error handler.
 */
#include "platform/ui/GuardedApplication.h"
#include <exception>

namespace {
GuardedApplication::ErrorHandler& handler() {
    static GuardedApplication::ErrorHandler h;
    return h;
}
}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuardedApplication::setUncaughtErrorHandler(ErrorHandler h) { handler() = std::move(h); }
bool GuardedApplication::hasUncaughtErrorHandler() { return bool(handler()); }

void GuardedApplication::runGuarded(const std::function<void()>& fn) {
    // Without a handler, fn runs outside the try block, so its exceptions reach the caller
    // unchanged.
    if (!handler()) {
        fn();
        return;
    }
    try {
        fn();
    } catch (const std::exception& e) {
        handler()(QString::fromUtf8(e.what()));
    } catch (const QString& s) {
        handler()(s);
    } catch (const char* s) {
        handler()(QString::fromUtf8(s));
    } catch (...) {
        handler()(QStringLiteral("unknown error"));
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when the receiver throws, so the sender sees the event as not handled.
    bool result = false;
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
