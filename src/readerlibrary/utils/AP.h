#pragma once
// The application-properties object: the one place that every part of the
// reader reaches for configuration (account file, server app properties) and
// for state that outlives a screen (viewer and annotation-tool modes, cache
// folders, server monitors, dialog labels).
//
//   AP* ap = AP::i();                                   // created at first use
//   listen(ap, AP::IN_MARKUP_MODE_CHANGE, [](Event&) { ... });
//   ap->pageSpreadSet.set(false);                       // announces on change only
//   ap->setInAnnotationMode(true);                      // derived modes first
//   ap->appPropertiesUpdated.add([] { ... });
//
// Fields marked "bindable" are Bindable<T> members: read with get() (or by
// conversion), write with set(), which stores and announces only a real
// change, dispatched on the AP object. Those with a named event announce a
// plain Event of that type; the others a PropertyChangeEvent naming the field.
// The four properties whose setters have effects (inMarkupMode,
// inAnnotationMode, currentTool, inDevMode) are read and set by accessors.
// Every other field is a plain public value that its owner sets and reads.
//
// The start-up operations accountConfig(), updateAppInfo() and
// getAppProperties() are defined with the account-file reader and the
// app-properties loader, in their own files.
//
// UI thread only; change events and signals are delivered synchronously.
#include "platform/core/Bindable.h"
#include "platform/core/Signal.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/utils/Version.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class AmazonAnalyticsSession;
class AnnImport;
class AnnotationLayer;
class BaseReachability;
class CdnReachability;
class GCMService;
class LocalStore;
class MultiDpiImageSource;
class PortalReachability;
class PubServerReachability;
class QWidget;

class AP : public QObject {
    Q_OBJECT

    // Only AP can make this token, so only AP::i() can construct the object.
    class SingletonEnforcer {
        friend class AP;
        SingletonEnforcer() = default;
    };

public:
    // The one instance, created at the first call.
    static AP* i();
    static AP* getInstance() { return i(); }
    // For the service owner: the instance that i() returns until it is
    // destroyed (one made by i() before is adopted). Throws std::logic_error
    // when another owner holds it.
    static std::unique_ptr<AP> createOwned();

    // Reachable only through i(); a second construction throws std::logic_error.
    explicit AP(SingletonEnforcer);
    ~AP() override;

    // Destroys the instance so that the next i() makes a fresh one (tests).
    static void resetForTests();

    // The public web site whose root page `reachability` watches. A setting,
    // read when the object is created; empty (the default) leaves the
    // address to the diagnostics, which take it from the account.
    static QString publicProbeUrl();
    static void setPublicProbeUrl(const QString& url);

    // Named change events.
    static inline const QString IN_PAGE_SPREAD_MODE_CHANGE = QStringLiteral("inPageSpreadModeChange");
    static inline const QString IN_MARKUP_MODE_CHANGE = QStringLiteral("inMarkupModeChange");
    static inline const QString TOOLBAR_COLOR_CHANGE = QStringLiteral("toolbarColorChange");
    static inline const QString CURRENT_SYMBOLS_CHANGE = QStringLiteral("currentSymbolsChange");
    static inline const QString SYMBOL_MODE_CHANGE = QStringLiteral("symbolModeChange");
    static inline const QString DISPLAY_MODE_CHANGE = QStringLiteral("displayModeChange");
    static inline const QString TEXT_MODE_CHANGE = QStringLiteral("textModeChange");
    static inline const QString CURRENT_PEN_COLOR_CHANGE = QStringLiteral("currentPenColorChange");
    static inline const QString CURRENT_HIGHLIGHTER_COLOR_CHANGE = QStringLiteral("currentHighlighterColorChange");
    static inline const QString CURRENT_FREE_TEXT_COLOR_CHANGE = QStringLiteral("currentFreeTextColorChange");
    static inline const QString IN_ANNOTATION_MODE_CHANGE = QStringLiteral("inAnnotationModeChange");
    static inline const QString CURRENT_TOOL_CHANGE = QStringLiteral("currentToolChange");
    static inline const QString SHOW_ANNOTATION_CHANGE = QStringLiteral("showAnnotationChange");
    static inline const QString DRAWING_MODE_CHANGE = QStringLiteral("drawingModeChange");

    // The application-wide store of general settings, and the keys kept in it
    // (each written and flushed by the part named beside it).
    static inline const QString RZSTORE = QStringLiteral("rzstore");
    static inline const QString KEY_AUTO_DOWNLOAD = QStringLiteral("autoDownload");      // settings; seeded at start
    static inline const QString KEY_AUTO_OPEN_PUB = QStringLiteral("autoOpenPub");       // settings callout
    static inline const QString KEY_AUTO_DELETE_VALUE = QStringLiteral("autoDeleteValue");  // bookshelf settings
    static inline const QString KEY_SAVED_QUALITY = QStringLiteral("savedQuality");      // application
    static inline const QString KEY_WINDOW_DIMENSIONS = QStringLiteral("windowDimensions");
    static inline const QString KEY_PORTRAIT_STAGE_WIDTH = QStringLiteral("portraitStageWidth");
    static inline const QString KEY_PORTRAIT_STAGE_HEIGHT = QStringLiteral("portraitStageHeight");
    static inline const QString KEY_DEVICE_ID = QStringLiteral("deviceId");              // device identifier
    static inline const QString KEY_TOKEN_SENT = QStringLiteral("tokenSent");            // push registration
    static inline const QString KEY_ETAG_PREFIX = QStringLiteral("kEtag_");              // + resource type
    static inline const QString KEY_ETAG = QStringLiteral("etag");                       // catalogue
    static inline const QString KEY_ANNOTATION_DATA = QStringLiteral("annotationData");  // annotations
    static inline const QString KEY_SAVED_POSITION = QStringLiteral("savedPosition");    // music player
    static inline const QString KEY_QV_FONT_SIZE = QStringLiteral("qvfontsize");         // HTML bundles
    // The store of the last app-properties answer (key "json").
    static inline const QString APP_PROPERTIES_STORE = QStringLiteral("appProperties");

    // ---- Start-up operations (defined with the account-file reader and the
    // app-properties loader) ----
    void accountConfig();
    void updateAppInfo();
    void getAppProperties();

    // True switches the interface to the customer look: the account file's
    // qvStyle flag, false until the account file is applied.
    bool isKolwenStyle() const { return qvStyle; }

    // ---- Identity and device ----
    QString appVersion;
    QString appID;
    Bindable<QString> appPresentationName{this, QStringLiteral("appPresentationName")};
    QString appName;
    QString currentUserLanguage;  // "de_DE" or "en_US"
    Bindable<bool> isPhone{this, QStringLiteral("isPhone")};
    bool deviceTypeSet = false;
    std::optional<Version> osversion;  // the Android version; unset elsewhere
    QString osNameAndVersion;
    QString deviceName;
    Bindable<QString> coreBuildNumber{this, QStringLiteral("coreBuildNumber")};
    QString appRevisionNumber;

    // The device-properties report (Android): sets osversion, logs every
    // property, then osNameAndVersion and deviceName. An OS version without
    // any digit leaves osversion unset.
    void applyDeviceProperties(const QString& osName, const QString& osVersion, const QString& productBrand,
                               const QString& productModel);

    // ---- Viewer and screen state ----
    bool viewingPublication = false;
    Bindable<bool> pageSpreadSet{this, QStringLiteral("pageSpreadSet"), IN_PAGE_SPREAD_MODE_CHANGE, true};
    bool inMarkupMode() const { return m_inMarkupMode.get(); }
    void setInMarkupMode(bool v);
    Bindable<bool> inDemoMode{this, QStringLiteral("inDemoMode")};
    Bindable<bool> inFullscreenVideo{this, QStringLiteral("inFullscreenVideo")};
    QList<QPointer<QObject>> webViews;  // live embedded web views of the current page
    std::function<QWidget*(QWidget* parent)> currentContainerRenderer;
    std::function<QWidget*(QWidget* parent)> currentPubRenderer;
    bool isUsingFolarioZone = false;
    Bindable<QString> displayMode{this, QStringLiteral("displayMode"), DISPLAY_MODE_CHANGE, QStringLiteral("portrait")};
    std::shared_ptr<AmazonAnalyticsSession> amazonAnalyticsSession;
    QString flurrySessionId;  // null while no session
    bool inDevMode() const { return m_inDevMode; }
    void setInDevMode(bool v);

    // ---- Annotation tool state ----
    bool inAnnotationMode() const { return m_inAnnotationMode.get(); }
    void setInAnnotationMode(bool v);
    const QString& currentTool() const { return m_currentTool.get(); }
    void setCurrentTool(const QString& tool);
    Bindable<bool> drawingMode{this, QStringLiteral("drawingMode"), DRAWING_MODE_CHANGE};
    Bindable<bool> textMode{this, QStringLiteral("textMode"), TEXT_MODE_CHANGE};
    Bindable<bool> symbolMode{this, QStringLiteral("symbolMode"), SYMBOL_MODE_CHANGE};
    Bindable<bool> showAnnotation{this, QStringLiteral("showAnnotation"), SHOW_ANNOTATION_CHANGE, true};
    Bindable<quint32> currentHighlighterColor{this, QStringLiteral("currentHighlighterColor"),
                                              CURRENT_HIGHLIGHTER_COLOR_CHANGE, 0xFFFF00};
    Bindable<quint32> currentPenColor{this, QStringLiteral("currentPenColor"), CURRENT_PEN_COLOR_CHANGE, 0x000000};
    Bindable<quint32> currentFreeTextColor{this, QStringLiteral("currentFreeTextColor"),
                                           CURRENT_FREE_TEXT_COLOR_CHANGE, 0xFF0000};
    Bindable<double> currentHighlighterSize{this, QStringLiteral("currentHighlighterSize"), {}, 30};
    Bindable<double> currentPenSize{this, QStringLiteral("currentPenSize"), {}, 10};
    Bindable<double> currentEraserSize{this, QStringLiteral("currentEraserSize"), {}, 30};
    Bindable<double> textSize{this, QStringLiteral("textSize"), {}, 14};
    Bindable<quint32> toolbarColor{this, QStringLiteral("toolbarColor"), TOOLBAR_COLOR_CHANGE, 0x343434};
    Bindable<QStringList> currentSymbols{this, QStringLiteral("currentSymbols"), CURRENT_SYMBOLS_CHANGE};
    QString currentSymbol;  // nothing sets it, so the symbol tool places nothing
    AnnotationLayer* currentAnnotationLayer = nullptr;
    QObject* selectedLabel = nullptr;  // the selected free-text label of the current layer
    bool drawing = false;
    QStringList drawingTools;
    QStringList textTools;
    QStringList toolList;
    // The settings that hold a tool's colour and size (named in its entry of
    // the tools list); nullptr when it has none.
    Bindable<quint32>* toolColor(const AnnotationTool& tool);
    Bindable<double>* toolSize(const AnnotationTool& tool);

    // ---- Folders and caches ----
    QString assetsDir;
    QString defaultHomepage;
    QString storefrontCacheFolder;
    QString showcaseCacheFolder;
    QString pickerCacheFolder;
    Bindable<QUrl> watermark{this, QStringLiteral("watermark")};
    QImage slideshowMarkupBitmapData;  // null while none was loaded

    // ---- Server monitors (children of AP; whoever replaces one deletes the old) ----
    Bindable<BaseReachability*> reachability{this, QStringLiteral("reachability")};
    Bindable<CdnReachability*> cdnReachability{this, QStringLiteral("cdnReachability")};
    Bindable<PubServerReachability*> pubServerReachability{this, QStringLiteral("pubServerReachability")};
    PortalReachability* portalReachablity = nullptr;

    // ---- Signals ----
    Signal<> appPropertiesUpdated;
    // The annotation importer was made (annImport is set): an open viewer listens to it.
    Signal<AnnImport*> annotationImporterMade;
    Signal<> inDevModeChanged;
    Signal<> onAppXmlParsed;
    Signal<> homepageUpdated;
    Signal<> helpUpdated;

    // Run on every inDevModeChanged: the app-properties loader installs the
    // home-page download here (it does nothing while one is in progress).
    std::function<void()> startHomepageDownload;

    // ---- Other shared values ----
    QStringList twoButtonVector;  // "button.confirm", "button.cancel"
    QStringList oneButtonVector;  // "button.confirm"
    Bindable<QList<int>> autoDeleteOptions{this, QStringLiteral("autoDeleteOptions")};
    QStringList pagePickerAssetTypes;
    // Tint that turns the white favourite picture into a colour; none is the
    // identity (the picture keeps its own colours).
    std::optional<quint32> favoriteImageColorTransform;
    QJsonObject periodical_props;
    Bindable<bool> hasWelcomePage{this, QStringLiteral("hasWelcomePage")};
    QString welcomePage;
    QString homepageDir;
    bool usingDarkTheme = true;
    LocalStore* rzstore = nullptr;             // "rzstore", opened at creation
    LocalStore* appPropertiesStore = nullptr;  // "appProperties", opened at creation

    // ---- Account file ----
    QString bxpluginPath;
    QString customer;
    Bindable<QString> portalUrl{this, QStringLiteral("portalUrl")};
    QString defaultUser;
    QString defaultPassword;
    QString appStoreID;
    QString folarioAppID;
    QString amazonAnalyticsAppId;
    Bindable<bool> continuousPlayEnabled{this, QStringLiteral("continuousPlayEnabled")};
    bool usingAllEntities = false;
    QString host;
    bool useBrandColorForAppBarText = false;
    bool alternateNavBarToggle = false;
    Bindable<bool> hideHtmlToolbar{this, QStringLiteral("hideHtmlToolbar")};
    Bindable<bool> annotationEnabled{this, QStringLiteral("annotationEnabled")};
    Bindable<bool> musicPlayerEnabled{this, QStringLiteral("musicPlayerEnabled")};
    Bindable<QString> helpURL{this, QStringLiteral("helpURL")};
    QString googlePlayStoreID;
    Bindable<bool> hasZencartUsers{this, QStringLiteral("hasZencartUsers")};
    Bindable<QString> presentationAppName{this, QStringLiteral("presentationAppName")};
    QString googleSenderId;
    QString updateURL;
    Bindable<bool> showAlphaList{this, QStringLiteral("showAlphaList")};
    Bindable<bool> searchAvailable{this, QStringLiteral("searchAvailable")};
    bool categoriesEnabled = false;
    Bindable<QString> annotationSharingExtension{this, QStringLiteral("annotationSharingExtension")};
    bool sectionSidebarEnabled = false;
    Bindable<bool> usePagePickerSlider{this, QStringLiteral("usePagePickerSlider")};
    Bindable<bool> usePageTurners{this, QStringLiteral("usePageTurners")};
    Bindable<bool> hideInfoButton{this, QStringLiteral("hideInfoButton"), {}, true};
    Bindable<bool> hideNameFilter{this, QStringLiteral("hideNameFilter"), {}, true};
    Bindable<bool> isShowingApplicationSettings{this, QStringLiteral("isShowingApplicationSettings")};
    bool isUsingPhoneRenderer = true;
    bool qvStyle = false;  // answered by isKolwenStyle()
    bool isSharingEnabled = false;
    bool shareSheetCreated = false;
    bool autoDownload = false;
    bool appXmlParsed = false;
    // Accepted and kept, read by nothing.
    QString serverAppVersion;
    QString helpImage;
    QString welcomeImage;
    QString feedbackURL;
    QString tickerFeed;
    QString tickerUrl;
    bool usesOldShowcase = false;
    bool appStartVideoEnable = false;
    double appStartVideoMinTime = 0.7;
    bool usingLocationServices = false;
    // Script URLs derived from bxpluginPath (and host) once.
    QString loginScript;
    QString oldLoginScript;
    QString appPropertiesScript;
    QString incrementDownloadUrl;
    QString getEarlierVersionsOfPub;
    QString serverString;

    // ---- Server app properties ----
    quint32 emailLinkColor = 0x00FF00;
    double emailLinkAlpha = 0.7;
    quint32 gotoColor = 0x0000FF;
    double gotoAlpha = 0.7;
    quint32 linkColor = 0xFF0000;
    double linkAlpha = 0.7;
    quint32 slideshowColor = 0xFF0000;
    double slideshowAlpha = 0.7;
    quint32 htmlColor = 0xFF0000;
    double htmlAlpha = 0.7;
    QString slideshow_markup_image_url;
    QString flurryId;
    double watermarkAlpha = 1;
    QString tokenRegistrationUrl;
    bool enableAppRatings = true;
    bool autoOpenPub = false;
    QString minimumVersionAllowed = QStringLiteral("0.0.0");
    QString minumumVersionMessage;
    QString appPlaystoreLink;
    QString content_server_download_test_url;
    QStringList diagnosticEmails;
    bool annotationSharingEnabled = false;
    QString storefrontAdUrl = QStringLiteral("");
    QString helpPageZipGerman;
    QString helpPageZipEnglish;
    QString resourceBucketPath;
    QString secondPortalUrl = QStringLiteral("");
    // Customer look, portal: pages whose address holds both site fragments
    // get no back button after a link; an address holding the bookmark path
    // goes to the system browser. Empty fragments or path switch a rule off.
    QString portalOwnSiteFragment;     // "portal_own_site"
    QString portalSecondSiteFragment;  // "portal_second_site"
    QString portalBookmarkPath;        // "portal_bookmark_path"
    bool appPropertiesSet = false;
    GCMService* cm = nullptr;             // the push service, once obtained
    AnnImport* annImport = nullptr;       // the annotation importer, made at most once
    bool homepageDownloadInProgress = false;
    bool helpDownloadInProgress = false;
    // Accepted and kept, read by nothing.
    Bindable<QString> feedbackEmail{this, QStringLiteral("feedbackEmail")};
    bool showAllPubs = false;
    double pubStartVideoMinTime = 0.7;
    bool pubStartVideoEnable = false;
    bool hideMarkupBorder = false;
    Bindable<double> desktopBookshelfAlpha{this, QStringLiteral("desktopBookshelfAlpha"), {}, 1};
    bool desktopFullscreenVideoAutoplayUseFullscreen = true;
    int markup_fade_delay = 0;

private:
    static bool placesSymbol(const QString& tool);
    void prepareCacheFolder(const QString& cacheName, QString& hiresFolder);
    void removeOldCacheImages(const QString& cacheFolder);

    Bindable<bool> m_inMarkupMode{this, QStringLiteral("inMarkupMode"), IN_MARKUP_MODE_CHANGE};
    Bindable<bool> m_inAnnotationMode{this, QStringLiteral("inAnnotationMode"), IN_ANNOTATION_MODE_CHANGE};
    Bindable<QString> m_currentTool{this, QStringLiteral("currentTool"), CURRENT_TOOL_CHANGE,
                                    AnnotationTools::HIGHLIGHTER};
    bool m_inDevMode = false;
};
