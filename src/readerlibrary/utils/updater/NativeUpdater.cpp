/*
 * Fetches a descriptor over HTTP, compares its version with the installed one and answers by
 * signal. A descriptor that cannot be fetched counts as up to date, while one that arrives but is
 * unusable is reported as failed. onDescriptor() stores the download address before it sends
 * outdated, so a slot may call getUpdate() directly; without a stored address that call does
 * nothing.
 */
#include "readerlibrary/utils/updater/NativeUpdater.h"

#include <QDesktopServices>
#include <QDomDocument>
#include <QTimer>
#include <stdexcept>
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Version.h"

namespace {
const QString TAG = QStringLiteral("NativeUpdater");
constexpr qint64 MAX_DESCRIPTOR_BYTES = 1024 * 1024;

// The first child with the right name and namespace wins, and a missing one gives an empty string.
// Because the text is trimmed, a versionNumber of only spaces counts as missing.
QString childText(const QDomElement& root, const QString& name) {
    const QString ns = root.namespaceURI();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString local = e.localName().isEmpty() ? e.tagName() : e.localName();
        if (local == name && e.namespaceURI() == ns) return e.text().trimmed();
    }
    return {};
}
}  // namespace

NativeUpdater::NativeUpdater(QObject* parent, const QString& installedVersion,
                             std::function<bool(const QUrl&)> openUrl)
    : QObject(parent),
      m_installed(installedVersion.isEmpty() ? Runtime::descriptor().version : installedVersion),
      m_openUrl(openUrl ? std::move(openUrl) : [](const QUrl& u) { return QDesktopServices::openUrl(u); }) {}

NativeUpdater::~NativeUpdater() = default;

std::optional<NativeUpdater::Descriptor> NativeUpdater::parseDescriptor(const QByteArray& xml,
                                                                        QString* error) {
    QDomDocument doc;
    QString message;
    int line = 0;
    // The second argument turns on namespace processing, which childText() needs for its
    // comparison.
    if (!doc.setContent(xml, true, &message, &line)) {
        if (error)
            *error = QStringLiteral("the update descriptor is not XML: %1 (line %2)").arg(message).arg(line);
        return std::nullopt;
    }
    const QDomElement root = doc.documentElement();
    Descriptor d{childText(root, QStringLiteral("versionNumber")),
                 childText(root, QStringLiteral("windowsurl")), childText(root, QStringLiteral("macurl"))};
    // Only the version is required; a missing address is accepted here and leaves getUpdate() with
    // nothing to open.
    if (d.versionNumber.isEmpty()) {
        if (error) *error = QStringLiteral("the update descriptor names no versionNumber");
        return std::nullopt;
    }
    return d;
}

QString NativeUpdater::chooseUrl(const Descriptor& d) {
    if (!Runtime::isWindows()) return d.macUrl;
    QString url = d.windowsUrl;
    const QStringList langs = Runtime::languages();
    // Looks for DE anywhere in the upper-cased tag, so de, de-AT and de_CH all match.
    if (!langs.isEmpty() && langs.first().toUpper().contains(QLatin1String("DE"))) {
        const qsizetype msi = url.indexOf(QLatin1String(".msi"));
        // Everything from the first ".msi" on is replaced: reader.msi becomes reader-de.msi. An
        // address without ".msi" stays unchanged.
        if (msi >= 0) url = url.left(msi) + QStringLiteral("-de.msi");
    }
    return url;
}

void NativeUpdater::checkForUpdate() {
    if (updateDescriptorUrl.isEmpty()) throw std::logic_error("update descriptor url must be set");
    if (!Runtime::isWindows() && !Runtime::isMac()) {
        Log::info(TAG, QStringLiteral("Self-update is not supported on this platform"));
        // Posted, so the answer arrives after checkForUpdate() has returned.
        QTimer::singleShot(0, this, [this] { emit uptodate(); });
        return;
    }
    // Built and connected once, then reused; connecting again on each check would handle one
    // result several times.
    if (!m_loader) {
        m_loader = new HttpRequest(this);
        m_loader->setIdleTimeout(30'000);
        m_loader->setDeadline(60'000);
        m_loader->setMaxBodySize(MAX_DESCRIPTOR_BYTES);
        connect(m_loader, &HttpRequest::finished, this, &NativeUpdater::onDescriptor);
    }
    m_loader->get(QUrl(updateDescriptorUrl));
}

void NativeUpdater::onDescriptor(const HttpResult& result) {
    if (!result.ok()) {
        Log::info(TAG, QStringLiteral("The update descriptor could not be loaded: ") + result.errorText);
        emit uptodate();
        return;
    }
    QString error;
    const auto d = parseDescriptor(result.body, &error);
    if (!d) {
        Log::error(TAG, error);
        emit failed(error);
        return;
    }
    int order = 0;
    try {
        const Version installed(m_installed);
        const Version newest(d->versionNumber);
        order = installed.compareTo(newest);
    } catch (const std::exception& e) {
        error = QStringLiteral("not a version number: ") + QString::fromUtf8(e.what());
        Log::error(TAG, error);
        emit failed(error);
        return;
    }
    // Below zero means the installed version is older; an equal or newer one is up to date.
    if (order < 0) {
        m_updateUrl = chooseUrl(*d);
        emit outdated(m_installed, d->versionNumber);
    } else {
        emit uptodate();
    }
}

void NativeUpdater::getUpdate() {
    if (m_updateUrl.isEmpty()) return;
    m_openUrl(QUrl(m_updateUrl));
    // The timer is bound to this object, so the application does not quit if the updater is
    // destroyed during the delay.
    QTimer::singleShot(QUIT_DELAY_MS, this, [] { C::applicationExit(); });
}
