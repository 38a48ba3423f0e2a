/*
 * Keeps the process-wide settings and lifecycle signals behind the static Runtime functions.
 * Setters write into one shared Settings object; getters read it back, and those for directories,
 * descriptor and languages work out a default while nothing has been set. The fire functions
 * dispatch on a second shared object that holds the signals, and activation and deactivation also
 * update the active flag in the settings. Nothing here takes a lock.
 */
#include "platform/core/Runtime.h"
#include "platform/core/FileOps.h"
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <optional>

namespace {
Runtime::Platform builtPlatform() {
#if defined(Q_OS_ANDROID)
    return Runtime::Platform::Android;
#elif defined(Q_OS_MACOS)
    return Runtime::Platform::Mac;
#elif defined(Q_OS_WIN)
    return Runtime::Platform::Windows;
#else
    // Any target not tested above, a BSD for instance, counts as Linux.
    return Runtime::Platform::Linux;
#endif
}

// An empty optional means "not set": its default is worked out anew on each call, so later changes
// to QCoreApplication's names still show.
struct Settings {
    std::optional<QString> applicationDirectory;
    std::optional<QString> storageDirectory;
    std::optional<AppDescriptor> descriptor;
    std::optional<QStringList> languages;
    QSize screenSize{1024, 768};
    int screenDpi = 160;
    Runtime::Platform platform = builtPlatform();
    bool active = false;
};

// Built on first call, so code running during static initialisation can use it too.
Settings& settings() {
    static Settings s;
    return s;
}

// Kept apart from Settings so that resetForTests() can replace all settings without disconnecting
// listeners.
struct Signals {
    Signal<> activate;
    Signal<> deactivate;
    Signal<> networkChange;
    Signal<const QStringList&, const QString&> invoke;
};

Signals& signalsOf() {
    static Signals s;
    return s;
}
}  // namespace

QString Runtime::applicationDirectory() {
    if (settings().applicationDirectory) return *settings().applicationDirectory;
    // applicationDirPath() needs an application object; before one exists the working directory
    // stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void Runtime::setApplicationDirectory(const QString& dir) { settings().applicationDirectory = QDir::cleanPath(dir); }

QString Runtime::storageDirectory() {
    QString dir = settings().storageDirectory ? *settings().storageDirectory
                                              : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Reached when Qt knows no data location, and also when an empty directory was set.
    if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".kelbrin"));
    // Created for the user only: it holds the account's stores and issues.
    FileOps::makePrivatePath(dir);
    return dir;
}

void Runtime::setStorageDirectory(const QString& dir) { settings().storageDirectory = QDir::cleanPath(dir); }

// The folder is ensured, but not subfolders named in relative; an absolute path comes back
// unchanged.
QString Runtime::storagePath(const QString& relative) { return QDir(storageDirectory()).filePath(relative); }

AppDescriptor Runtime::descriptor() {
    if (settings().descriptor) return *settings().descriptor;
    AppDescriptor d;
    // The domain is used as it stands: "com.kelbrin" and "reader" give "com.kelbrin.reader".
    // Without a domain the name stands alone, with no leading dot.
    d.id = QCoreApplication::organizationDomain().isEmpty()
               ? QCoreApplication::applicationName()
               : QCoreApplication::organizationDomain() + QLatin1Char('.') + QCoreApplication::applicationName();
    d.name = QCoreApplication::applicationName();
    d.version = QCoreApplication::applicationVersion();
    d.filename = QCoreApplication::applicationName();
    return d;
}

void Runtime::setDescriptor(const AppDescriptor& d) { settings().descriptor = d; }

QStringList Runtime::languages() {
    if (settings().languages) return *settings().languages;
    return QLocale::system().uiLanguages();
}

void Runtime::setLanguages(const QStringList& langs) { settings().languages = langs; }

QSize Runtime::screenSize() { return settings().screenSize; }
void Runtime::setScreenSize(const QSize& s) { settings().screenSize = s; }
int Runtime::screenDpi() { return settings().screenDpi; }
void Runtime::setScreenDpi(int dpi) { settings().screenDpi = dpi > 0 ? dpi : 160; }
// Derived on each read, so it can't drift from the stored dpi.
int Runtime::dpiClass() { return dpiClassFor(settings().screenDpi); }

// The density class whose range holds dpi; the boundaries lie halfway
// between neighbouring classes, as the mobile toolkits classify screens.
int Runtime::dpiClassFor(int dpi) {
    // A boundary belongs to the class above it: 199 gives 160, 200 gives 240.
    if (dpi < 140) return 120;
    if (dpi < 200) return 160;
    if (dpi < 280) return 240;
    if (dpi < 400) return 320;
    if (dpi < 560) return 480;
    return 640;
}

QString Runtime::osText() {
    // Follows the switchable platform; the other values all report the real host system.
    if (isAndroid()) return QStringLiteral("Android");
    return QSysInfo::prettyProductName();
}

Runtime::Platform Runtime::platform() { return settings().platform; }
void Runtime::setPlatform(Platform p) { settings().platform = p; }

Signal<>& Runtime::activate() { return signalsOf().activate; }
Signal<>& Runtime::deactivate() { return signalsOf().deactivate; }
Signal<>& Runtime::networkChange() { return signalsOf().networkChange; }
Signal<const QStringList&, const QString&>& Runtime::invoke() { return signalsOf().invoke; }
bool Runtime::isActive() { return settings().active; }

void Runtime::fireActivate() {
    // Set before dispatching, so listeners calling isActive() already see the new state. Repeated
    // calls dispatch again.
    settings().active = true;
    signalsOf().activate.dispatch();
}

void Runtime::fireDeactivate() {
    settings().active = false;
    signalsOf().deactivate.dispatch();
}

void Runtime::fireNetworkChange() { signalsOf().networkChange.dispatch(); }

void Runtime::fireInvoke(const QStringList& arguments, const QString& reason) {
    signalsOf().invoke.dispatch(arguments, reason);
}

// Also undoes setPlatform(), returning to the built platform.
void Runtime::resetForTests() { settings() = Settings{}; }
