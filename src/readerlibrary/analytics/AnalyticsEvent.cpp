#include "analytics/AnalyticsEvent.h"
#include "Log.h"

namespace {
const QString TAG = QStringLiteral("AnalyticsEvent");
}

void AnalyticsEvent::startSession() { Log::info(TAG, QStringLiteral("startSession")); }
void AnalyticsEvent::resumeSession() { Log::info(TAG, QStringLiteral("resumeSession")); }
void AnalyticsEvent::endSession() { Log::info(TAG, QStringLiteral("endSession")); }

void AnalyticsEvent::bookshelfIssueSelected(const std::shared_ptr<PublicationModel>& pub) {
    Log::info(TAG, QStringLiteral("bookshelfIssueSelected %1").arg(pub ? QStringLiteral("[PublicationModel]") : QStringLiteral("null")));
}
