// Fuzz entries of the smaller answers and files the reader reads from
// outside: the cover preview manifest, localized strings, the showcase's
// advertisement, the zone list, push messages, the update descriptor and the
// Content-Range of ranged answers.
#include "ReaderFuzzEntries.h"
#include "FuzzSupport.h"

#include "platform/core/ContentRange.h"
#include "platform/ui/ResourceManager.h"
#include "readerlibrary/pubstore/pubDetails/Preview.h"
#include "readerlibrary/pubstore/views/Showcase.h"
#include "readerlibrary/zones/FolarioZone.h"
#include "readerlibrary/zones/FolarioZoneManager.h"
#include "readerlibrary/push/GCMService.h"
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "readerlibrary/utils/updater/NativeUpdater.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

// Each density class is parsed separately with a fresh list and flag, so nothing left from the
// previous pass can hide or cause a fault. A refused manifest must leave the list empty, and the
// loop then goes on, since another class may still be read.
int previewManifestFuzzOne(const uint8_t* data, size_t size) {
    const QByteArray xml = bytesOf(data, size);
    const QString base = QStringLiteral("http://127.0.0.1:1/content/issue/");
    for (int dpiClass : {160, 320, 480}) {
        bool rightToLeft = false;
        QStringList pictures;
        if (!Preview::parseManifest(xml, base, dpiClass, &rightToLeft, &pictures)) {
            if (!pictures.isEmpty()) fault("pictures from an unreadable preview manifest");
            continue;
        }
        if (pictures.size() > Preview::MAX_PICTURES) fault("more preview pictures than MAX_PICTURES");
        for (const QString& p : pictures) {
            // The prefix test alone is not enough: base followed by "%2e%2e/other" passes it, yet
            // the decoded path "/content/issue/../other" cleans to "/content/other" and is caught
            // by the test below.
            if (!p.startsWith(base)) fault("a preview picture outside the issue's address");
            // What the host sees: the path decoded, then its dot segments resolved.
            const QString path = QDir::cleanPath(QUrl::fromPercentEncoding(QUrl(p).path(QUrl::FullyEncoded).toUtf8()));
            // cleanPath drops a trailing slash, so a picture address equal to base becomes
            // "/content/issue" and needs its own comparison. The slash in the prefix keeps a
            // sibling such as "/content/issue2" from passing.
            if (path != QLatin1String("/content/issue") && !path.startsWith(QLatin1String("/content/issue/")))
                fault("a preview picture that leaves the issue's address");
        }
    }
    return 0;
}

int localizedStringsFuzzOne(const uint8_t* data, size_t size) {
    // fromUtf8 replaces invalid sequences instead of failing, so any bytes reach both parsers as
    // the same text. Their results are dropped: the entry only finds inputs on which a parser
    // crashes or does not return.
    const QString text = QString::fromUtf8(bytesOf(data, size));
    // Both readers of strings texts: the application's properties files and
    // the publisher's strings files.
    (void)ResourceManager::parseProperties(text);
    (void)AppPropsLocalization::parseStrings(text);
    return 0;
}

int showcaseAdFuzzOne(const uint8_t* data, size_t size) {
    // A marker text instead of an empty one shows whether a failed parse wrote to its outputs,
    // even if all it wrote was an empty string.
    QString image = QStringLiteral("untouched"), link = QStringLiteral("untouched");
    const bool ok = Showcase::parseAdDocument(bytesOf(data, size), &image, &link);
    if (!ok && (image != QLatin1String("untouched") || link != QLatin1String("untouched")))
        fault("an unreadable advertisement changed the banner");
    // Empty texts pass here; only white space left at either end of an accepted image or link is a
    // fault.
    if (ok && (image != image.trimmed() || link != link.trimmed())) fault("advertisement texts not trimmed");
    return 0;
}

int zoneListFuzzOne(const uint8_t* data, size_t size) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytesOf(data, size), &error);
    // zonesOf takes a map, so input that is not JSON, or whose top level is an array, ends here
    // without being a fault.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return 0;
    const auto zones = FolarioZoneManager::zonesOf(doc.object().toVariantMap());
    if (zones.size() > FolarioZoneManager::MAX_ZONES) fault("more zones than MAX_ZONES");
    for (const auto& zone : zones) {
        // Has to stay ahead of the calls below, which dereference the zone.
        if (!zone) fault("a null zone");
        (void)zone->identifier();
        (void)zone->markupGroup();
        (void)zone->toString();
        (void)FolarioZoneManager::proximityRank(zone->minimumProximity);
        // Measured against one fixed point. NaN is tolerated only when a coordinate is itself not
        // finite; any finite pair, even a latitude of 1000, must give a number, though an infinite
        // result would pass.
        const double d = FolarioZoneManager::distanceMetres(zone->latitude, zone->longitude, 47.0, 8.0);
        if (std::isfinite(zone->latitude) && std::isfinite(zone->longitude) && std::isnan(d))
            fault("no distance to a zone with a finite position");
    }
    return 0;
}

int pushMessageFuzzOne(const uint8_t* data, size_t size) {
    const QString info = QString::fromUtf8(bytesOf(data, size));
    // The input is the value of the single key "info", not the whole message, so the fuzzer spends
    // its bytes on the link text.
    const auto link = GCMService::linkOf({{QStringLiteral("info"), info}});
    if (link && link->code.isEmpty()) fault("a pushed link without a code");
    // Does not depend on the input: an empty message must give no link.
    if (GCMService::linkOf({})) fault("a pushed link from a message without info");
    return 0;
}

int updateFeedFuzzOne(const uint8_t* data, size_t size) {
    QString error;
    // The two outcomes are checked apart: a refusal must fill error, while an accepted descriptor
    // must name a version before a URL is chosen from it.
    const auto descriptor = NativeUpdater::parseDescriptor(bytesOf(data, size), &error);
    if (!descriptor) {
        if (error.isEmpty()) fault("an unreadable update descriptor without a reason");
        return 0;
    }
    if (descriptor->versionNumber.isEmpty()) fault("an update descriptor without a version");
    (void)NativeUpdater::chooseUrl(*descriptor);
    return 0;
}

int contentRangeFuzzOne(const uint8_t* data, size_t size) {
    const auto range = ContentRange::parse(bytesOf(data, size));
    if (!range) return 0;
    // Both ends are inclusive, so first 5 and last 5 is a valid range, while first 5 and last 4
    // faults. A refused header value has already returned above.
    if (range->first < 0 || range->last < range->first) fault("a range that ends before it starts");
    // -1 is the one negative total let through.
    if (range->total < -1) fault("a range with a negative total");
    return 0;
}
