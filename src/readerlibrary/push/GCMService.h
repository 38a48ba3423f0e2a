#pragma once
// Push registration and pushed links. The service registers the installation
// with the push extension, sends the registration token to the publisher's
// push-registration hub with the device identifier, and opens the link of a
// push message that the user taps.
#include "platform/core/Signal.h"
#include "platform/device/PushMessaging.h"
#include <QVariantMap>
#include <QObject>
#include <memory>
#include <optional>

class GCMService : public QObject {
    Q_OBJECT
public:
    // The service; the first call makes it and runs its set-up.
    static GCMService* getInstance();

    // The registration token held by the service, or nothing before one is known.
    const std::optional<QString>& theID() const { return m_id; }

    // The address that a push message's link code is appended to; a setting.
    static QString shortLinkBase();
    static void setShortLinkBase(const QString& base);

    // The link of a tapped push message; the shell opens it.
    static Signal<const QString&>& openLinkRequested();

    // What a tapped push message carries: its "info" text, a JSON object
    // whose "u" is the link code and "i" the message's number.
    struct PushedLink {
        QString code;
        int messageId = 0;
    };
    // The link of a decoded push message; none when it has no info object or
    // no link code.
    static std::optional<PushedLink> linkOf(const QVariantMap& data);

    static void resetForTests();

private:
    GCMService();
    void init();
    void sendToken();
    void onInvoke(const QStringList& arguments);

    std::unique_ptr<PushMessaging> m_push;
    std::optional<QString> m_id;
};
