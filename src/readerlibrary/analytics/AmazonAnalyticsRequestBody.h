#pragma once
// One record for the cloud analytics service, in its event format.
#include "readerlibrary/analytics/AmazonAnalyticsSession.h"
#include <QJsonObject>
#include <QMap>
#include <QVariantMap>
#include <memory>

class AmazonAnalyticsRequestBody {
public:
    AmazonAnalyticsRequestBody(QString eventType, const QVariantMap& attributes,
                               std::shared_ptr<AmazonAnalyticsSession> session);
    // {"events":[{eventType, timestamp, version, session{id,startTimestamp}, attributes, metrics}]}
    QJsonObject toObject() const;

private:
    QString m_eventType;
    QString m_timestamp;
    QString m_version = QStringLiteral("v2.0");
    std::shared_ptr<AmazonAnalyticsSession> m_session;
    QMap<QString, QString> m_attributes;
};

// Sends records to the analytics proxy ("<endpoint base>/prod/AnalyticsProxy").
class AmazonAnayticsRequest {
public:
    static void send(const AmazonAnalyticsRequestBody& record);
    // The proxy's base address (scheme and host); by default the publication
    // server's host. A setting so that a deployment can name its own proxy.
    static QString endpointBase();
    static void setEndpointBase(const QString& base);
    static QJsonObject clientContext();
};
