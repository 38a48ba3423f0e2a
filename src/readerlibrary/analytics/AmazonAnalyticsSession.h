#pragma once
// One session of the cloud analytics service.
#include <QDateTime>
#include <QString>

class AmazonAnalyticsSession {
public:
    static inline const QString SESSION_START = QStringLiteral("_session.start");
    static inline const QString SESSION_STOP = QStringLiteral("_session.stop");
    static inline const QString SYSTEM_START = QStringLiteral("_system.start");
    static inline const QString SYSTEM_STOP = QStringLiteral("_system.stop");

    AmazonAnalyticsSession();

    QString id;
    QString startTimestamp() const;
    QString endTimestamp() const;
    qint64 duration() const { return m_start.msecsTo(m_end); }
    void endSession() { m_end = QDateTime::currentDateTimeUtc(); }

    // The timestamp form of the cloud records: 20260131T09:05:07.042Z (UTC).
    static QString timestamp(const QDateTime& t);
    // A fresh identifier: upper-case hex in 8-4-4-4-12 groups.
    static QString newId();

private:
    QDateTime m_start;
    QDateTime m_end;
};
