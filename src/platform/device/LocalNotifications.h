#pragma once
// Local notifications: authorisation, posting, and notices of received or
// selected notifications. The service in use is instance(); the desktop one
// reports that local notifications are not supported here, the recording one
// keeps what was posted for tests.
#include "platform/core/Signal.h"
#include <QList>
#include <QString>
#include <memory>

struct LocalNotification {
    QString alert;
    QString title;
    QString body;
    QString payload;  // text handed back when the notification is selected
};

class LocalNotifications {
public:
    enum class Authorisation { NotDetermined, Authorised, Denied };
    virtual ~LocalNotifications() = default;

    virtual bool isSupported() const = 0;
    virtual Authorisation authorisationStatus() const = 0;
    virtual void requestAuthorisation() = 0;
    virtual void notify(const LocalNotification& n) = 0;

    // A notification arrived (foreground true while the application is in front).
    Signal<const LocalNotification&, bool> notificationReceived;
    // The user selected a notification.
    Signal<const LocalNotification&, bool> notificationSelected;
    Signal<const QString&, const LocalNotification&> actionSelected;  // action id, notification
    Signal<const QString&> groupSelected;                            // group id
    Signal<Authorisation> authorisationChanged;

    // The service in use; the desktop one unless set.
    static LocalNotifications* instance();
    static void setInstance(std::unique_ptr<LocalNotifications> service);
};

class DesktopLocalNotifications : public LocalNotifications {
public:
    bool isSupported() const override { return false; }
    Authorisation authorisationStatus() const override { return Authorisation::Denied; }
    void requestAuthorisation() override {}
    void notify(const LocalNotification&) override {}
};

class RecordingLocalNotifications : public LocalNotifications {
public:
    bool isSupported() const override { return true; }
    Authorisation authorisationStatus() const override { return authorisation; }
    void requestAuthorisation() override { ++authorisationRequests; }
    void notify(const LocalNotification& n) override { posted.append(n); }

    Authorisation authorisation = Authorisation::Authorised;
    int authorisationRequests = 0;
    QList<LocalNotification> posted;
};
