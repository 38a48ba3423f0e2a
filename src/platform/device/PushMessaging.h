#pragma once
// The push-messaging extension of the device. This desktop has no push
// service: the desktop extension's check fails with "not supported". Tests
// use the scripted extension, which delivers registrations and messages.
#include "platform/core/Signal.h"
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    void setVibrate(bool on) { m_vibrate = on; }
    void setForegroundNotifications(bool on) { m_foreground = on; }
    bool vibrate() const { return m_vibrate; }
    bool foregroundNotifications() const { return m_foreground; }

    // Sets the extension up; false (with the reason) where push is unavailable.
    virtual bool check(QString* error) = 0;
    virtual void refreshResources() = 0;
    // The current registration token; empty while not registered.
    virtual QString registrationToken() const = 0;
    // Asks for a token; the answer comes through registered.
    virtual void registerDevice() = 0;
    // Decodes an invocation argument into the data of a tapped notification
    // (a map holding "info"); an empty map when it is no push data.
    virtual QVariantMap decodeInvocation(const QString& argument) const = 0;

    // The extension's events, each with one parameter.
    Signal<const QVariantMap&> messageReceived;
    Signal<const QString&> registered;
    Signal<const QString&> unregistered;
    Signal<const QString&> error;
    Signal<const QString&> recoverableError;
    Signal<const QString&> registrationError;
    Signal<const QString&> resourceError;

    using Factory = std::function<std::unique_ptr<PushMessaging>(const QString& senderId)>;
    // Makes the extension for a sender id (the desktop one unless a test set a factory).
    static std::unique_ptr<PushMessaging> create(const QString& senderId);
    static void setFactory(Factory factory);

private:
    bool m_vibrate = false;
    bool m_foreground = false;
};

class DesktopPushMessaging : public PushMessaging {
public:
    bool check(QString* error) override {
        if (error) *error = QStringLiteral("Push messaging is not supported on this platform.");
        return false;
    }
    void refreshResources() override {}
    QString registrationToken() const override { return {}; }
    void registerDevice() override {}
    QVariantMap decodeInvocation(const QString&) const override { return {}; }
};

// A push extension driven by a test: it holds a token, answers registration
// requests when told to, and decodes invocation arguments of the form
// "push:<info JSON>".
class ScriptedPushMessaging : public PushMessaging {
public:
    bool check(QString*) override { return true; }
    void refreshResources() override { ++resourceRefreshes; }
    QString registrationToken() const override { return token; }
    void registerDevice() override { ++registrationRequests; }
    QVariantMap decodeInvocation(const QString& argument) const override;

    // Completes a registration with a new token.
    void deliverRegistration(const QString& newToken) {
        token = newToken;
        registered.dispatch(newToken);
    }

    QString token;
    int registrationRequests = 0;
    int resourceRefreshes = 0;
};
