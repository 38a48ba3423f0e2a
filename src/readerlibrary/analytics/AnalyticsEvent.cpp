/*
 * Builds usage records as attribute maps and hands them to up to two receivers, the cloud proxy
 * and the device's analytics service. The public event calls gather their attributes, often from a
 * page description, and end in logEvent(), which cleans the values, adds the time and tests each
 * receiver separately. startSession() and endSession() manage the sessions of both, sharing state
 * through AP and the variables below. Events reach the cloud only between those two calls, because
 * logEvent() needs the session that startSession() stores.
 */
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "platform/core/Log.h"
#include "platform/device/UsageAnalyticsService.h"
#include "readerlibrary/analytics/AmazonAnalyticsRequestBody.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/DeviceId.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kTag = QStringLiteral("AnalyticsEvent");
// A plain function pointer, so a provider cannot be a capturing lambda; null means that no
// position is known.
std::optional<std::pair<double, double>> (*g_position)() = nullptr;
// Keeps repeated activations from starting the device service again; endSession() clears it.
bool g_flurryRunning = false;
// Handle of the one-time wait for a device id; 0 means that nothing is waiting.
int g_idListener = 0;

QString orUndefined(const std::optional<QString>& v) { return v ? *v : QStringLiteral("undefined"); }

// The shared "IssuePage" attribute: issue|version|section|page|detail.
QString issuePage(const AnalyticsPage& p, const QString& detail) {
    // Empty parts keep their place: issue "May" without a version, section "News", page 3 and
    // detail "clip" give "May||News|3|clip".
    return QStringList{p.issueName, p.currentVersion, p.sectionName, QString::number(p.pageInSection), detail}.join('|');
}

QVariantMap pageAttributes(const AnalyticsPage& p, const QString& detail) {
    return {{QStringLiteral("pubguid"), p.pubguid},
            {QStringLiteral("Issue"), p.issueName},
            {QStringLiteral("Page"), p.pageInSection},
            {QStringLiteral("IssuePage"), issuePage(p, detail)}};
}

// Null when the service is unsupported or no key is configured. Callers ask anew each time, so
// they follow a change of the configuration.
UsageAnalyticsService* flurry() {
    auto* s = UsageAnalyticsService::current();
    return s->isSupported() && !AP::i()->flurryId.isEmpty() ? s : nullptr;
}

bool cloudEnabled() { return !AP::i()->amazonAnalyticsAppId.isEmpty(); }
}  // namespace

// "goto:12:3" gives "12" and "goto:" gives an empty text; only a target without a colon gives
// "undefined".
QString AnalyticsEvent::goToPageOf(const QString& target) {
    const int colon = target.indexOf(':');
    if (colon < 0) return QStringLiteral("undefined");
    return target.mid(colon + 1).section(':', 0, 0);
}

QVariantMap AnalyticsEvent::cleanAttributes(const QVariantMap& attributes) {
    QVariantMap out;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        // A null value is written out as the word "null", so its key stays in the record with
        // visible text.
        QString text = it.value().isNull() ? QStringLiteral("null") : it.value().toString();
        const int semicolon = text.indexOf(';');
        // Later semicolons stay: "a;b;c" becomes "a b;c".
        if (semicolon >= 0) text[semicolon] = ' ';
        out.insert(it.key(), text);
    }
    return out;
}

void AnalyticsEvent::logEvent(const QString& eventType, QVariantMap attributes) {
    attributes = cleanAttributes(attributes);
    // Added after the cleaning, so the device service receives it as a number, while the cloud
    // record turns it into text like its other attributes.
    attributes.insert(QStringLiteral("epochts"), QDateTime::currentMSecsSinceEpoch());
    // The default log names the event; its attributes (among them the device
    // identifier) only on the debug level.
    Log::info(kTag, eventType);
    Log::debug(kTag, eventType + QStringLiteral(" ") +
                         QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(attributes)).toJson(QJsonDocument::Compact)));
    AP* ap = AP::i();
    if (cloudEnabled() && ap->amazonAnalyticsSession)
        AmazonAnayticsRequest::send(AmazonAnalyticsRequestBody(eventType, attributes, ap->amazonAnalyticsSession));
    if (auto* service = flurry()) {
        // Added only after the cloud record was built, so this id goes to the device service
        // alone; the cloud record carries its own session object.
        attributes.insert(QStringLiteral("Sessionid"), ap->flurrySessionId);
        service->logEvent(eventType, attributes);
    }
}

// The orientation argument becomes the last part of IssuePage, while PageOrientation is read from
// the app's display mode.
void AnalyticsEvent::pageViewed(const AnalyticsPage& page, qint64 duration, const QString& orientation) {
    QVariantMap a = pageAttributes(page, orientation);
    a.insert(QStringLiteral("duration"), duration);
    a.insert(QStringLiteral("PageOrientation"), AP::i()->displayMode.get());
    logEvent(QStringLiteral("PAGE_VIEWED"), a);
}

void AnalyticsEvent::issueDownload(const PublicationModel& issue) {
    // The provider is asked anew for each download. The fallback 500 lies outside the ranges of
    // latitude (90) and longitude (180), so it cannot pass for a real place.
    const auto pos = g_position ? g_position() : std::nullopt;
    logEvent(QStringLiteral("ISSUE_DOWNLOAD"),
             {{QStringLiteral("pubguid"), issue.guid()},
              {QStringLiteral("Issue"), issue.name()},
              {QStringLiteral("AppVersion"), AP::i()->appVersion},
              {QStringLiteral("Latitude"), pos ? pos->first : 500.0},
              {QStringLiteral("Longitude"), pos ? pos->second : 500.0},
              {QStringLiteral("UserID"), orUndefined(DeviceId::id())}});
}

// The page number goes under FromPage here, so the map is built by hand instead of with
// pageAttributes(). IssuePage keeps the whole target, GoToPage only its extracted part.
void AnalyticsEvent::gotoClick(const AnalyticsPage& page, const QString& target) {
    logEvent(QStringLiteral("GOTO_CLICK"), {{QStringLiteral("pubguid"), page.pubguid},
                                            {QStringLiteral("Issue"), page.issueName},
                                            {QStringLiteral("FromPage"), page.pageInSection},
                                            {QStringLiteral("GoToPage"), goToPageOf(target)},
                                            {QStringLiteral("IssuePage"), issuePage(page, target)}});
}

void AnalyticsEvent::emailClick(const AnalyticsPage& page, const QString& address) {
    QVariantMap a = pageAttributes(page, address);
    a.insert(QStringLiteral("EmailAddress"), address);
    logEvent(QStringLiteral("EMAIL_CLICK"), a);
}

void AnalyticsEvent::audioPlayed(const AnalyticsPage& page, const QString& soundName, qint64 duration) {
    QVariantMap a = pageAttributes(page, soundName);
    // Replaces the value set by pageAttributes(), so it must come after that call; IssuePage still
    // holds the number within the section.
    a.insert(QStringLiteral("Page"), page.pageInPub);  // the number in the whole issue here
    a.insert(QStringLiteral("AudioName"), soundName);
    a.insert(QStringLiteral("duration"), duration);
    logEvent(QStringLiteral("AUDIO_PLAYED"), a);
}

void AnalyticsEvent::urlClick(const AnalyticsPage& page, const QString& address) {
    QVariantMap a = pageAttributes(page, address);
    a.insert(QStringLiteral("URL"), address);
    logEvent(QStringLiteral("URL_CLICK"), a);
}

void AnalyticsEvent::bookshelfIssueSelected(const PublicationModel& issue) {
    logEvent(QStringLiteral("BOOKSHELF_ISSUE_SELECTED"),
             {{QStringLiteral("Issue"), issue.name()}, {QStringLiteral("pubguid"), issue.guid()}});
}

// A null pointer records nothing.
void AnalyticsEvent::bookshelfIssueSelected(const std::shared_ptr<PublicationModel>& issue) {
    if (issue) bookshelfIssueSelected(*issue);
}

// The position is reported twice, as duration and as playtime inside mdata; the playing time is
// ignored. Issue "May", page 3, asset "clip" and position 1500 give
// "pubname::May|pagenumber::3|vidname::clip|playtime::1500".
void AnalyticsEvent::videoForceMarkup(const AnalyticsMarkup& markup, qint64 position, qint64 /*playingTime*/) {
    // One arg() call: a "%2" inside a name must stay text, not take the next value.
    const QString mdata = QStringLiteral("pubname::%1|pagenumber::%2|vidname::%3|playtime::%4")
                              .arg(markup.page.issueName, QString::number(markup.page.pageInSection),
                                   markup.assetName, QString::number(position));
    logEvent(QStringLiteral("VIDEO_FORCEMARKUP"), {{QStringLiteral("duration"), position},
                                                   {QStringLiteral("pubguid"), markup.page.pubguid},
                                                   {QStringLiteral("mdata"), mdata}});
}

void AnalyticsEvent::videoPlayed(const AnalyticsMarkup& markup, qint64 duration) {
    QVariantMap a = pageAttributes(markup.page, markup.assetName);
    a.insert(QStringLiteral("duration"), duration);
    a.insert(QStringLiteral("VideoName"), markup.assetName);
    logEvent(QStringLiteral("VIDEO_PLAYED"), a);
}

void AnalyticsEvent::slideShowLoaded(const AnalyticsPage& page, const QString& slideshowName, qint64 duration) {
    QVariantMap a = pageAttributes(page, slideshowName);
    a.insert(QStringLiteral("duration"), duration);
    a.insert(QStringLiteral("Slide_Show"), slideshowName);
    logEvent(QStringLiteral("SLIDE_SHOW"), a);
}

void AnalyticsEvent::pushUrlVisited(int messageId) {
    logEvent(QStringLiteral("PUSH_URL_VISITED"), {{QStringLiteral("message_id"), messageId}});
}

void AnalyticsEvent::pushGoto(int messageId, bool success) {
    logEvent(QStringLiteral("PUSH_GOTO"), {{QStringLiteral("message_id"), messageId},
                                           {QStringLiteral("success"), success ? "true" : "false"}});
}

// The fixed detail "textview" fills the last part of IssuePage, where pageViewed() puts the
// orientation.
void AnalyticsEvent::pageTextViewed(const AnalyticsPage& page, qint64 duration) {
    QVariantMap a = pageAttributes(page, QStringLiteral("textview"));
    a.insert(QStringLiteral("duration"), duration);
    logEvent(QStringLiteral("PAGE_TEXT_VIEWED"), a);
}

void AnalyticsEvent::htmlClicked(const AnalyticsMarkup& markup) {
    QVariantMap a = pageAttributes(markup.page, markup.assetName);
    a.insert(QStringLiteral("HTML"), markup.htmlUrl);
    logEvent(QStringLiteral("HTML_CLICK"), a);
}

void AnalyticsEvent::setPositionProvider(std::optional<std::pair<double, double>> (*provider)()) {
    g_position = provider;
}

void AnalyticsEvent::startSession() {
    AP* ap = AP::i();
    if (auto* service = flurry()) {
        // The service is started and told version and user only once per running session; the id
        // below is renewed on each call.
        if (!g_flurryRunning) {
            service->startSession(ap->flurryId);
            service->setVersion(ap->appVersion);
            if (const auto id = DeviceId::id()) {
                service->setUserId(*id);
            } else if (!g_idListener) {
                // The device id may arrive later. The handle test above keeps a second wait from
                // being added when sessions end and start again before that.
                g_idListener = DeviceId::idChanged().addOnce([] {
                    // Cleared first because the listener has now been used up. The service is
                    // looked up again, since this runs later and the configuration may have
                    // changed.
                    g_idListener = 0;
                    if (auto* s = flurry()) s->setUserId(DeviceId::id().value_or(QString()));
                });
            }
        }
        g_flurryRunning = true;
        ap->flurrySessionId = AmazonAnalyticsSession::newId();
    }
    // An existing cloud session is kept. The start record goes straight to send(), so it carries
    // no epochts and does not reach the device service; the session is stored first because the
    // record takes its id and start time from it.
    if (cloudEnabled() && !ap->amazonAnalyticsSession) {
        ap->amazonAnalyticsSession = std::make_shared<AmazonAnalyticsSession>();
        AmazonAnayticsRequest::send(
            AmazonAnalyticsRequestBody(AmazonAnalyticsSession::SYSTEM_START, {}, ap->amazonAnalyticsSession));
    }
}

void AnalyticsEvent::endSession() {
    AP* ap = AP::i();
    if (auto* service = flurry()) {
        service->endSession();
        ap->flurrySessionId.clear();
        g_flurryRunning = false;
    }
    if (cloudEnabled() && ap->amazonAnalyticsSession) {
        // The stop record needs the session's id, so it is sent before the reset. send() builds
        // its JSON before returning and does not need the session afterwards. A second call finds
        // no session and sends nothing.
        AmazonAnayticsRequest::send(
            AmazonAnalyticsRequestBody(AmazonAnalyticsSession::SYSTEM_STOP, {}, ap->amazonAnalyticsSession));
        ap->amazonAnalyticsSession.reset();
    }
}

// Clears the state without sending a stop record or ending the device service's session.
void AnalyticsEvent::resetForTests() {
    g_position = nullptr;
    g_flurryRunning = false;
    // The listener is removed while its handle is still known; otherwise it could fire after the
    // reset.
    if (g_idListener) DeviceId::idChanged().remove(g_idListener);
    g_idListener = 0;
    AP::i()->amazonAnalyticsSession.reset();
    AP::i()->flurrySessionId.clear();
}
