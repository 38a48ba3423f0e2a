/*
 * Fetches the server's app properties as JSON, keeps the last usable answer in a store and copies
 * its members into AP fields. AP::getAppProperties() sends a shared request whose answers go to
 * handleAnswer(); it stores an answer only if it is a properties document, then applies whatever
 * copy is stored, so an earlier answer serves when the server fails. apply() takes the global
 * members first and then the block named by folarioAppID, so the account file must be applied
 * before. Even if no properties were applied, handleAnswer() continues with the downloads, the
 * portal monitor and the closing signals.
 */
#include "readerlibrary/utils/AppPropertiesLoader.h"
#include <limits>
#include <algorithm>

#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/device/RatingPrompt.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/ResourceDownloader.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {
const QString kTag = QStringLiteral("AP");

// Owned by the AP that made it. The QPointer turns null when the request is destroyed with that
// object, so the next getAppProperties() builds a new one and does not use a dangling pointer.
QPointer<HttpRequest> g_request;
QUrl g_requestUrl;
bool g_importerMade = false;
bool g_rateLogged = false;

// ---- JSON value tests ----------------------------------------------------------

bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// Follows JavaScript truth: missing, null, false, 0 and the empty text are false, while other text
// is true, including "false" and "0", as are empty arrays and objects. Callers use it to decide
// whether a member is taken at all, and flag() for its value.
bool truthy(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::Double: return v.toDouble() != 0 && !std::isnan(v.toDouble());
    case QJsonValue::String: return !v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object: return true;
    default: return false;
    }
}

// A JSON Boolean as it is; anything else true exactly for the text "true".
bool flag(const QJsonValue& v) { return v.isBool() ? v.toBool() : v.toString() == QLatin1String("true"); }

// Numbers are written with up to 15 significant digits, so 12.50 becomes "12.5". Null, missing
// values, arrays and objects give an empty text.
QString text(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// The leading integer of a number or a text ("50", "50%", 50.9 give 50).
int leadingInteger(const QJsonValue& v) {
    if (v.isDouble()) {
        // Clamped first: converting a double outside int's range is undefined.
        const double d = std::trunc(v.toDouble());
        return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }
    // At most nine digits are taken, which always fits an int: "1234567890" gives 123456789. Text
    // without a leading number gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?\\d{1,9})"));
    const auto m = re.match(text(v));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Unlike in leadingInteger(), the whole text must be a number: "2.5" gives 2.5 and "2.5s" gives 0.
double number(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = text(v).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// ---- the kts_tls switch ------------------------------------------------------

// A true value moves host and bxpluginPath to https. Any other truthy value
// would move them back to http; that downgrade is refused, since the host
// interface carries the user's credentials.
void switchScheme(AP* ap, const QJsonValue& v) {
    if (!truthy(v)) return;
    // Only true, 1, "1" and "true" ask for https. Other truthy values, such as 2 or "0", land in
    // the refusal below.
    const bool tls = (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1) ||
                     (v.isString() && (v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true")));
    if (!tls) {
        if (ap->host.contains(QLatin1String("https://")) || ap->bxpluginPath.contains(QLatin1String("https://")))
            Log::warn(kTag, QStringLiteral("kts_tls asks for http instead of https; the servers stay on https"));
        return;
    }
    const QString from = QStringLiteral("http://");
    const QString to = QStringLiteral("https://");
    for (QString* url : {&ap->host, &ap->bxpluginPath}) {
        const int at = int(url->indexOf(from));
        if (at >= 0) url->replace(at, from.size(), to);
    }
}

// The slideshow markup picture lies on the publisher's script server: the
// path may not leave it (another host, "..").
bool isOnScriptServer(const QString& base, const QString& url) {
    // Checks the joined URL, since appending a path as plain text could change the host or port.
    // QUrl::port() is -1 when none is written, so an explicit port matches only the same explicit
    // port.
    const QUrl b(base), u(url);
    if (!u.isValid() || u.scheme() != b.scheme() || u.host() != b.host() || u.port() != b.port()) return false;
    // Compares whole segments: "a/../b" is refused, "a..b" is not.
    return !u.path().split('/').contains(QStringLiteral(".."));
}

// ---- resource downloads --------------------------------------------------------

void startResource(AP* ap, AppPropertiesLoader::Resource kind) {
    const bool home = kind == AppPropertiesLoader::Resource::Homepage;
    bool& inProgress = home ? ap->homepageDownloadInProgress : ap->helpDownloadInProgress;
    if (inProgress) return;
    QPointer<AP> guard(ap);
    auto done = [guard, home](bool changed) {
        if (!guard) return;
        (home ? guard->homepageDownloadInProgress : guard->helpDownloadInProgress) = false;
        // The flag is cleared before the signal, so a listener may start the same download again.
        if (changed) (home ? guard->homepageUpdated : guard->helpUpdated).dispatch();
    };
    // Set before the start because a hook may call done at once; set afterwards, the flag would
    // stay true and block later downloads.
    inProgress = true;
    try {
        if (auto& start = AppPropertiesLoader::hooks().startResourceDownload) {
            start(kind, done);
        } else {
            auto* downloader = new ResourceDownloader(ap);
            // Connected before download() so that an immediate completion is not missed. The
            // downloader is still sending its signal when this runs, hence deleteLater() and not
            // delete.
            downloader->complete.addOnce([downloader, done](const ResourceType&, bool changed) {
                downloader->deleteLater();
                done(changed);
            });
            downloader->download(home ? ResourceType::Homepage : ResourceType::Help);
        }
    } catch (const std::exception& e) {
        // If starting throws, done may never be called, so the flag is cleared here to let a later
        // call try again.
        inProgress = false;
        Log::warn(kTag, QString::fromUtf8(e.what()));
    }
}

// ---- the slideshow markup picture --------------------------------------------

void loadSlideshowMarkupImage(AP* ap, const QString& url) {
    auto* r = new HttpRequest(ap);
    r->setIdleTimeout(AppPropertiesLoader::IDLE_TIMEOUT_MS);
    r->setMaxBodySize(16 * 1024 * 1024);
    // With ap as the context, the callback is cut when ap is destroyed. A failed load or
    // undecodable data leaves the earlier picture in place.
    QObject::connect(r, &HttpRequest::finished, ap, [ap, r](const HttpResult& res) {
        r->deleteLater();
        QImage image;
        if (res.ok() && image.loadFromData(res.body)) {
            QDir().mkpath(Runtime::storagePath(C::ALT_MARKUP_IMAGE_FOLDER));
            ap->slideshowMarkupBitmapData = image;
        } else {
            Log::warn(kTag, QStringLiteral("markupImageLoader_ioErrorHandler ") +
                                (res.ok() ? QStringLiteral("not an image") : res.errorText));
        }
    });
    r->get(QUrl(url));
}

// ---- the colour objects --------------------------------------------------------

void applyColour(const QJsonObject& props, const char* member, quint32& colour, double& alpha) {
    const QJsonValue v = props.value(QLatin1String(member));
    // A member that is missing or not an object leaves both colour and alpha unchanged. An object
    // without a numeric alpha sets alpha to 0.
    if (!truthy(v) || !v.isObject()) return;
    colour = C::getColorFromObject(v.toObject());
    alpha = v.toObject().value(QLatin1String("alpha")).toDouble();
}
}  // namespace

AppPropertiesLoader::Hooks& AppPropertiesLoader::hooks() {
    static Hooks h;
    return h;
}

HttpRequest* AppPropertiesLoader::request() { return g_request; }

void AppPropertiesLoader::resetForTests() {
    delete g_request;
    g_request = nullptr;
    g_requestUrl.clear();
    g_importerMade = false;
    g_rateLogged = false;
    hooks() = Hooks{};
}

void AP::getAppProperties() {
    if (appPropertiesScript.isEmpty()) return;  // the account file sends the first request itself
    if (!g_request) {
        // Built once; later changes of the server URLs do not alter it.
        g_requestUrl = QUrl(appPropertiesScript);
        g_request = new HttpRequest(this);
        g_request->setIdleTimeout(AppPropertiesLoader::IDLE_TIMEOUT_MS);
        g_request->setCachePolicy(HttpRequest::CachePolicy::AllowCache);
        g_request->setMaxBodySize(AppPropertiesLoader::MAX_ANSWER_BYTES);
        // Connected once, together with building the request; connecting on each call would handle
        // one answer several times.
        QObject::connect(g_request, &HttpRequest::finished, this, [this](const HttpResult& r) {
            Log::guarded([&] { AppPropertiesLoader::handleAnswer(this, r); });
        });
    }
    // A call while a request is outstanding restarts it; only the last answer counts.
    g_request->get(g_requestUrl);
}

// Both root and error may be null. The root is written only on success, so a caller's object stays
// untouched by a bad text.
bool AppPropertiesLoader::isPropertiesDocument(const QByteArray& body, QJsonObject* root, QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error) *error = body.isEmpty() ? QStringLiteral("no text") : pe.errorString();
        return false;
    }
    if (!doc.isObject() || !doc.object().value(QLatin1String("app_properties")).isObject()) {
        if (error) *error = QStringLiteral("no app_properties object");
        return false;
    }
    if (root) *root = doc.object();
    return true;
}

void AppPropertiesLoader::handleAnswer(AP* ap, const HttpResult& result) {
    // 1. Keep a good answer. A failed request, an error status or a text that
    //    is not a properties document leaves the stored copy as it was.
    QString error;
    if (!result.ok()) {
        Log::warn(kTag, QStringLiteral("parseAppProperties() ") + result.errorText);
    } else if (!isPropertiesDocument(result.body, nullptr, &error)) {
        Log::warn(kTag, QStringLiteral("parseAppProperties() ") + error);
    } else if (ap->appPropertiesStore) {
        // Stored as text and parsed again in step 2, so new and old answers take the same path.
        // Without a store nothing is applied.
        ap->appPropertiesStore->setValue(STORE_KEY, QString::fromUtf8(result.body));
        ap->appPropertiesStore->flush();
    }

    // 2. Apply the stored copy (this answer's or an earlier one).
    if (ap->appPropertiesStore) {
        const QVariant stored = ap->appPropertiesStore->value(STORE_KEY);
        QJsonObject root;
        if (stored.isValid() && isPropertiesDocument(stored.toString().toUtf8(), &root, &error))
            apply(ap, root);
        else if (stored.isValid())
            Log::warn(kTag, QStringLiteral("stored app properties are unusable: ") + error);
    }

    // 3, 4. Resources.
    if (!ap->startHomepageDownload)
        ap->startHomepageDownload = [ap] { startResource(ap, Resource::Homepage); };
    // Runs after apply(), which may have set resourceBucketPath and the help page members, and
    // also after a failed request. If that resource is still downloading, the call does nothing.
    startResource(ap, Resource::Homepage);
    startResource(ap, Resource::Help);

    // 5. A new portal monitor (nothing tests it).
    PortalReachability* oldPortal = ap->portalReachablity;
    // Uses the portalUrl that apply() may just have replaced. The pointer moves to the new monitor
    // before the old one is scheduled for deletion.
    ap->portalReachablity = new PortalReachability(ap->portalUrl.get(), ap);
    if (oldPortal) oldPortal->deleteLater();

    // 6. Push service (Android).
    if (C::isAndroid() && !ap->googleSenderId.isEmpty()) pushServiceWanted().dispatch(ap);

    // 7. Rating prompt.
    if (ap->enableAppRatings && RatingPrompt::instance()->isSupported()) {
        C::initRateBox();
        if (!g_rateLogged) Log::info(kTag, QStringLiteral("rating prompt started"));
        g_rateLogged = true;
    }

    // 8-10.
    ap->appPropertiesSet = true;
    // The flag is set before the signal so that listeners see it. It means that an answer was
    // handled, not that properties were received; after a failure the catalogue load below is
    // still asked for.
    ap->appPropertiesUpdated.dispatch();
    catalogueLoadWanted().dispatch();
}

Signal<>& AppPropertiesLoader::catalogueLoadWanted() {
    static Signal<> s;
    return s;
}

Signal<AP*>& AppPropertiesLoader::pushServiceWanted() {
    static Signal<AP*> s;
    return s;
}

void AppPropertiesLoader::apply(AP* ap, const QJsonObject& root) {
    // 1. The properties object.
    const QJsonValue propsValue = root.value(QLatin1String("app_properties"));
    if (!propsValue.isObject()) return;
    const QJsonObject props = propsValue.toObject();

    // 2. Global members.
    applyColour(props, "email_color", ap->emailLinkColor, ap->emailLinkAlpha);
    applyColour(props, "goto_color", ap->gotoColor, ap->gotoAlpha);
    applyColour(props, "link_color", ap->linkColor, ap->linkAlpha);
    applyColour(props, "slideshow_color", ap->slideshowColor, ap->slideshowAlpha);
    applyColour(props, "html_color", ap->htmlColor, ap->htmlAlpha);
    const QJsonValue markupImage = props.value(QLatin1String("slideshow_markup_image"));
    if (truthy(markupImage)) {
        QString path = text(markupImage);
        // Drops the first "bxplugin" and then one leading slash, since bxpluginPath is put in
        // front afterwards: "bxplugin/img/a.png" becomes "img/a.png".
        const int at = int(path.indexOf(QLatin1String("bxplugin")));
        if (at >= 0) path.remove(at, 8);
        if (path.startsWith('/')) path.remove(0, 1);
        ap->slideshow_markup_image_url = ap->bxpluginPath + path;
        if (isOnScriptServer(ap->bxpluginPath, ap->slideshow_markup_image_url))
            loadSlideshowMarkupImage(ap, ap->slideshow_markup_image_url);
        else
            Log::warn(kTag, QStringLiteral("markupImageLoader_ioErrorHandler the picture is not on the script server"));
    }

    // 3. This application's block.
    const QJsonValue blockValue = props.value(ap->folarioAppID);
    // Without a block for this application only the global members above take effect.
    if (!blockValue.isObject()) return;
    const QJsonObject b = blockValue.toObject();
    // A missing name gives an undefined value, for which present() and truthy() are both false. A
    // member tested with present() can set an empty text; one tested with truthy() cannot.
    auto v = [&b](const char* name) { return b.value(QLatin1String(name)); };

    // 4. Members in order.
    if (b.contains(QLatin1String("PubServerType")) && text(v("PubServerType")) == QLatin1String("KTS"))
        ap->usingAllEntities = true;
    if (present(v("flurryandroidair")))
        ap->flurryId = text(v("flurryandroidair"));
    else if (present(v("flurryandroid")))
        ap->flurryId = text(v("flurryandroid"));
    // Both 50 and "50%" give 0.5. The number 0 is not truthy and leaves the value as it was.
    if (truthy(v("watermark_alpha_percent"))) ap->watermarkAlpha = leadingInteger(v("watermark_alpha_percent")) / 100.0;
    if (truthy(v("watermark_url"))) {
        QPointer<AP> guard(ap);
        auto done = [guard](const QString& localUrl) {
            if (guard && !localUrl.isEmpty()) guard->watermark.set(QUrl(localUrl));
        };
        if (hooks().fetchWatermark) {
            hooks().fetchWatermark(text(v("watermark_url")), done);
        } else {
            auto* downloader = new CustomWatermarkDownloader(ap);
            downloader->watermarkReady.addOnce([downloader, done](const QString& url) {
                downloader->deleteLater();
                done(url);
            });
            downloader->download(text(v("watermark_url")));
        }
    }
    if (present(v("portal_url"))) ap->portalUrl.set(text(v("portal_url")));
    // Follows portal_url so that it overrides it on the desktop; the same order lets
    // updateURLDebug win over updateURL.
    if (present(v("desktop_portal_url")) && C::isDesktop()) ap->portalUrl.set(text(v("desktop_portal_url")));
    if (present(v("updateURL"))) ap->updateURL = text(v("updateURL"));
    if (present(v("updateURLDebug"))) ap->updateURL = text(v("updateURLDebug"));
    if (present(v("token_registration_url"))) ap->tokenRegistrationUrl = text(v("token_registration_url"));
    if (present(v("google_sender_id"))) ap->googleSenderId = text(v("google_sender_id"));
    if (present(v("enable_app_ratings"))) ap->enableAppRatings = flag(v("enable_app_ratings"));
    {
        // A given member yields -1 followed by its entries: [10, "20"] gives -1, 10, 20. An object
        // contributes its values in key order, and a plain number or text leaves just -1.
        QList<int> options;
        const QJsonValue o = v("auto_delete_options");
        if (present(o)) {
            options << -1;
            if (o.isArray())
                for (const QJsonValue& e : o.toArray()) options << leadingInteger(e);
            else if (o.isObject())
                for (const QJsonValue& e : o.toObject()) options << leadingInteger(e);
        }
        // Set in every case, so a missing member empties the list and does not keep earlier
        // options.
        ap->autoDeleteOptions.set(options);
    }
    // The JSON value false is not truthy and leaves the field alone; the text "false" passes the
    // test and sets it to false. The same holds for the other flags guarded by truthy().
    if (truthy(v("musicPlayerEnabled"))) ap->musicPlayerEnabled.set(flag(v("musicPlayerEnabled")));
    if (truthy(v("annotationEnabled"))) ap->annotationEnabled.set(flag(v("annotationEnabled")));
    // 5. autoOpenPub: never on Android; on desktop the user's choice wins.
    if (C::isAndroid()) {
        ap->autoOpenPub = false;
    } else {
        // A stored choice overrides the server even if it is false. Without a store or a stored
        // value the server's member decides, and if that is missing the field stays as it is.
        const QVariant stored = ap->rzstore ? ap->rzstore->value(AP::KEY_AUTO_OPEN_PUB) : QVariant();
        if (stored.isValid() && !stored.isNull())
            ap->autoOpenPub = stored.toBool();
        else if (truthy(v("autoOpenPub")))
            ap->autoOpenPub = flag(v("autoOpenPub"));
    }
    // The message and the link are read only together with a minimum version; alone they are
    // ignored.
    if (truthy(v("minimum_version_allowed"))) {
        ap->minimumVersionAllowed = text(v("minimum_version_allowed"));
        if (truthy(v("min_version_message"))) ap->minumumVersionMessage = text(v("min_version_message"));
        if (truthy(v("app_playstore_link"))) ap->appPlaystoreLink = text(v("app_playstore_link"));
    }
    if (truthy(v("content_server_download_test")))
        ap->content_server_download_test_url = text(v("content_server_download_test"));
    if (truthy(v("diagnostic_email_list"))) ap->diagnosticEmails = text(v("diagnostic_email_list")).split(',');
    if (truthy(v("audio_plays_continuously"))) ap->continuousPlayEnabled.set(flag(v("audio_plays_continuously")));
    // Comes after annotationEnabled and writes the same field, so it wins if both are given.
    if (truthy(v("is_using_annotations"))) ap->annotationEnabled.set(flag(v("is_using_annotations")));
    if (truthy(v("is_using_annotation_sharing"))) ap->annotationSharingEnabled = flag(v("is_using_annotation_sharing"));
    if (truthy(v("usePagePickerSlider")))
        ap->usePagePickerSlider.set(v("usePagePickerSlider").toString() == QLatin1String("true"));
    if (truthy(v("usePageTurners"))) ap->usePageTurners.set(flag(v("usePageTurners")) && C::isDesktop());
    if (truthy(v("searchAvailable"))) ap->searchAvailable.set(flag(v("searchAvailable")));
    switchScheme(ap, v("kts_tls"));
    // Follows is_using_annotation_sharing because it reads that flag. The marker is set before the
    // hook runs, so a nested pass cannot create a second importer.
    if (ap->annotationSharingEnabled && !g_importerMade && !ap->annImport && hooks().createAnnotationImporter) {
        g_importerMade = true;
        hooks().createAnnotationImporter(ap);
    }
    if (truthy(v("main_brandable_color"))) Colors::applyServerBrandColor(v("main_brandable_color"));
    if (truthy(v("storefront_ad_url"))) ap->storefrontAdUrl = text(v("storefront_ad_url"));
    if (truthy(v("help_page_zip_de"))) ap->helpPageZipGerman = text(v("help_page_zip_de"));
    if (truthy(v("help_page_zip_us"))) ap->helpPageZipEnglish = text(v("help_page_zip_us"));
    if (CdnReachability* cdn = ap->cdnReachability.get(); cdn && cdn->server != ap->content_server_download_test_url)
        cdn->server = ap->content_server_download_test_url;
    if (truthy(v("periodical_properties")) && v("periodical_properties").isObject())
        ap->periodical_props = v("periodical_properties").toObject();
    if (truthy(v("localizable_bundle_url"))) {
        // The handler is attached before load() and deletes the loader whatever the result. Each
        // pass of apply() with this member makes a new one.
        auto* loc = new AppPropsLocalization(text(v("localizable_bundle_url")), ap);
        loc->finished.addOnce([loc](bool) { loc->deleteLater(); });
        loc->load();
    }
    if (truthy(v("resource_bucket_path"))) ap->resourceBucketPath = text(v("resource_bucket_path"));
    if (truthy(v("second_portal_url"))) ap->secondPortalUrl = text(v("second_portal_url"));
    if (truthy(v("portal_own_site"))) ap->portalOwnSiteFragment = text(v("portal_own_site"));
    if (truthy(v("portal_second_site"))) ap->portalSecondSiteFragment = text(v("portal_second_site"));
    if (truthy(v("portal_bookmark_path"))) ap->portalBookmarkPath = text(v("portal_bookmark_path"));
    // Replaces the whole list; an empty array empties it, while another type leaves it alone.
    if (truthy(v("pagePickerAssetTypes")) && v("pagePickerAssetTypes").isArray()) {
        QStringList types;
        for (const QJsonValue& e : v("pagePickerAssetTypes").toArray()) types << text(e);
        ap->pagePickerAssetTypes = types;
    }

    // Accepted and kept, read by nothing.
    if (present(v("feedbackURL"))) ap->feedbackURL = text(v("feedbackURL"));
    if (present(v("feedbackEmail"))) ap->feedbackEmail.set(text(v("feedbackEmail")));
    if (present(v("helpURL"))) ap->helpURL.set(text(v("helpURL")));
    if (present(v("show_all_pubs"))) ap->showAllPubs = flag(v("show_all_pubs"));
    if (present(v("app_start_video_min_play"))) ap->appStartVideoMinTime = number(v("app_start_video_min_play"));
    if (present(v("pub_start_video_min_play"))) ap->pubStartVideoMinTime = number(v("pub_start_video_min_play"));
    if (present(v("app_start_video_enable"))) ap->appStartVideoEnable = flag(v("app_start_video_enable"));
    if (present(v("pub_start_video_enable"))) ap->pubStartVideoEnable = flag(v("pub_start_video_enable"));
    if (present(v("hide_markup_border"))) ap->hideMarkupBorder = flag(v("hide_markup_border"));
    if (present(v("desktop_bookshelf_alpha")))
        ap->desktopBookshelfAlpha.set(v("desktop_bookshelf_alpha").isDouble() ? v("desktop_bookshelf_alpha").toDouble() : 0);
    if (present(v("desktop_fullscreen_video_autoplay_use_fullscreen")))
        ap->desktopFullscreenVideoAutoplayUseFullscreen = flag(v("desktop_fullscreen_video_autoplay_use_fullscreen"));
    if (truthy(v("show_alpha_list"))) ap->showAlphaList.set(flag(v("show_alpha_list")));
    // On Android the value is true whatever the server sends, the same rule that
    // AccountConfig::apply() keeps.
    if (truthy(v("hideInfoButton"))) ap->hideInfoButton.set(flag(v("hideInfoButton")) || C::isAndroid());
    if (truthy(v("hideNameFilter"))) ap->hideNameFilter.set(flag(v("hideNameFilter")));
    // A fraction is cut off: 2.9 gives 2. The number 0 is not truthy and keeps the earlier delay.
    if (truthy(v("markup_fade_delay"))) ap->markup_fade_delay = leadingInteger(v("markup_fade_delay"));
}
