/*
 * Supplies session ids and the UTC text form of session times.
 */
#include "readerlibrary/analytics/AmazonAnalyticsSession.h"
#include <QUuid>

// Start and end begin equal, so duration() is 0 until endSession() moves the end.
AmazonAnalyticsSession::AmazonAnalyticsSession()
    : id(newId()), m_start(QDateTime::currentDateTimeUtc()), m_end(m_start) {}

QString AmazonAnalyticsSession::startTimestamp() const { return timestamp(m_start); }
QString AmazonAnalyticsSession::endTimestamp() const { return timestamp(m_end); }

QString AmazonAnalyticsSession::timestamp(const QDateTime& t) {
    // The quoted Z is literal text, so toUTC() must come first.
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss.zzz'Z'"));
}

QString AmazonAnalyticsSession::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
