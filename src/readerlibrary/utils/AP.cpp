/*
 * Creates and holds the single AP object and keeps its dependent state in step. The constructor
 * fills the tool lists, opens the stores, prepares the cache folders and makes two of the server
 * monitors. The markup, annotation and tool setters share one order: store the value, stop if it
 * is unchanged, update the dependent modes or colours, then announce, so that listeners to the
 * main event already see the derived values. A static flag records whether a service owner, rather
 * than i(), holds the instance.
 */
#include "readerlibrary/utils/AP.h"

#include "platform/core/FileOps.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/annotationTools/SymbolSets.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("AP");

AP*& instanceSlot() {
    static AP* instance = nullptr;
    return instance;
}

QString& probeUrlSetting() {
    // None by default: the diagnostics then probe the account's own servers
    // (DiagnosticsTest), which a run against any publisher can reach.
    static QString url;
    return url;
}

void makeFolder(const QString& path) {
    // mkpath() also creates missing parents and succeeds when the folder exists. A failure is only
    // logged, so start-up goes on.
    if (!QDir().mkpath(path)) Log::error(kTag, QStringLiteral("Could not create the folder %1").arg(path));
}

}  // namespace

AP* AP::i() {
    AP*& instance = instanceSlot();
    if (!instance) {
        try {
            new AP(SingletonEnforcer());  // the constructor registers itself
        } catch (...) {
            // The constructor registers the object before its later steps, and a constructor that
            // throws never runs ~AP(). Without this reset the slot would point to freed memory.
            instance = nullptr;
            throw;
        }
    }
    return instance;
}

QString AP::publicProbeUrl() { return probeUrlSetting(); }
void AP::setPublicProbeUrl(const QString& url) { probeUrlSetting() = url; }

// True while the instance belongs to the service owner rather than to i().
static bool& ownedByOwner() {
    static bool owned = false;
    return owned;
}

std::unique_ptr<AP> AP::createOwned() {
    if (ownedByOwner()) throw std::logic_error("AP already has an owner");
    // An instance that i() made before the owner existed is adopted, so that
    // everything holding it keeps the one instance.
    std::unique_ptr<AP> ap(instanceSlot() ? instanceSlot() : new AP(SingletonEnforcer()));
    // Set after construction, so a constructor that throws leaves ownership unclaimed. From here
    // on resetForTests() leaves the instance alone.
    ownedByOwner() = true;
    return ap;
}

AP::AP(SingletonEnforcer) {
    AP*& instance = instanceSlot();
    if (instance) throw std::logic_error("AP is a singleton: use AP::i()");
    // Registered first, so that parts made below that ask for AP::i() get this one.
    instance = this;

    drawingTools = AnnotationTools::ids(AnnotationTool::Family::Stroke);
    textTools = AnnotationTools::ids(AnnotationTool::Family::Text);
    toolList = drawingTools + textTools;
    currentSymbols.store(SymbolSets::getAll().value(0));
    cdnReachability.store(new CdnReachability(QString(), this));
    appPropertiesStore = LocalStore::named(APP_PROPERTIES_STORE);
    pagePickerAssetTypes = {QStringLiteral("MEDIA"), QStringLiteral("AUDIO")};
    assetsDir = QDir(Runtime::applicationDirectory()).filePath(QStringLiteral("assets"));
    defaultHomepage = QDir(assetsDir).filePath(QStringLiteral("homeScreen"));

    prepareCacheFolder(QStringLiteral("storefrontCache"), storefrontCacheFolder);
    prepareCacheFolder(QStringLiteral("showcaseCache"), showcaseCacheFolder);
    pickerCacheFolder = Runtime::storagePath(QStringLiteral("pickerCache"));
    makeFolder(pickerCacheFolder);

    rzstore = LocalStore::named(RZSTORE);
    autoDeleteOptions.store({});
    reachability.store(new BaseReachability(publicProbeUrl(), this));

    // A change of developer mode fetches the home page of the chosen mode.
    inDevModeChanged.add([this] {
        if (startHomepageDownload) startHomepageDownload();
    });
}

AP::~AP() {
    if (instanceSlot() == this) {
        // Clearing the slot lets the next i() build a fresh instance; clearing the flag lets
        // createOwned() succeed again.
        instanceSlot() = nullptr;
        ownedByOwner() = false;
    }
}

void AP::resetForTests() {
    if (ownedByOwner()) return;  // the owner destroys its own instance
    delete instanceSlot();
    instanceSlot() = nullptr;
}

// The current cache is the folder "hires" inside the cache folder; images that
// older versions left at the top level are removed.
void AP::prepareCacheFolder(const QString& cacheName, QString& hiresFolder) {
    const QString cacheFolder = Runtime::storagePath(cacheName);
    hiresFolder = QDir(cacheFolder).filePath(QStringLiteral("hires"));
    // For "storefrontCache" this path ends in storefrontCache/hires. Making it creates the outer
    // folder too, which is the one listed next.
    makeFolder(hiresFolder);
    removeOldCacheImages(cacheFolder);
}

void AP::removeOldCacheImages(const QString& cacheFolder) {
    FileOps::list(cacheFolder, this, [this](const FileListResult& listing) {
        if (!listing.ok) {
            Log::error(kTag, listing.error);
            return;
        }
        for (const FileEntry& entry : listing.entries) {
            // Skips "hires", the current cache, which is itself an entry of this listing.
            if (entry.isDir) continue;
            // A file goes only if its suffix is exactly lower-case "png" and its name matches
            // UID_REGEXP; other files at the top level stay.
            if (QFileInfo(entry.name).suffix() != QLatin1String("png")) continue;
            if (!C::UID_REGEXP().match(entry.name).hasMatch()) continue;
            FileOps::remove(entry.path, this, [](const FileResult& r) {
                if (!r.ok) Log::error(kTag, r.error);
            });
        }
    });
}

void AP::applyDeviceProperties(const QString& osName, const QString& osVersion, const QString& productBrand,
                               const QString& productModel) {
    try {
        osversion = Version(osVersion);
    } catch (const std::invalid_argument& e) {
        // Drops a value left by an earlier report, so that osversion never describes another
        // version than the one just given. The names below are still set.
        osversion.reset();
        Log::warn(kTag, QStringLiteral("OS version \"%1\": %2").arg(osVersion, QString::fromUtf8(e.what())));
    }
    Log::info(kTag, QStringLiteral("OS name: ") + osName);
    Log::info(kTag, QStringLiteral("OS version: ") + osVersion);
    Log::info(kTag, QStringLiteral("Product brand: ") + productBrand);
    Log::info(kTag, QStringLiteral("Product model: ") + productModel);
    osNameAndVersion = osName + u' ' + osVersion;
    deviceName = productBrand + u' ' + productModel;
}

void AP::setInMarkupMode(bool v) {
    if (!m_inMarkupMode.store(v)) return;
    toolbarColor.set(v ? 0xA85190 : 0x343434);
    m_inMarkupMode.announce();
}

void AP::setInAnnotationMode(bool v) {
    if (!m_inAnnotationMode.store(v)) return;
    if (v) {
        toolbarColor.set(0x3498DB);
        // The tool can change while annotation mode is off, so the three modes are worked out
        // again on entry. Leaving clears them but keeps the tool, so entering again restores them.
        drawingMode.set(drawingTools.contains(currentTool()));
        textMode.set(textTools.contains(currentTool()));
        symbolMode.set(placesSymbol(currentTool()));
    } else {
        toolbarColor.set(0x343434);
        textMode.set(false);
        drawingMode.set(false);
        symbolMode.set(false);
    }
    m_inAnnotationMode.announce();
}

bool AP::placesSymbol(const QString& tool) {
    const AnnotationTool* t = AnnotationTools::find(tool);
    // A name that find() does not know yields nullptr and counts as placing no symbol.
    return t && t->placesSymbol;
}

Bindable<quint32>* AP::toolColor(const AnnotationTool& tool) {
    for (Bindable<quint32>* b : {&currentHighlighterColor, &currentPenColor, &currentFreeTextColor})
        if (!tool.colorSetting.isEmpty() && b->property() == tool.colorSetting) return b;
    return nullptr;
}

Bindable<double>* AP::toolSize(const AnnotationTool& tool) {
    for (Bindable<double>* b : {&currentHighlighterSize, &currentPenSize, &currentEraserSize, &textSize})
        if (!tool.sizeSetting.isEmpty() && b->property() == tool.sizeSetting) return b;
    return nullptr;
}

// The modes follow the tool whether or not annotation mode is on.
void AP::setCurrentTool(const QString& tool) {
    if (!m_currentTool.store(tool)) return;
    if (drawingTools.contains(tool)) {
        drawingMode.set(true);
        textMode.set(false);
    } else if (textTools.contains(tool)) {
        textMode.set(true);
        drawingMode.set(false);
    } else {
        textMode.set(false);
        drawingMode.set(false);
    }
    // Set outside the branches because it comes from the tool's own placesSymbol flag, not from
    // the two lists tested above.
    symbolMode.set(placesSymbol(tool));
    m_currentTool.announce();
}

void AP::setInDevMode(bool v) {
    // An unchanged value stops here, so the home page is not fetched again; a real change reaches
    // the listener added in the constructor.
    if (m_inDevMode == v) return;
    m_inDevMode = v;
    inDevModeChanged.dispatch();
}
