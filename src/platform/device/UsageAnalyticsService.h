#pragma once
// The usage-analytics service of the device (an SDK on Android). This desktop
// has none: the desktop service reports that it is not supported and does
// nothing. Tests install a recording service.
#include <QString>
#include <QVariantMap>
#include <QStringList>
#include <memory>

class UsageAnalyticsService {
public:
    virtual ~UsageAnalyticsService() = default;
    virtual bool isSupported() const = 0;
    virtual void startSession(const QString& appKey) = 0;
    virtual void setVersion(const QString& version) = 0;
    virtual void setUserId(const QString& userId) = 0;
    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    virtual void endSession() = 0;

    // The service in use (the desktop one unless a test installed another).
    static UsageAnalyticsService* current();
    static void install(std::shared_ptr<UsageAnalyticsService> service);
};

class DesktopUsageAnalyticsService : public UsageAnalyticsService {
public:
    bool isSupported() const override { return false; }
    void startSession(const QString&) override {}
    void setVersion(const QString&) override {}
    void setUserId(const QString&) override {}
    void logEvent(const QString&, const QVariantMap&) override {}
    void endSession() override {}
};

// Keeps every call as a line, for tests.
class RecordingUsageAnalyticsService : public UsageAnalyticsService {
public:
    bool isSupported() const override { return true; }
    void startSession(const QString& appKey) override { calls << "start:" + appKey; }
    void setVersion(const QString& version) override { calls << "version:" + version; }
    void setUserId(const QString& userId) override { calls << "user:" + userId; }
    void logEvent(const QString& name, const QVariantMap& parameters) override {
        calls << "event:" + name;
        events << qMakePair(name, parameters);
    }
    void endSession() override { calls << "end"; }
    QStringList calls;
    QList<QPair<QString, QVariantMap>> events;
};
