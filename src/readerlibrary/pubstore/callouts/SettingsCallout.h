#pragma once
// The settings panel of the store screen, opened by the app bar's settings
// button (made anew for every tap, not modal, anchored at the button):
//
// - automatic opening of an issue once readable ("autoOpenPub") and automatic
//   download of new issues ("autoDownload"), both in "rzstore", flushed at
//   once, and set on AP; not shown on Android;
// - the performance switch: low rendering quality when on; the quality is
//   kept under "savedQuality" ("LOW"/"HIGH") without a flush, and applied at
//   the next start;
// - buttons: a catalogue refresh, a switch of user ("showUserLogin" on the
//   application), the update check (desktop), the system's application
//   settings (Android, when the account shows them), the about popup, and,
//   in developer mode, the diagnostics popup;
// - the current zone (only while zones are in use);
// - the build label: three taps within one opening turn developer mode on or
//   off; the label is red while it is on.
#include <QPointer>
#include "platform/ui/Callout.h"

class LocalStore;
class QLabel;
class SimpleButton;
class TabbedViewNavigatorApplication;
class ToggleSwitch;

class SettingsCallout : public Callout {
    Q_OBJECT
public:
    static constexpr int DEV_MODE_CLICK_THRESHOLD = 3;
    static constexpr int MIN_WIDTH = 340;
    static constexpr quint32 DEV_MODE_LABEL_COLOR = 0xFF0000;
    // Put in front of the application id for the system settings page.
    static inline const QString ANDROID_PACKAGE_PREFIX = QStringLiteral("air.");

    explicit SettingsCallout(QWidget* parent = nullptr);
    ~SettingsCallout() override;

    // The package name the system settings are opened for.
    static QString androidPackageName(const QString& appId);

    // Parts (for tests).
    LocalStore* so = nullptr;
    QWidget* switches = nullptr;
    ToggleSwitch* ts = nullptr;
    ToggleSwitch* AutoDownloadSwitch = nullptr;
    QWidget* pubPerformaceGroup = nullptr;
    ToggleSwitch* performaceSwitch = nullptr;
    QWidget* buttons = nullptr;
    SimpleButton* storeRefreshBtn = nullptr;
    SimpleButton* logoutBtn = nullptr;
    SimpleButton* checkUpdateBtn = nullptr;
    SimpleButton* showAppSettings = nullptr;
    SimpleButton* aboutBtn = nullptr;
    SimpleButton* diagnosticsBtn = nullptr;
    QWidget* mzGroup = nullptr;
    QLabel* mzStatus = nullptr;
    QWidget* buildinfo = nullptr;
    SimpleButton* buildLabel = nullptr;

    int clickCounter() const { return m_clickCounter; }
    quint32 buildLabelColor() const { return m_buildLabelColor; }

protected:
    void opened() override;

private:
    void setBuildLabelColor(quint32 rgb);
    void onAutoOpenChanged(bool on);
    void onAutoDownloadChanged(bool on);
    void onPerformanceChanged(bool on);
    void onBuildLabelTapped();
    void refreshStore();
    void showUserLogin();
    void openAppSettings();
    void openAbout();
    void relayout();
    QString renderingQuality() const;

    int m_clickCounter = 0;
    quint32 m_buildLabelColor = 0;
    QString m_quality;  // without an application: the quality chosen here
};
