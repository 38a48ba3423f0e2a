#pragma once
// One online flag for one server address. testConnectivity() starts a URL
// monitor on `server`; each result of the newest monitor updates `isOnline`
// and sends `onlineStatusChanged` (also when the flag did not change).
// Nothing is checked before the first testConnectivity().
#include "platform/core/Bindable.h"
#include "platform/core/Signal.h"
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/core/UrlMonitor.h"

class BaseReachability : public QObject {
    Q_OBJECT
public:
    explicit BaseReachability(const QString& server, QObject* parent = nullptr);
    ~BaseReachability() override;

    // The address watched; may be replaced at any time (no check starts).
    QString server;

    // Result of the last check of the current monitor; false until one reported.
    Bindable<bool> isOnline{this, QStringLiteral("isOnline")};
    // True from the start of a test until its monitor's first result.
    Bindable<bool> testing{this, QStringLiteral("testing")};
    Signal<> onlineStatusChanged;

    void testConnectivity();

    // The running monitor, if any (tests).
    UrlMonitor* monitor() const { return m_monitor; }

protected:
    virtual void showAlert() {}

private:
    void onStatus();
    QPointer<UrlMonitor> m_monitor;
};

// Watches the publication server's app-properties script.
class PubServerReachability : public BaseReachability {
    Q_OBJECT
public:
    explicit PubServerReachability(const QString& server, QObject* parent = nullptr)
        : BaseReachability(server, parent) {}
};

// Watches the web portal.
class PortalReachability : public BaseReachability {
    Q_OBJECT
public:
    explicit PortalReachability(const QString& server = {}, QObject* parent = nullptr)
        : BaseReachability(server, parent) {}
    bool portalOnline = true;
};

// Watches the content server's test address.
class CdnReachability : public BaseReachability {
    Q_OBJECT
public:
    explicit CdnReachability(const QString& server = {}, QObject* parent = nullptr)
        : BaseReachability(server, parent) {}
};

class StoreReachability : public BaseReachability {
    Q_OBJECT
public:
    explicit StoreReachability(const QString& server, QObject* parent = nullptr)
        : BaseReachability(server, parent) {}
};
