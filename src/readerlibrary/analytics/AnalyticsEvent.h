#pragma once
// Usage analytics: one static call per kind of usage record. Each record goes
// to the cloud analytics service (through its proxy, while a session exists
// and an application id is configured) and to the device's usage-analytics
// service (where supported and a key is configured). The shell opens the
// sessions on every activation and ends them 5000 ms after a deactivation.
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class PublicationModel;

// What a record says about the page it concerns; the viewer fills it from
// its issue and page models.
struct AnalyticsPage {
    QString pubguid;         // guid of the issue's catalogue record
    QString issueName;
    QString currentVersion;  // empty when the issue has no versions
    QString sectionName;     // the issue's current section
    int pageInSection = 0;
    int pageInPub = 0;
};

// A markup of a page, as usage records name it.
struct AnalyticsMarkup {
    AnalyticsPage page;
    QString assetName;
    QString htmlUrl;  // the markup's HTML file for the current orientation
};

class AnalyticsEvent {
public:
    AnalyticsEvent() = delete;

    static void pageViewed(const AnalyticsPage& page, qint64 duration, const QString& orientation);
    static void issueDownload(const PublicationModel& issue);
    static void gotoClick(const AnalyticsPage& page, const QString& target);
    static void emailClick(const AnalyticsPage& page, const QString& address);
    static void audioPlayed(const AnalyticsPage& page, const QString& soundName, qint64 duration);
    static void urlClick(const AnalyticsPage& page, const QString& address);
    static void bookshelfIssueSelected(const PublicationModel& issue);
    static void bookshelfIssueSelected(const std::shared_ptr<PublicationModel>& issue);
    static void videoForceMarkup(const AnalyticsMarkup& markup, qint64 position, qint64 playingTime);
    static void videoPlayed(const AnalyticsMarkup& markup, qint64 duration);
    static void slideShowLoaded(const AnalyticsPage& page, const QString& slideshowName, qint64 duration);
    static void pushUrlVisited(int messageId);
    static void pushGoto(int messageId, bool success);
    static void pageTextViewed(const AnalyticsPage& page, qint64 duration);
    static void htmlClicked(const AnalyticsMarkup& markup);

    // Session start: run by the shell on every activation once the app
    // properties are set. A running usage-analytics session goes on with a
    // new session id; a cloud session is made (and announced) only when none exists.
    static void startSession();
    // An activation cancelled a pending end: the same as startSession().
    static void resumeSession() { startSession(); }
    // Session end, run by the shell 5000 ms after a deactivation.
    static void endSession();

    // The last known position (latitude, longitude) for download records;
    // without one they carry 500 and 500.
    static void setPositionProvider(std::optional<std::pair<double, double>> (*provider)());

    // The part of a go-to target after its first ":" up to the next ":".
    static QString goToPageOf(const QString& target);
    // Values as records carry them: text, the first ";" turned into a blank.
    static QVariantMap cleanAttributes(const QVariantMap& attributes);

    static void resetForTests();

private:
    static void logEvent(const QString& eventType, QVariantMap attributes);
};
