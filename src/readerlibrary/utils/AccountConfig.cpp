/*
 * Turns the text of Account.xml into field values on AP and keeps the last login in a local store.
 * AP::accountConfig() sets the device-dependent values first and has the file read later from the
 * event loop; AccountConfig::apply() then parses it and assigns the fields in numbered steps. The
 * order carries meaning: later steps read what earlier ones wrote, such as the host, the colours
 * and the default login, and some lines overrule values set just above them. The LastLoginStore
 * functions work on one named LocalStore, and passwords are written to it through putPassword()
 * alone.
 */
#include "readerlibrary/utils/AccountConfig.h"
#include <QRegularExpression>
#include "platform/core/XmlLimits.h"

#include "platform/core/FileOps.h"
#include "platform/core/HttpRequest.h"
#include "platform/device/LocalNotifications.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "platform/ui/StyleManager.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/ManifestKey.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {
const QString kTag = QStringLiteral("AP");
// Read in step 6 of AccountConfig::apply(), so setShareSheetSupported() has to run before the
// account file is applied to have an effect on that pass.
bool g_shareSheetSupported = false;

// The settings of one account file: child elements of the root by name.
class AccountXml {
public:
    explicit AccountXml(const QDomElement& root) : m_root(root) {}

    // An empty element counts as present. With duplicates the first child of that name is used,
    // here and in text().
    bool present(const QString& name) const { return !m_root.firstChildElement(name).isNull(); }
    // The element's text; the empty text when it is missing.
    QString text(const QString& name) const { return m_root.firstChildElement(name).text(); }
    QString trimmed(const QString& name) const { return text(name).trimmed(); }
    bool flag(const QString& name) const { return text(name) == QLatin1String("true"); }
    // Accepts decimal text and hexadecimal integers with a 0x prefix: "2.5" gives 2.5 and "0x1F"
    // gives 31. Missing, empty or unparsable text gives 0, so a caller that must tell a missing
    // element from zero asks present() first.
    double number(const QString& name) const {
        const QString t = text(name).trimmed();
        bool ok = false;
        const double d = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? double(t.mid(2).toLongLong(&ok, 16))
                                                                                 : t.toDouble(&ok);
        return ok ? d : 0;
    }

private:
    QDomElement m_root;
};

// Leaves the field's default alone when the element is missing; a present element with text other
// than "true" switches it off.
void applyFlagIfPresent(const AccountXml& x, const QString& name, Bindable<bool>& field) {
    if (x.present(name)) field.set(x.flag(name));
}
void applyFlagIfPresent(const AccountXml& x, const QString& name, bool& field) {
    if (x.present(name)) field = x.flag(name);
}

// Deletes a folder of the storage directory, if it exists, in the background.
void removeStorageFolder(const QString& name, QObject* context) {
    const QString path = Runtime::storagePath(name);
    if (!QFileInfo(path).isDir()) return;
    FileOps::remove(path, context, [name](const FileResult& r) {
        if (!r.ok) Log::warn(kTag, QStringLiteral("could not delete %1: %2").arg(name, r.error));
    });
}

// The device-properties report of an Android system: "key=value" lines of
// the system properties file.
void readDeviceProperties(AP* ap, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    QHash<QString, QString> props;
    // At most 256 KiB are read, which bounds the memory used; a line cut at that limit is parsed
    // as far as it goes.
    for (const QByteArray& line : f.read(256 * 1024).split('\n')) {
        // The first "=" separates, so a value may hold more of them: "a=b=c" gives key "a" and
        // value "b=c".
        const int eq = int(line.indexOf('='));
        // The test eq > 0 drops lines without "=" and lines with an empty key. When a key occurs
        // twice, insert() keeps the later value.
        if (eq > 0 && !line.startsWith('#')) props.insert(QString::fromUtf8(line.left(eq).trimmed()), QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
    ap->applyDeviceProperties(QStringLiteral("Android"), props.value(QStringLiteral("ro.build.version.release")),
                              props.value(QStringLiteral("ro.product.brand")), props.value(QStringLiteral("ro.product.model")));
}

}  // namespace

Signal<AP*>& AccountConfig::applied() {
    static Signal<AP*> s;
    return s;
}

void AccountConfig::setShareSheetSupported(bool supported) { g_shareSheetSupported = supported; }

namespace {
QString g_buildPropPath = QStringLiteral("/system/build.prop");
}
QString AccountConfig::androidBuildPropPath() { return g_buildPropPath; }
void AccountConfig::setAndroidBuildPropPath(const QString& path) { g_buildPropPath = path; }

// The environment variable wins over the assets folder, and an empty value counts as unset.
// Otherwise ap->assetsDir must already be set, which AP::accountConfig() does before it asks for
// the path. Nothing here checks that the file exists.
QString AccountConfig::accountFilePath(const AP* ap) {
    const QString fromEnv = qEnvironmentVariable(ACCOUNT_FILE_ENV.toLatin1().constData());
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir(ap->assetsDir).filePath(QStringLiteral("Account.xml"));
}

void AP::updateAppInfo() {
    const AppDescriptor d = Runtime::descriptor();
    appVersion = d.version;
    appID = d.id;
    appPresentationName.set(d.name);
    // Other ids give their last dotted part as the short name: "com.example.reader" gives
    // "reader". An id without dots is used whole.
    appName = d.id == AccountConfig::OWN_APP_ID ? AccountConfig::OWN_APP_NAME : d.id.section('.', -1);
}

void AP::accountConfig() {
    // Device-dependent values.
    updateAppInfo();
    assetsDir = QDir(Runtime::applicationDirectory()).filePath(QStringLiteral("assets"));
    removeStorageFolder(QStringLiteral("onDemandVideos"), this);  // on-demand videos do not survive a restart

    // An empty language list makes value(0) an empty text, which then selects en_US. Upper case
    // makes the test independent of spelling: "de-AT" becomes "DE-AT" and selects de_DE.
    const QString language = Runtime::languages().value(0).toUpper();
    currentUserLanguage = language.contains(QLatin1String("DE")) ? QStringLiteral("de_DE") : QStringLiteral("en_US");
    // The chain has to be in place before the RM::s() calls that fill the button texts, since
    // those run at once and their results are stored.
    RM::setLocaleChain({currentUserLanguage});
    twoButtonVector = {RM::s(QStringLiteral("button.confirm")), RM::s(QStringLiteral("button.cancel"))};
    oneButtonVector = {RM::s(QStringLiteral("button.confirm"))};

    defaultHomepage = QDir(assetsDir).filePath(QStringLiteral("homeScreen"));
    removeStorageFolder(QStringLiteral("homeScreen"), this);

    const QString wm = QDir(assetsDir).filePath(QStringLiteral("wm.png"));
    // A wm.png directly in assets takes precedence; the fallback under images is not checked for
    // existence. The server's app properties can replace this picture later.
    watermark.set(QUrl::fromLocalFile(QFile::exists(wm) ? wm : QDir(assetsDir).filePath(QStringLiteral("images/wm.png"))));

    if (Runtime::isAndroid()) {
        // The path is copied now and the file is read from the event loop, so start-up does not
        // wait for it. With this as the context object, the call is dropped if the AP is destroyed
        // first.
        const QString buildProp = AccountConfig::androidBuildPropPath();
        if (QFileInfo::exists(buildProp))
            QTimer::singleShot(0, this, [this, buildProp] { readDeviceProperties(this, buildProp); });
    } else {
        osNameAndVersion = Runtime::osText();
    }

    // The HTTP client's response cache (the app properties may be answered from it).
    if (HttpRequest::cacheDirectory().isEmpty()) HttpRequest::setCacheDirectory(Runtime::storagePath(QStringLiteral("httpCache")));

    // Records the default on the first start. From then on the store holds a valid value, and step
    // 4 of apply() reads it back over the member, so a choice stored later survives restarts.
    if (rzstore && !rzstore->value(KEY_AUTO_DOWNLOAD).isValid()) {
        rzstore->setValue(KEY_AUTO_DOWNLOAD, autoDownload);
        rzstore->flush();
    }

    // The account file.
    const QString path = AccountConfig::accountFilePath(this);
    if (!QFileInfo(path).isFile()) {
        Log::info(kTag, QStringLiteral("No Account.xml found"));
        C::applicationExit();
        return;
    }
    // The read waits for the event loop, so accountConfig() returns before any field of the
    // account file is set, and callers can still connect to onAppXmlParsed or applied() after it.
    QTimer::singleShot(0, this, [this, path] {
        QFile f(path);
        if (f.size() > AccountConfig::MAX_FILE_SIZE) {
            // An account file that cannot be used is treated like a missing one.
            Log::error(kTag, QStringLiteral("Account.xml is larger than %1 bytes; not read").arg(AccountConfig::MAX_FILE_SIZE));
            C::applicationExit();
            return;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            Log::error(kTag, QStringLiteral("Account.xml cannot be read: %1").arg(f.errorString()));
            C::applicationExit();
            return;
        }
        const QString text = QString::fromUtf8(f.readAll());
        Log::guarded([&] { AccountConfig::apply(this, text); });
    });
}

namespace {
// The content server's manifest key (64 hex digits) and initialisation vector
// (32 hex digits), when the account names them; otherwise the reader keeps
// its default setting. Malformed values are refused, never half applied.
// Which source is in use is logged (never the key or IV themselves), so a
// missing key does not go unnoticed behind the built-in one.
void applyManifestKey(const QString& keyHex, const QString& ivHex) {
    const QString builtIn = QStringLiteral("the built-in default manifest key and IV are in use");
    // The account counts as naming no key only when both are empty. A key without its IV, or the
    // reverse, falls through to the pattern check and is refused with an error.
    if (keyHex.isEmpty() && ivHex.isEmpty()) {
        Log::info(kTag, QStringLiteral("Account.xml names no manifest key; ") + builtIn);
        return;
    }
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    static const QRegularExpression iv(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    // One bad value rejects the pair, so a key from the account is never combined with the default
    // IV, nor the reverse.
    if (!key.match(keyHex).hasMatch() || !iv.match(ivHex).hasMatch()) {
        Log::error(kTag, QStringLiteral("Account.xml: manifestKey needs 64 and manifestIV 32 hexadecimal digits; both ignored"));
        Log::info(kTag, builtIn);
        return;
    }
    ManifestKey::set(keyHex, ivHex);
    Log::info(kTag, QStringLiteral("the manifest key and IV of the account file are in use"));
}
}  // namespace

bool AccountConfig::apply(AP* ap, const QString& xmlText) {
    // 1. Parse.
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    // Runs on the raw text before QDomDocument sees it, so excessive nesting is refused before a
    // tree is built from it.
    if (!XmlLimits::depthWithin(xmlText, XmlLimits::MAX_DEPTH, &error)) {
        Log::error(kTag, QStringLiteral("Account.xml is not readable: ") + error);
        return false;
    }
    if (!doc.setContent(xmlText, &error, &line, &column)) {
        Log::error(kTag, QStringLiteral("Account.xml is not well-formed XML: %1 (line %2, column %3)")
                             .arg(error)
                             .arg(line)
                             .arg(column));
        return false;
    }
    const AccountXml x(doc.documentElement());
    ap->coreBuildNumber.set(x.text(QStringLiteral("libVersion")));
    // The script names are appended without a separator, so the path has to end in a slash: "bx/"
    // gives "bx/getPublications.php", while "bx" would give "bxgetPublications.php".
    ap->bxpluginPath = x.trimmed(QStringLiteral("bxpluginPath"));

    // 2. Script URLs.
    ap->loginScript = (ap->bxpluginPath + QStringLiteral("getPublications.php")).trimmed();
    ap->oldLoginScript = (ap->bxpluginPath + QStringLiteral("zencartlogin.php")).trimmed();
    ap->appPropertiesScript = (ap->bxpluginPath + QStringLiteral("get_app_properties.php")).trimmed();
    ap->incrementDownloadUrl = (ap->bxpluginPath + QStringLiteral("increment_download_count.php")).trimmed();
    ap->getEarlierVersionsOfPub = (ap->bxpluginPath + QStringLiteral("get_earlier_versions_of_pub.php")).trimmed();
    // The part before the first "zencart": "bx/zencartlogin.php" gives "bx/". A path that itself
    // contains that word is cut there instead.
    ap->serverString = ap->oldLoginScript.left(ap->oldLoginScript.indexOf(QLatin1String("zencart"))).trimmed();

    // 3. Identity, accounts and look.
    ap->customer = x.trimmed(QStringLiteral("customer"));
    ap->portalUrl.set(x.trimmed(QStringLiteral("portalUrl")));
    ap->defaultUser = x.trimmed(QStringLiteral("defaultUser"));
    ap->defaultPassword = x.trimmed(QStringLiteral("defaultPassword"));
    ap->appStoreID = x.trimmed(QStringLiteral("AppStoreID"));
    // AppPropertiesLoader::apply() looks up this application's block by this value, so its form
    // must match the member name in the server's answer: "com.example.reader" becomes
    // "com_example_reader".
    ap->folarioAppID = x.trimmed(QStringLiteral("folarioAppID")).replace('.', '_').trimmed();
    ap->amazonAnalyticsAppId = x.text(QStringLiteral("amazonAnalyticsAppId"));
    applyManifestKey(x.text(QStringLiteral("manifestKey")), x.text(QStringLiteral("manifestIV")));
    ap->continuousPlayEnabled.set(x.flag(QStringLiteral("continuousPlayEnabled")));
    const QString background = QStringLiteral("backgroundColorOverride");
    // The optional keeps a missing override apart from an empty one. This call precedes steps 9
    // and 11 because they copy the resulting Colors values.
    ap->usingDarkTheme = Colors::applyAccountLook(
        x.text(QStringLiteral("colorTheme")), x.text(QStringLiteral("brandColor")),
        x.present(background) ? std::optional<QString>(x.text(background)) : std::nullopt);

    // 4. Servers, then the remaining switches in order.
    applyFlagIfPresent(x, QStringLiteral("allEntities"), ap->usingAllEntities);
    if (x.present(QStringLiteral("account"))) {
        ap->defaultUser = x.text(QStringLiteral("account"));
        ap->defaultPassword = ap->defaultUser;
    }
    // A given host is taken literally, with its scheme and without trimming, even if it is empty.
    if (x.present(QStringLiteral("host")))
        ap->host = x.text(QStringLiteral("host"));
    else
        // The server name of the script path without its port. A script path
        // on https keeps https: the host interface carries the credentials.
        ap->host = (QUrl(ap->bxpluginPath).scheme() == QLatin1String("https") ? QStringLiteral("https://")
                                                                               : QStringLiteral("http://")) +
                   QUrl(ap->bxpluginPath).host();
    // Needs both the allEntities flag and the final host from above. It replaces two script URLs
    // built in step 2, and must precede steps 8 and 10, which use appPropertiesScript.
    if (ap->usingAllEntities) {
        ap->appPropertiesScript = ap->host + QStringLiteral("/properties");
        ap->incrementDownloadUrl = ap->host + QStringLiteral("/analytics/download");
    }
    // This flag and the next four are assigned without a presence test, so leaving the element out
    // switches them off whatever the default was.
    ap->useBrandColorForAppBarText = x.flag(QStringLiteral("useBrandColorForAppBarText"));
    ap->alternateNavBarToggle = x.flag(QStringLiteral("alternateNavBarToggle"));
    ap->hideHtmlToolbar.set(x.flag(QStringLiteral("hideHtmlToolbar")));
    ap->annotationEnabled.set(x.flag(QStringLiteral("annotationEnabled")));
    ap->musicPlayerEnabled.set(x.flag(QStringLiteral("musicPlayerEnabled")));
    if (x.present(QStringLiteral("helpURL"))) ap->helpURL.set(x.trimmed(QStringLiteral("helpURL")));
    if (x.present(QStringLiteral("googlePlayID"))) ap->googlePlayStoreID = x.trimmed(QStringLiteral("googlePlayID"));
    applyFlagIfPresent(x, QStringLiteral("hasZencartUsers"), ap->hasZencartUsers);
    ap->presentationAppName.set(x.present(QStringLiteral("presentationAppName"))
                                    ? x.text(QStringLiteral("presentationAppName"))
                                    : ap->appName);
    if (x.present(QStringLiteral("googleSenderId"))) ap->googleSenderId = x.text(QStringLiteral("googleSenderId"));
    if (x.present(QStringLiteral("updateURL"))) ap->updateURL = x.trimmed(QStringLiteral("updateURL"));
    applyFlagIfPresent(x, QStringLiteral("showAlphaList"), ap->showAlphaList);
    applyFlagIfPresent(x, QStringLiteral("searchAvailable"), ap->searchAvailable);
    applyFlagIfPresent(x, QStringLiteral("categoriesAvailable"), ap->categoriesEnabled);
    // Follows the categoriesAvailable line because it reads that flag: without categories the
    // login goes through the older script.
    if (!ap->categoriesEnabled) ap->loginScript = ap->oldLoginScript;
    if (x.present(QStringLiteral("annotationSharingExtension")))
        ap->annotationSharingExtension.set(x.text(QStringLiteral("annotationSharingExtension")));
    applyFlagIfPresent(x, QStringLiteral("enableSectionSidebar"), ap->sectionSidebarEnabled);
    applyFlagIfPresent(x, QStringLiteral("usePagePickerSlider"), ap->usePagePickerSlider);
    if (x.present(QStringLiteral("usePageTurners")))
        ap->usePageTurners.set(x.flag(QStringLiteral("usePageTurners")) && C::isDesktop());
    applyFlagIfPresent(x, QStringLiteral("hideInfoButton"), ap->hideInfoButton);
    // Overrules the file: on Android the flag ends up true whatever hideInfoButton says, so this
    // line has to come after it.
    if (C::isAndroid()) ap->hideInfoButton.set(true);
    applyFlagIfPresent(x, QStringLiteral("hideNameFilter"), ap->hideNameFilter);
    applyFlagIfPresent(x, QStringLiteral("isShowingApplicationSettings"), ap->isShowingApplicationSettings);
    applyFlagIfPresent(x, QStringLiteral("isUsingPhoneRenderer"), ap->isUsingPhoneRenderer);
    if (C::isDesktop()) ap->isUsingPhoneRenderer = false;
    applyFlagIfPresent(x, QStringLiteral("qvStyle"), ap->qvStyle);
    applyFlagIfPresent(x, QStringLiteral("isSharingEnabled"), ap->isSharingEnabled);
    // Accepted, kept, read by nothing.
    if (x.present(QStringLiteral("serverAppVersion"))) ap->serverAppVersion = x.trimmed(QStringLiteral("serverAppVersion"));
    if (x.present(QStringLiteral("helpImage"))) ap->helpImage = x.trimmed(QStringLiteral("helpImage"));
    if (x.present(QStringLiteral("welcomeImage"))) ap->welcomeImage = x.trimmed(QStringLiteral("welcomeImage"));
    if (x.present(QStringLiteral("feedbackURL"))) ap->feedbackURL = x.trimmed(QStringLiteral("feedbackURL"));
    if (x.present(QStringLiteral("tickerFeed"))) ap->tickerFeed = x.text(QStringLiteral("tickerFeed"));
    if (x.present(QStringLiteral("tickerUrl"))) ap->tickerUrl = x.text(QStringLiteral("tickerUrl"));
    applyFlagIfPresent(x, QStringLiteral("usesOldShowcase"), ap->usesOldShowcase);
    applyFlagIfPresent(x, QStringLiteral("appStartVideoEnable"), ap->appStartVideoEnable);
    if (x.present(QStringLiteral("appStartVideoMinTime"))) ap->appStartVideoMinTime = x.number(QStringLiteral("appStartVideoMinTime"));
    applyFlagIfPresent(x, QStringLiteral("usingLocationServices"), ap->usingLocationServices);
    if (ap->rzstore && ap->rzstore->value(AP::KEY_AUTO_DOWNLOAD).isValid())
        ap->autoDownload = ap->rzstore->value(AP::KEY_AUTO_DOWNLOAD).toBool();

    // 5. The last login: a registered user stays logged in across starts.
    if (ap->hasZencartUsers.get()) {
        // Each half is filled in only if it is missing, so a login stored earlier is kept and an
        // empty store starts with the defaults.
        if (!LastLoginStore::hasUsername()) LastLoginStore::setUsername(ap->defaultUser);
        if (!LastLoginStore::hasPassword()) LastLoginStore::setPassword(ap->defaultPassword);
    } else {
        // Without registered users the account's own login is authoritative and overwrites the
        // stored one each time the file is applied.
        LastLoginStore::store(ap->defaultUser, ap->defaultPassword);
    }

    // 6. Sharing.
    if (ap->isSharingEnabled && g_shareSheetSupported) ap->shareSheetCreated = true;

    // 7. Parsed.
    ap->appXmlParsed = true;
    // Sent after appXmlParsed is true and the login has been handed to the store, so listeners can
    // use both. The server monitor has not been replaced yet at this point.
    ap->onAppXmlParsed.dispatch();

    // 8. The publication-server monitor; tested on every network change.
    PubServerReachability* old = ap->pubServerReachability.get();
    // The new monitor is put in place before the old one is scheduled for deletion, so
    // pubServerReachability is not left holding the old object. With deleteLater(), calls still
    // running in the old monitor can finish.
    ap->pubServerReachability.set(new PubServerReachability(ap->appPropertiesScript, ap));
    if (old) old->deleteLater();

    // 9. Colours of the phone list rows.
    StyleManager::setRule(QStringLiteral("storeRendererColors"),
                          {{QStringLiteral("alternatingItemColors"),
                            QVariant::fromValue(QList<quint32>{ap->isKolwenStyle() ? 0xFFFFFFu : Colors::BACKGROUND_COLOR.get()})},
                           {QStringLiteral("downColor"), Colors::MATERIAL_COLOR.get()},
                           {QStringLiteral("focusColor"), Colors::BACKGROUND_COLOR.get()},
                           {QStringLiteral("rollOverColor"), Colors::BACKGROUND_COLOR.get()},
                           {QStringLiteral("selectionColor"), Colors::BACKGROUND_COLOR.get()},
                           {QStringLiteral("color"), Colors::MAIN_TEXT_COLOR.get()}});

    // 10. The server's app properties.
    ap->getAppProperties();

    // 11. Favourite mark: the pin in the customer look, else the filled like
    //     icon tinted to the brand colour (Assets::favoriteMulti() gives the
    //     picture).
    if (!ap->isKolwenStyle())
        ap->favoriteImageColorTransform = Colors::BRAND_COLOR.get();
    else
        ap->favoriteImageColorTransform.reset();

    // 12. Local notifications (Android): the shell routes them.
    applied().dispatch(ap);
    return true;
}

// ---- LastLoginStore ---------------------------------------------------------

static LocalStore* lastLogin() { return LocalStore::named(LastLoginStore::STORE); }

static bool holdsValue(const QVariant& v) { return v.isValid() && !v.isNull(); }

bool LastLoginStore::hasUsername() { return holdsValue(lastLogin()->value(KEY_USERNAME)); }
// Says only that a protected form is stored; password() can still return nothing if that form
// cannot be recovered.
bool LastLoginStore::hasPassword() { return holdsValue(lastLogin()->value(KEY_PASSWORD)); }
QString LastLoginStore::username() { return lastLogin()->value(KEY_USERNAME).toString(); }

std::optional<QString> LastLoginStore::password() {
    const QVariant v = lastLogin()->value(KEY_PASSWORD);
    if (!holdsValue(v)) return std::nullopt;
    return SecretStore::reveal(v.toString());
}

// Does not flush; the callers do that once their changes are made.
static void putPassword(const QString& password) {
    const std::optional<QString> protectedForm = SecretStore::protect(password);
    if (protectedForm) {
        lastLogin()->setValue(LastLoginStore::KEY_PASSWORD, *protectedForm);
    } else {
        // Never in clear: without a key the password is simply not kept.
        Log::warn(kTag, QStringLiteral("the password could not be protected and is not stored"));
        // Also removes an older stored password, which would otherwise stay behind next to a new
        // user name.
        lastLogin()->remove(LastLoginStore::KEY_PASSWORD);
    }
}

void LastLoginStore::store(const QString& username, const QString& password) {
    lastLogin()->setValue(KEY_USERNAME, username);
    putPassword(password);
    lastLogin()->flush();
}

void LastLoginStore::setUsername(const QString& username) {
    lastLogin()->setValue(KEY_USERNAME, username);
    lastLogin()->flush();
}

void LastLoginStore::setPassword(const QString& password) {
    putPassword(password);
    lastLogin()->flush();
}
