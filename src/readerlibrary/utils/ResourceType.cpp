/*
 * Builds the address, storage folder and ETag key of each replaceable resource from the settings
 * in AP and the runtime's languages. The four constants are told apart by their text alone, and
 * getUrl() treats whatever is left after three comparisons as the publication list.
 */
#include "readerlibrary/utils/ResourceType.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/AP.h"
#include <QDir>
#include <QUrlQuery>

const ResourceType ResourceType::Help{QStringLiteral("Help"), QStringLiteral("help"), true};
const ResourceType ResourceType::Homepage{QStringLiteral("Homepage"), QStringLiteral("homepage"), true};
const ResourceType ResourceType::AppProperties{QStringLiteral("AppProperties"), QStringLiteral("app_properties"), false};
const ResourceType ResourceType::Publist{QStringLiteral("Publist"), QStringLiteral("publists"), false};

namespace {
// The German archive needs both a first language containing "DE" in either letter case, such as
// "de-AT", and a German name that is set. Otherwise the English name is used.
QString helpArchiveName() {
    const AP* ap = AP::i();
    const QStringList langs = Runtime::languages();
    const bool german = !langs.isEmpty() && langs.first().toUpper().contains(QLatin1String("DE"));
    return german && !ap->helpPageZipGerman.isEmpty() ? ap->helpPageZipGerman : ap->helpPageZipEnglish;
}
}  // namespace

QString ResourceType::getUrl(const QString& user, const QString& password) const {
    const AP* ap = AP::i();
    if (*this == Help)
        return ap->usingAllEntities ? ap->host + QLatin1Char('/') + helpArchiveName() : ap->bxpluginPath + helpArchiveName();
    if (*this == Homepage)
        return ap->resourceBucketPath + QLatin1Char('/') + (ap->inDevMode() ? QStringLiteral("dev_") : QString()) +
               QStringLiteral("homepage.zip");
    if (*this == AppProperties) return ap->host + QStringLiteral("/properties");
    // Publist
    QUrlQuery q;
    // Values are encoded before QUrlQuery gets them, so that separators inside them survive:
    // "a&b+c" goes in as "a%26b%2Bc". QUrlQuery would leave a bare plus alone, and servers
    // commonly read that as a space.
    const auto add = [&q](const QString& k, const QString& v) {
        q.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
    };
    add(QStringLiteral("appID"), ap->appStoreID);
    add(QStringLiteral("isGoogle"), ap->googlePlayStoreID.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
    add(QStringLiteral("appVersion"), ap->appVersion);
    add(QStringLiteral("username"), user);
    add(QStringLiteral("password"), password);
    const QString script = ap->usingAllEntities ? ap->host + QStringLiteral("/publist/allEntities") : ap->loginScript;
    return script + QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
}

QString ResourceType::saveDirectoryPath() const { return Runtime::storagePath(m_folder); }

QString ResourceType::getSaveDirectory() const {
    const QString path = saveDirectoryPath();
    QDir().mkpath(path);
    return path;
}

// The text is part of the key, so changing a constant's text loses sight of the ETags stored
// before.
QString ResourceType::getEtagKey(const QString& user) const {
    return QStringLiteral("kEtag_") + text + (user.isEmpty() ? QString() : QLatin1Char('_') + user);
}
