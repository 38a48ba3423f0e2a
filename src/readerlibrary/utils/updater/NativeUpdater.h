#pragma once
// The desktop updater's check: reads the update descriptor, compares its
// version with the installed one and answers with one signal. On the user's
// consent getUpdate() hands the download to the system browser and quits.
//
//   auto* u = new NativeUpdater(this);
//   u->updateDescriptorUrl = AP::i()->updateURL;
//   connect(u, &NativeUpdater::outdated, ...);   // ask with UpdateConfirm
//   connect(u, &NativeUpdater::uptodate, ...);
//   connect(u, &NativeUpdater::failed, ...);     // the descriptor is unusable
//   u->checkForUpdate();
//
// The descriptor is XML; the direct children of its root in the root's
// namespace give the newest version (versionNumber) and the download
// addresses (windowsurl, macurl). Windows and macOS are checked; elsewhere
// (this Linux desktop) self-update is not supported and the check answers
// up to date. Installing a downloaded package is not built.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class HttpRequest;
struct HttpResult;

class NativeUpdater : public QObject {
    Q_OBJECT
public:
    // What a descriptor says.
    struct Descriptor {
        QString versionNumber;
        QString windowsUrl;
        QString macUrl;
    };
    static constexpr int QUIT_DELAY_MS = 1000;

    // installedVersion: the application's version (default: the runtime's
    // descriptor); openUrl hands an address to the system browser (default:
    // the desktop services).
    explicit NativeUpdater(QObject* parent = nullptr, const QString& installedVersion = {},
                           std::function<bool(const QUrl&)> openUrl = {});
    ~NativeUpdater() override;

    QString updateDescriptorUrl;

    // Starts the check. Throws std::logic_error "update descriptor url must be
    // set" when updateDescriptorUrl is empty.
    void checkForUpdate();
    // Hands the chosen download address to the browser and quits the
    // application QUIT_DELAY_MS later. Nothing when no address was chosen.
    void getUpdate();

    QString installedVersion() const { return m_installed; }
    // The download address chosen by the last check that found a newer version.
    QString updateUrl() const { return m_updateUrl; }

    // Parses a descriptor; none (with the reason) when it is not XML or has no
    // versionNumber.
    static std::optional<Descriptor> parseDescriptor(const QByteArray& xml, QString* error = nullptr);
    // The address for this platform: windowsurl on Windows (its "-de.msi"
    // variant when the first preferred language is German), else macurl.
    static QString chooseUrl(const Descriptor& d);

signals:
    void outdated(const QString& installedVersion, const QString& newVersion);
    void uptodate();
    // The descriptor was loaded but is not XML, has no version, or one of the
    // versions is not a version number.
    void failed(const QString& error);

private:
    void onDescriptor(const HttpResult& result);

    QString m_installed;
    std::function<bool(const QUrl&)> m_openUrl;
    QPointer<HttpRequest> m_loader;
    QString m_updateUrl;
};
