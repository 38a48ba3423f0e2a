#pragma once
// The application runtime as the reader sees it: directories, the
// application descriptor, languages, screen size and DPI class, lifecycle
// signals and the platform test.
//
// Every value is a setting: the application sets the real ones at start-up
// (the shell measures the screen), tests set their own. The lifecycle
// signals are fired by the shell (fireActivate() ...) and by tests.
//
// The platform test is switched at run time so that the Android branches can
// be built and tested on a desktop machine:
//   Runtime::setPlatform(Runtime::Platform::Android);   // in a test
//   if (Runtime::isDesktop()) ...                       // true off Android
// The default is the platform the program was built for (Linux: desktop,
// neither mac nor windows).
//
// UI thread only.
#include "platform/core/Signal.h"
#include <QSize>
#include <QString>
#include <QStringList>

struct AppDescriptor {
    QString id;        // e.g. "com.kelbrin.reader"
    QString name;      // display name
    QString version;   // dotted version number
    QString filename;  // short name
};

class Runtime {
public:
    enum class Platform { Linux, Android, Mac, Windows };

    // Folder of the installed application (assets lie in "assets" below it).
    // Default: QCoreApplication::applicationDirPath().
    static QString applicationDirectory();
    static void setApplicationDirectory(const QString& dir);
    // Folder of everything the application stores (issues, stores, caches).
    // Default: QStandardPaths::AppDataLocation. Created when first asked for.
    static QString storageDirectory();
    static void setStorageDirectory(const QString& dir);
    // A path below the storage directory.
    static QString storagePath(const QString& relative);

    // Default: id/name/version from QCoreApplication.
    static AppDescriptor descriptor();
    static void setDescriptor(const AppDescriptor& d);

    // The user's preferred languages, best first ("de-DE", "en-US").
    // Default: QLocale::system().uiLanguages().
    static QStringList languages();
    static void setLanguages(const QStringList& langs);

    // Screen size in pixels and the DPI class (120, 160, 240, 320, 480 or
    // 640). Defaults: 1024x768 and 160 until the shell sets the measured ones.
    static QSize screenSize();
    static void setScreenSize(const QSize& s);
    static int screenDpi();                  // measured dots per inch
    static void setScreenDpi(int dpi);       // also sets the DPI class
    static int dpiClass();
    static int dpiClassFor(int dpi);         // nearest class at or above ...

    // Operating-system text ("Linux 6.1") for reports.
    static QString osText();

    // Platform test.
    static Platform platform();
    static void setPlatform(Platform p);
    static bool isAndroid() { return platform() == Platform::Android; }
    static bool isMac() { return platform() == Platform::Mac; }
    static bool isWindows() { return platform() == Platform::Windows; }
    static bool isDesktop() { return platform() != Platform::Android; }

    // Lifecycle signals.
    static Signal<>& activate();
    static Signal<>& deactivate();
    static Signal<>& networkChange();
    // Invocation: the arguments the application was started or re-invoked
    // with, and the reason ("standard", "notification", ...).
    static Signal<const QStringList&, const QString&>& invoke();
    static bool isActive();

    static void fireActivate();
    static void fireDeactivate();
    static void fireNetworkChange();
    static void fireInvoke(const QStringList& arguments, const QString& reason = QStringLiteral("standard"));

    // Back to defaults: every setting and the active state (listeners stay).
    static void resetForTests();
};
