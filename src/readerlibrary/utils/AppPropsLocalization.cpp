/*
 * Fetches, installs and applies a zip of translated texts that override the strings compiled into
 * the application. load() applies the wanted version at once if its folder exists; otherwise it
 * applies the installed one and starts a download, whose body goes through onDownloaded(),
 * unpack() and apply(). Installed and new versions share stringsFileIn() to find the file and
 * applyStringsFile() to feed it to updateWithCustomStrings(). A started load finishes in end(),
 * which releases the URL held in the process-wide runningLoads() and then dispatches finished.
 */
#include "readerlibrary/utils/AppPropsLocalization.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/ui/ResourceManager.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "readerlibrary/utils/RM.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

namespace {
const QString TAG = QStringLiteral("AppPropsLocalization");

// URLs whose bundle is being loaded: a second load of the same URL would
// replace the folder the first one is filling, so it is refused.
QSet<QString>& runningLoads() {
    static QSet<QString> s;
    return s;
}

// Walks the name-sorted list backwards and skips dot names: of ".x", "a.strings" and "b.strings"
// it returns the path of "b.strings". Empty when nothing visible is left.
QString lastVisibleEntry(const QString& dir, QDir::Filters filters) {
    QStringList names = QDir(dir).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->startsWith(u'.')) return QDir(dir).filePath(*it);
    return {};
}

// The part of the locale before the first underscore, so "pt_BR" gives "pt"; a locale without one
// is used whole.
QString language() { return RM::locale().section(u'_', 0, 0); }

// The strings file of the current language in a version folder: the last
// file of "<language>.lproj" in the last bundle folder.
QString stringsFileIn(const QString& versionDir) {
    // Files count here too. If the last visible entry is a file, the path built on it is no folder
    // and the result is empty.
    const QString bundleDir = lastVisibleEntry(versionDir, QDir::AllEntries | QDir::Hidden);
    const QString lproj =
        bundleDir.isEmpty() ? QString() : QDir(bundleDir).filePath(language() + QStringLiteral(".lproj"));
    return lproj.isEmpty() || !QFileInfo(lproj).isDir() ? QString()
                                                        : lastVisibleEntry(lproj, QDir::Files | QDir::Hidden);
}

bool applyStringsFile(const QString& file) {
    QFile f(file);
    // The size is checked before opening, so an oversized file is never read into memory. A
    // missing file has size 0 and is caught by open().
    if (f.size() > AppPropsLocalization::MAX_ENTRY_BYTES || !f.open(QIODevice::ReadOnly)) {
        Log::warn(TAG, QStringLiteral("Could not read %1").arg(file));
        return false;
    }
    AppPropsLocalization::updateWithCustomStrings(QString::fromUtf8(f.readAll()));
    return true;
}
}  // namespace

AppPropsLocalization::AppPropsLocalization(const QString& url, QObject* parent) : QObject(parent), m_url(url) {
    m_customLocalizationDirectory = Runtime::storagePath(DIRECTORY);
    // "texts/v12.zip" becomes "texts/v12" and then "v12". A URL ending in a slash gives an empty
    // name, which load() refuses to download.
    QString name = url;
    const qsizetype zipAt = name.indexOf(QStringLiteral(".zip"));
    if (zipAt >= 0) name.remove(zipAt, 4);
    m_topLevelDirectoryName = name.split(u'/').last();
    // The name becomes a folder inside "customLocalization": never one that
    // names that folder itself or its parent.
    if (m_topLevelDirectoryName == u'.' || m_topLevelDirectoryName == QStringLiteral("..")) m_topLevelDirectoryName.clear();
}

QString AppPropsLocalization::versionDirectory() const {
    return QDir(m_customLocalizationDirectory).filePath(m_topLevelDirectoryName);
}

bool AppPropsLocalization::isLocalizationCurrent() const {
    // An empty name must not count as installed, because versionDirectory() would then be the
    // parent folder, which may well exist.
    return !m_topLevelDirectoryName.isEmpty() && QFileInfo(versionDirectory()).isDir();
}

QList<QPair<QString, QString>> AppPropsLocalization::parseStrings(const QString& text) {
    QList<QPair<QString, QString>> pairs;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'=');
        // A line without "=" still yields a pair, with the trimmed line as key and an empty value.
        if (parts.size() < 2) {
            pairs.append({line.trimmed(), QString()});
            continue;
        }
        QString key = parts[0].trimmed();
        if (key.startsWith(u'"')) key.remove(0, 1);
        if (key.endsWith(u'"')) key.chop(1);
        // Traced for "hint" = "Say \"hi\""; the opening quote goes first, then the closing quote
        // with its semicolon, and last the escaped quotes are turned into plain ones, leaving Say
        // "hi". Unescaping must come last, or an escaped quote before a semicolon would be taken
        // for the closing one.
        QString value = parts[1].trimmed();
        if (value.startsWith(u'"')) value.remove(0, 1);
        value.remove(QStringLiteral("\";"));
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        pairs.append({key, value});
    }
    return pairs;
}

void AppPropsLocalization::updateWithCustomStrings(const QString& text) {
    const QString locale = RM::locale();
    RM::s(QString());  // makes sure the compiled bundles are read first
    auto& rm = ResourceManager::instance();
    // Overrides only replace texts in a bundle that exists, so a locale without one is left alone.
    if (!rm.hasBundle(locale, RM::BUNDLE)) {
        Log::warn(TAG, QStringLiteral("No compiled strings for %1; overrides not applied").arg(locale));
        return;
    }
    for (const auto& [key, value] : parseStrings(text)) rm.setString(locale, RM::BUNDLE, key, value);
    // Called once after the loop, so that bound texts are refreshed with all pairs in place.
    rm.update();
}

void AppPropsLocalization::load() {
    // A repeated call on the same object is ignored without dispatching finished; the load under
    // way will do that.
    if (m_running) return;
    if (isLocalizationCurrent()) {
        end(apply());
        return;
    }
    // Until a new version is in, the installed one stays in force: its texts
    // are applied again after a restart, also when the new download fails.
    applyInstalled();
    if (m_topLevelDirectoryName.isEmpty() || runningLoads().contains(m_url)) {
        Log::info(TAG, QStringLiteral("Load of %1 refused: %2")
                           .arg(m_url, m_topLevelDirectoryName.isEmpty() ? QStringLiteral("no version name")
                                                                         : QStringLiteral("already loading")));
        // Dispatched directly: this object has not entered runningLoads(), and an entry for the
        // same URL belongs to another load.
        finished.dispatch(false);
        return;
    }
    m_running = true;
    runningLoads().insert(m_url);
    auto* request = new HttpRequest(this);
    request->setMaxBodySize(MAX_ARCHIVE_BYTES);
    connect(request, &HttpRequest::finished, this, [this, request](const HttpResult& r) {
        // The request is still emitting this signal, so its deletion has to wait for the event
        // loop.
        request->deleteLater();
        if (!r.ok()) {
            Log::warn(TAG, QStringLiteral("Download of %1 failed: %2")
                               .arg(m_url, r.errorText.isEmpty() ? QString::number(r.status) : r.errorText));
            end(false);
            return;
        }
        onDownloaded(r.body);
    });
    request->get(QUrl(m_url));
}

void AppPropsLocalization::onDownloaded(const QByteArray& bytes) {
    QDir().mkpath(m_customLocalizationDirectory);
    // The leading dot hides the folder from installedVersionDirectory(), and the random id keeps
    // two attempts apart. It sits beside the version folder, so the later move is a plain rename.
    const QString temp = QDir(m_customLocalizationDirectory)
                             .filePath(QStringLiteral(".incoming-") + QUuid::createUuid().toString(QUuid::Id128));
    // Nothing installed has been touched up to here, so a bad archive costs only the temporary
    // folder.
    if (!unpack(bytes, temp)) {
        QDir(temp).removeRecursively();
        end(false);
        return;
    }
    // Complete: the new version replaces whatever the folder held before.
    const QStringList old = QDir(m_customLocalizationDirectory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : old) {
        const QString path = QDir(m_customLocalizationDirectory).filePath(name);
        // Both paths are built from the same base with filePath(), so comparing them as text is
        // enough. Hidden leftovers of earlier attempts are removed along with the old version.
        if (path == temp) continue;
        if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
    // The rename needs a free target name, which the loop above has provided.
    if (!QDir().rename(temp, versionDirectory())) {
        Log::warn(TAG, QStringLiteral("Could not move the unpacked bundle to %1").arg(versionDirectory()));
        QDir(temp).removeRecursively();
        end(false);
        return;
    }
    end(apply());
}

bool AppPropsLocalization::unpack(const QByteArray& bytes, const QString& folder) {
    ZipReader zip;
    if (!zip.openBytes(bytes)) {
        Log::warn(TAG, QStringLiteral("Bundle %1 is no readable zip: %2").arg(m_url, zip.errorString()));
        return false;
    }
    const QList<ZipEntry> entries = zip.entries();
    // Checked before the folder is created or an entry is read.
    if (entries.size() > MAX_ENTRIES) {
        Log::warn(TAG, QStringLiteral("Bundle %1 has too many entries (%2)").arg(m_url).arg(entries.size()));
        return false;
    }
    if (!QDir().mkpath(folder)) return false;
    qint64 unpacked = 0;
    for (const ZipEntry& e : entries) {
        if (e.name.contains(QStringLiteral(".DS_Store")) || e.name.contains(QStringLiteral("__MACOSX"))) continue;
        QString name = e.name;
        // Separators are unified before the name is checked, so that the check sees the same path
        // that is written below.
        name.replace(u'\\', u'/');
        if (name.startsWith(u'/')) name.remove(0, 1);
        // Folder entries are not needed, since the parents of each file are created when it is
        // written; empty folders are therefore dropped.
        if (e.isDir || name.isEmpty() || name.endsWith(u'/')) continue;
        if (e.isSymlink || e.isSpecial || !isSafeZipEntryName(name)) {
            Log::warn(TAG, QStringLiteral("Entry %1 skipped: outside the bundle folder").arg(e.name));
            continue;
        }
        QByteArray data;
        // Unlike a skipped name, an unreadable entry or one over the limit fails the whole bundle,
        // so no partial version gets installed.
        if (!zip.readEntry(e.index, &data, MAX_ENTRY_BYTES)) {
            Log::warn(TAG, QStringLiteral("Entry %1 unreadable: %2").arg(e.name, zip.errorString()));
            return false;
        }
        unpacked += data.size();
        // The sum is tested before writing: with three entries of 3 MiB it goes 3, 6, 9, and the
        // third one ends the unpacking at the 8 MiB limit.
        if (unpacked > MAX_UNPACKED_BYTES) {
            Log::warn(TAG, QStringLiteral("Bundle %1 unpacks to more than %2 bytes").arg(m_url).arg(MAX_UNPACKED_BYTES));
            return false;
        }
        const QString target = QDir(folder).filePath(name);
        QDir().mkpath(QFileInfo(target).path());
        QSaveFile out(target);
        // QSaveFile puts the file under its final name only in commit(), so a short write leaves
        // no truncated file there.
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
            Log::warn(TAG, QStringLiteral("Could not write %1").arg(target));
            return false;
        }
    }
    return true;
}

bool AppPropsLocalization::apply() {
    const QString file = stringsFileIn(versionDirectory());
    if (file.isEmpty()) {
        Log::warn(TAG, QStringLiteral("Bundle %1 has no strings for language %2")
                           .arg(m_topLevelDirectoryName, language()));
        return false;
    }
    if (!applyStringsFile(file)) return false;
    // Set only after success, so a failed apply keeps the path of the last file that was applied.
    m_localizationFile = file;
    return true;
}

QString AppPropsLocalization::installedVersionDirectory() {
    const QString dir = Runtime::storagePath(DIRECTORY);
    // Normally the only visible folder: a complete new version replaces the others.
    const QFileInfoList folders = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& f : folders)
        if (!f.fileName().startsWith(u'.')) return f.filePath();
    return {};
}

bool AppPropsLocalization::applyInstalled() {
    const QString dir = installedVersionDirectory();
    if (dir.isEmpty()) return false;
    const QString file = stringsFileIn(dir);
    if (file.isEmpty()) {
        Log::info(TAG, QStringLiteral("Installed bundle %1 has no strings for language %2")
                           .arg(QFileInfo(dir).fileName(), language()));
        return false;
    }
    return applyStringsFile(file);
}

void AppPropsLocalization::end(bool applied) {
    // Only a load that entered the URL may take it out; applying a current version ends here too,
    // with m_running false.
    if (m_running) runningLoads().remove(m_url);
    // Cleared before dispatching, so that a listener may call load() again.
    m_running = false;
    finished.dispatch(applied);
}
