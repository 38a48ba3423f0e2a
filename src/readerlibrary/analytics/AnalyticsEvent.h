#pragma once
// Usage analytics, one static call per usage event. The shell opens the
// analytics sessions on every activation and ends them after a deactivation.
//
// For now every call only writes its log line under "[AnalyticsEvent]"; the
// services behind it (the usage-analytics SDK and the cloud proxy) are added
// with the analytics subsystem, keeping these names.
#include <QString>
#include <memory>

class PublicationModel;

class AnalyticsEvent {
public:
    AnalyticsEvent() = delete;

    // Session start: the shell calls it once the app properties are set.
    static void startSession();
    // A pending session end was cancelled by an activation: the sessions go on.
    static void resumeSession();
    // Session end, 5000 ms after a deactivation.
    static void endSession();

    // The user chose an issue to read.
    static void bookshelfIssueSelected(const std::shared_ptr<PublicationModel>& pub);
};
