/*
 * Turns one usage event into JSON and posts it to the analytics proxy. A record fixes its time and
 * flattens its attribute values to text when it is built, so toObject() only arranges what is
 * already stored. send() puts that object beside a client context gathered afresh from the app
 * settings, the device and the device id, and posts both to the endpoint base in force at that
 * moment. The answer is logged and has no other effect.
 */
#include "readerlibrary/analytics/AmazonAnalyticsRequestBody.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/device/SystemProperties.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/DeviceId.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kTag = QStringLiteral("AmazonAnalytics");
QString g_endpointBase;
}  // namespace

// The event time is taken here, not when the record is sent, and in the same text form as the
// session's start time.
AmazonAnalyticsRequestBody::AmazonAnalyticsRequestBody(QString eventType, const QVariantMap& attributes,
                                                       std::shared_ptr<AmazonAnalyticsSession> session)
    : m_eventType(std::move(eventType)),
      m_timestamp(AmazonAnalyticsSession::timestamp(QDateTime::currentDateTimeUtc())),
      m_session(std::move(session)) {
    // Numbers become text (3 turns into "3"); a value that QVariant cannot convert, such as a map,
    // becomes an empty string.
    for (auto it = attributes.begin(); it != attributes.end(); ++it) m_attributes.insert(it.key(), it.value().toString());
}

QJsonObject AmazonAnalyticsRequestBody::toObject() const {
    QJsonObject attributes;
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) attributes.insert(it.key(), it.value());
    // Without a session both keys stay in the record with empty text, so its shape does not
    // change.
    QJsonObject session{{"id", m_session ? m_session->id : QString()},
                        {"startTimestamp", m_session ? m_session->startTimestamp() : QString()}};
    QJsonObject event{{"eventType", m_eventType}, {"timestamp", m_timestamp}, {"version", m_version},
                      {"session", session},       {"attributes", attributes}, {"metrics", QJsonObject()}};
    return QJsonObject{{"events", QJsonArray{event}}};
}

// Looked up on each call: while no override is set, a later change of the host in AP takes effect
// at once. Setting an empty base returns to that default.
QString AmazonAnayticsRequest::endpointBase() { return g_endpointBase.isEmpty() ? AP::i()->host : g_endpointBase; }

void AmazonAnayticsRequest::setEndpointBase(const QString& base) { g_endpointBase = base; }

QJsonObject AmazonAnayticsRequest::clientContext() {
    AP* ap = AP::i();
    QJsonObject client{{"app_title", ap->appName},
                       {"app_version_name", ap->appVersion},
                       {"app_version_code", ap->appVersion},
                       {"app_package_name", ap->appID}};
    // Without a device id the key is left out altogether rather than sent empty.
    if (const auto id = DeviceId::id()) client.insert("client_id", *id);
    const QString os = Runtime::osText();
    QJsonObject env;
    if (Runtime::isDesktop()) {
        // Desktop builds were made for macOS and Windows; this one also runs on
        // Linux, which is reported as such rather than as "windows".
        const QString platform = os.contains("Mac") ? QStringLiteral("macos")
                                 : os.contains("Linux", Qt::CaseInsensitive) ? QStringLiteral("linux")
                                                                             : QStringLiteral("windows");
        env = {{"platform", platform}, {"model", ""}, {"make", ""},
               {"platform_version", os}};
    } else {
        env = {{"platform", SystemProperties::get(SystemProperties::OS_NAME)},
               {"model", SystemProperties::get(SystemProperties::MODEL)},
               {"make", SystemProperties::get(SystemProperties::MANUFACTURER)},
               {"platform_version", SystemProperties::get(SystemProperties::OS_VERSION)}};
    }
    env.insert("locale", ap->currentUserLanguage);
    return QJsonObject{{"client", client},
                       {"custom", QJsonObject()},
                       {"env", env},
                       {"services", QJsonObject{{"mobile_analytics", QJsonObject{{"app_id", ap->amazonAnalyticsAppId}}}}}};
}

void AmazonAnayticsRequest::send(const AmazonAnalyticsRequestBody& record) {
    const QJsonObject body{{"payload", record.toObject()}, {"client_context", clientContext()}};
    QString base = endpointBase();
    while (base.endsWith('/')) base.chop(1);
    // The request must outlive this call, so it lives on the heap and is released in its own
    // finished handler. deleteLater() is used there because the object is still emitting the
    // signal. The handler is connected before post(), so an early finish is not missed.
    auto* request = new HttpRequest;
    QObject::connect(request, &HttpRequest::finished, request, [request](const HttpResult& r) {
        Log::info(kTag, QStringLiteral("proxy answered %1 %2").arg(r.status).arg(r.errorText));
        request->deleteLater();
    });
    request->post(QUrl(base + QStringLiteral("/prod/AnalyticsProxy")),
                  QJsonDocument(body).toJson(QJsonDocument::Compact),
                  {{"Content-Type", "application/json"}});
}
