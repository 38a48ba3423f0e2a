#pragma once
#include "platform/device/NativeBridge.h"
#include "platform/core/Signal.h"
#include <QObject>

// Unzips a file into a folder through the bridge's "Unzip" context and passes
// its status events (code, level) on to its own listeners.
class Unzipper : public QObject {
    Q_OBJECT
public:
    static Unzipper* instance();
    static constexpr bool isSupported = true;
    void unzip(const QString& sourcePath, const QString& targetPath);
    Signal<const QString&, const QString&> status;
    static void resetForTests();

private:
    Unzipper();
    std::shared_ptr<NativeBridgeContext> m_context;
};
