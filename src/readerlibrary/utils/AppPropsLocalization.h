#pragma once
// String overrides. A strings text (lines of key=value, or the quoted form
// "key" = "value";) is written into the "LocalizedStrings" bundle of the
// current locale by updateWithCustomStrings(). Two sources use it: the
// assets' "locale/<locale>/LocalizedStrings.properties" (read by the shell at
// start and on every activation) and a localization zip named by the app
// properties (load()).
//
// The zip is kept in "<storage>/customLocalization/<version>", where the
// version is the file name of the URL without ".zip". A new version is
// downloaded, unpacked into a hidden temporary folder beside it and swapped
// in only when every entry was written; a failed download or a damaged
// archive leaves the previous folder and the texts in force untouched. The
// installed version is applied again after a restart (applyInstalled(), also
// run by load() before a new version is downloaded), so its texts stay in
// force until a new version has been installed.
//
//   auto* l = new AppPropsLocalization(url, parent);   // one object per load
//   l->load();                                          // finished fires at the end
#include "platform/core/Signal.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class AppPropsLocalization : public QObject {
    Q_OBJECT
public:
    static inline const QString DIRECTORY = QStringLiteral("customLocalization");
    // Bounds for the archive: strings files are small.
    static constexpr qint64 MAX_ARCHIVE_BYTES = 16 * 1024 * 1024;
    static constexpr qint64 MAX_ENTRY_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_ENTRIES = 2000;
    // All entries together, so that a small archive cannot fill the disk.
    static constexpr qint64 MAX_UNPACKED_BYTES = 8 * 1024 * 1024;

    explicit AppPropsLocalization(const QString& url, QObject* parent = nullptr);

    // The pairs of a strings text, in order.
    static QList<QPair<QString, QString>> parseStrings(const QString& text);
    // Writes the pairs into the current locale's bundle and refreshes bound
    // texts; nothing when that locale has no compiled bundle.
    static void updateWithCustomStrings(const QString& text);

    // The version folder installed by an earlier load; empty when none is.
    static QString installedVersionDirectory();
    // Applies the installed version's strings of the current language (at
    // start, before a new version is known). Returns whether any were applied.
    static bool applyInstalled();

    // Applies the named version when it is installed; otherwise applies the
    // installed one and downloads the named one, which replaces it once
    // complete. A failed download keeps the installed version in force.
    void load();
    bool isLocalizationCurrent() const;

    const QString& url() const { return m_url; }
    const QString& topLevelDirectoryName() const { return m_topLevelDirectoryName; }
    const QString& customLocalizationDirectory() const { return m_customLocalizationDirectory; }
    // The version folder.
    QString versionDirectory() const;
    // The strings file chosen at the last apply.
    const QString& localizationFile() const { return m_localizationFile; }

    // After the load ended: whether strings were applied.
    Signal<bool> finished;

private:
    void onDownloaded(const QByteArray& bytes);
    bool unpack(const QByteArray& bytes, const QString& folder);
    bool apply();
    void end(bool applied);

    QString m_url;
    QString m_topLevelDirectoryName;
    QString m_customLocalizationDirectory;
    QString m_localizationFile;
    bool m_running = false;
};
