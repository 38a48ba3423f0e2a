/*
 * Builds a report of one issue's download state and sends it as a GET request that no caller waits
 * for. incrementCount() takes the configured address, appends what parameters() collects from the
 * issue, the application settings and the given position, and starts the request. The request
 * deletes itself after its end; the XML answer only decides between an info and a warning line in
 * the log.
 */
#include "readerlibrary/download/IncrementDownLoadCount.h"
#include <QCoreApplication>
#include <QDomDocument>
#include <QUrl>
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/XmlLimits.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/DeviceId.h"

namespace {
const QString kTag = QStringLiteral("IncrementDownLoadCount");
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

QUrlQuery IncrementDownLoadCount::parameters(const PublicationModel& pub, bool autoDownload,
                                             const ZoneFix& fix) {
    const AP* ap = AP::i();
    const bool android = C::isAndroid();
    const int percent = pub.percent_downloaded();

    QUrlQuery q;
    auto add = [&q](const QString& name, const QString& value) {
        // Values are escaped here because QUrlQuery leaves a plus sign as it is, and servers
        // commonly read that as a space: "a+b" goes out as "a%2Bb".
        q.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("products_id"), QString::number(pub.id()));
    add(QStringLiteral("reference"), DeviceId::id().value_or(QString()));
    add(QStringLiteral("percent_complete"), QString::number(percent));
    // Derived from the percentage alone, so the issue must already stand at 100 when the closing
    // report is built; 99 still reports false.
    add(QStringLiteral("completed"), boolText(percent == 100));
    add(QStringLiteral("newsstand_push"), QStringLiteral("false"));
    add(QStringLiteral("app_name"), ap->appName);
    add(QStringLiteral("app_version"), ap->appVersion);
    add(QStringLiteral("appID"), ap->appID);
    add(QStringLiteral("device_name"), android ? ap->deviceName : QStringLiteral("desktop"));
    add(QStringLiteral("os_name"), ap->osNameAndVersion);
    add(QStringLiteral("isAndroidApp"), boolText(android));
    add(QStringLiteral("auto_download"), boolText(autoDownload));
    add(QStringLiteral("zone_id"), fix.zoneId);
    // Twelve significant digits keep a value such as 52.3702157 whole, where the default of six
    // would send 52.3702.
    add(QStringLiteral("latitude"), fix.position ? QString::number(fix.position->x(), 'g', 12) : QStringLiteral("500"));
    add(QStringLiteral("longitude"), fix.position ? QString::number(fix.position->y(), 'g', 12) : QStringLiteral("500"));
    return q;
}

void IncrementDownLoadCount::incrementCount(const std::shared_ptr<PublicationModel>& pub, bool autoDownload,
                                            const ZoneFix& fix) {
    if (!pub) return;
    QUrl url(AP::i()->incrementDownloadUrl);
    if (!url.isValid() || url.isEmpty()) {
        Log::warn(kTag, QStringLiteral("No download-count address; report not sent"));
        return;
    }
    // Starting from the address's own query keeps parameters it already carries.
    QUrlQuery query(url);
    for (const auto& item : parameters(*pub, autoDownload, fix).queryItems(QUrl::FullyEncoded))
        query.addQueryItem(item.first, item.second);
    url.setQuery(query);

    // No caller holds the request, so the application object is its parent and the finished
    // handler frees it.
    auto* request = new HttpRequest(QCoreApplication::instance());
    request->setIdleTimeout(30000);
    request->setMaxBodySize(1024 * 1024);
    QObject::connect(request, &HttpRequest::responseStatus, request,
                     [](int status, const HttpHeaders&) { Log::info(kTag, QStringLiteral("HTTP status %1").arg(status)); });
    QObject::connect(request, &HttpRequest::finished, request, [request](const HttpResult& result) {
        request->deleteLater();
        if (result.failure != HttpResult::Failure::None) {
            Log::warn(kTag, QStringLiteral("Download report failed: %1").arg(result.errorText));
            return;
        }
        QDomDocument doc;
        const bool readable = XmlLimits::depthWithin(result.body) && doc.setContent(result.body);
        // An unreadable body leaves a null element, whose attributes are empty, so it ends in the
        // warning below.
        const QDomElement root = readable ? doc.documentElement() : QDomElement();
        if (root.attribute(QStringLiteral("success")) == QLatin1String("true"))
            Log::info(kTag, QStringLiteral("Sent download stats to pub server"));
        else
            Log::warn(kTag, QStringLiteral("Error Incrementing Download Count:") + root.attribute(QStringLiteral("error")));
    });
    request->get(url);
}
