#pragma once
// Tells the publication server that a download has started or finished:
// one GET of AP::incrementDownloadUrl with the issue, device, application,
// zone and position as query parameters. Sent and forgotten: the answer is
// only logged.
#include <QPointF>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class PublicationModel;

class IncrementDownLoadCount {
public:
    // Where the device is: the zone it is in ("" for none) and the last known
    // position (none: both coordinates are reported as 500).
    struct ZoneFix {
        QString zoneId;
        std::optional<QPointF> position;   // x: latitude, y: longitude
    };
    // autoDownload: the download was started by the reader, not the user;
    // fix: where the device is now (the download queue keeps it from the
    // zone manager's reports).
    static void incrementCount(const std::shared_ptr<PublicationModel>& pub, bool autoDownload = false,
                               const ZoneFix& fix = {});

    // The query parameters of a report for the issue, as sent now.
    static QUrlQuery parameters(const PublicationModel& pub, bool autoDownload = false,
                                const ZoneFix& fix = {});
};
